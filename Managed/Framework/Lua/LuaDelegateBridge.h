#pragma once
// Lua functions as managed delegates. A delegate of type D over a Lua function is a delegate whose
// target is the function's LuaDelegateFunction and whose method is the bridge of D's signature: one
// instantiation of a variadic template per signature R(A...), registered once, that pushes the
// arguments with their traits, calls the function protected under the state's error handler, reads the
// first result with the result's traits and restores the stack.
//
// A failing Lua function is logged by the error handler; a void delegate returns normally, a delegate
// with a result raises a managed exception carrying the Lua error (not a mismatch on the missing result).
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <span>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Platform/Korlex/Binding.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/String.h"
#include "Platform/Korlex/SystemType.h"

namespace VelmoLua
{
// Push and read traits of the types that cross into and out of bridged delegates.
template <class T, class = void> struct LuaTraits;

template <class I> struct LuaTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>>
{
    static Korlex::Class* Class() { return Korlex::PrimitiveClassOf<I>(); }
    static void Push(lua_State* L, I value) { LuaBindingBase::PushInteger(L, value); }
    static I Read(lua_State* L, int index) { return LuaBindingBase::CheckInteger<I>(L, index); }
};
template <class F> struct LuaTraits<F, std::enable_if_t<std::is_floating_point_v<F>>>
{
    static Korlex::Class* Class() { return Korlex::PrimitiveClassOf<F>(); }
    static void Push(lua_State* L, F value) { LuaBindingBase::PushFloat(L, value); }
    static F Read(lua_State* L, int index) { return static_cast<F>(LuaBindingBase::CheckDouble(L, index)); }
};
template <> struct LuaTraits<bool>
{
    static Korlex::Class* Class() { return &Korlex::gBooleanClass; }
    static void Push(lua_State* L, bool value) { LuaBindingBase::PushSuccessFlag(L, value); }
    static bool Read(lua_State* L, int index) { return LuaBindingBase::CheckBool(L, index); }
};
template <> struct LuaTraits<Korlex::String*>
{
    static Korlex::Class* Class() { return &Korlex::gStringClass; }
    static void Push(lua_State* L, Korlex::String* value) { LuaBindingBase::PushString(L, value); }
    static Korlex::String* Read(lua_State* L, int index) { return LuaBindingBase::CheckString(L, index); }
};
template <> struct LuaTraits<Korlex::Object*>
{
    static Korlex::Class* Class() { return &Korlex::gObjectClass; }
    static void Push(lua_State* L, Korlex::Object* value) { LuaBindingBase::PushObject(L, value); }
    static Korlex::Object* Read(lua_State* L, int index) { return LuaBindingBase::CheckVar(L, index); }
};
// Type arguments: a System.Type object, a class table or a type name.
template <> struct LuaTraits<Korlex::Type*>
{
    static Korlex::Class* Class() { return &Korlex::gTypeClass; }
    static void Push(lua_State* L, Korlex::Type* value) { LuaBindingBase::PushObject(L, value); }
    static Korlex::Type* Read(lua_State* L, int index)
    {
        return lua_isnil(L, index) ? nullptr : Korlex::GetSystemType(LuaBindingBase::CheckSystemType(L, index));
    }
};
// Managed reference classes with a StaticClass().
template <class T>
struct LuaTraits<T*, std::enable_if_t<std::is_base_of_v<Korlex::Object, T> && !std::is_same_v<T, Korlex::Object> &&
                                      !std::is_same_v<T, Korlex::String> && !std::is_same_v<T, Korlex::Type>>>
{
    static Korlex::Class* Class() { return T::StaticClass(); }
    static void Push(lua_State* L, T* value) { LuaBindingBase::PushObject(L, value); }
    static T* Read(lua_State* L, int index) { return LuaBindingBase::CheckObject<T>(L, index); }
};
template <class V, ValueTableKind K, V (*Check)(lua_State*, int), void (*PushValue)(lua_State*, const V&)>
struct ValueTableTraits
{
    static Korlex::Class* Class() { return LuaBindingBase::GetValueTableClass(K); }
    static void Push(lua_State* L, const V& value) { PushValue(L, value); }
    static V Read(lua_State* L, int index) { return Check(L, index); }
};
template <>
struct LuaTraits<LuaVector2> : ValueTableTraits<LuaVector2, ValueTableKind::kVector2, &LuaBindingBase::CheckVector2,
                                                &LuaBindingBase::PushVector2>
{
};
template <>
struct LuaTraits<LuaVector3> : ValueTableTraits<LuaVector3, ValueTableKind::kVector3, &LuaBindingBase::CheckVector3,
                                                &LuaBindingBase::PushVector3>
{
};
template <>
struct LuaTraits<LuaVector4> : ValueTableTraits<LuaVector4, ValueTableKind::kVector4, &LuaBindingBase::CheckVector4,
                                                &LuaBindingBase::PushVector4>
{
};
template <>
struct LuaTraits<LuaQuaternion>
    : ValueTableTraits<LuaQuaternion, ValueTableKind::kQuaternion, &LuaBindingBase::CheckQuaternion,
                       &LuaBindingBase::PushQuaternion>
{
};
template <>
struct LuaTraits<LuaColor>
    : ValueTableTraits<LuaColor, ValueTableKind::kColor, &LuaBindingBase::CheckColor, &LuaBindingBase::PushColor>
{
};

// A bridge's result as the invoker returns it: references as they are, values boxed in their class.
template <class R> Korlex::Object* BoxBridgeResult(const R& value)
{
    if constexpr (std::is_pointer_v<R>)
        return value;
    else if constexpr (std::is_arithmetic_v<R>)
        return Korlex::Box<R>(value);
    else
        return Korlex::Box(LuaTraits<R>::Class(), &value);
}

class LuaDelegateBridge
{
  public:
    using ClassGetter = Korlex::Class* (*)();
    struct Shape
    {
        Korlex::MethodInfo* method;
        Korlex::ParameterInfo* parameters;
        const ClassGetter* parameterClasses;
        size_t parameterCount;
        ClassGetter returnClass; // null for void
    };

    // Adds the bridge of the signature R(A...) (once; later calls do nothing).
    template <class R, class... A> static void Register();
    // The shapes the host's own services use (timers, callbacks of the proof bindings).
    static void RegisterDefaults();
    // The first registered bridge whose parameters and result equal those of the delegate class's
    // Invoke; cached per delegate class. Null when none fits.
    static const Korlex::MethodInfo* FindBridgeMethod(const Korlex::Class* delegateClass);
    // A delegate of the class over the function, or null when no bridge fits.
    static Korlex::Delegate* CreateDelegate(LuaDelegateFunction* function, Korlex::Class* delegateClass);
    static size_t ShapeCount();

  private:
    static void AddShape(const Shape& shape);
    template <class R, class... A> struct Bridge;
};

template <class R, class... A> struct LuaDelegateBridge::Bridge
{
    static inline Korlex::ParameterInfo parameters[sizeof...(A) + 1] = {};
    static inline const ClassGetter parameterClasses[sizeof...(A) + 1] = {&LuaTraits<A>::Class..., nullptr};
    static inline Korlex::MethodInfo method = {};

    static Korlex::Object* Invoke(const Korlex::MethodInfo*, Korlex::Object* self, void* const* args)
    {
        return Call(self, args, std::index_sequence_for<A...>());
    }

    template <size_t... I> static Korlex::Object* Call(Korlex::Object* self, void* const* args, std::index_sequence<I...>)
    {
        auto* function = static_cast<LuaDelegateFunction*>(Korlex::CheckNull(self));
        lua_State* L = function->L();
        const int h = LuaBindingBase::PushErrorHandler(L);
        if (h == 0)
            Korlex::RaiseException(&Korlex::gExceptionClass, "a Lua delegate was invoked off its state's thread");
        struct Restore
        {
            lua_State* L;
            int top;
            ~Restore() { lua_settop(L, top); }
        } restore{L, h - 1};
        luaL_checkstack(L, static_cast<int>(sizeof...(A)) + 2, "calling a Lua delegate");
        (LuaTraits<A>::Push(L, Korlex::ArgumentFrom<A>(args[I])), ...);
        std::string error;
        if (!function->CallInternal(static_cast<int>(sizeof...(A)), h, &error))
        {
            if constexpr (std::is_void_v<R>)
                return nullptr;
            else
                Korlex::RaiseException(&Korlex::gExceptionClass, error.c_str());
        }
        if constexpr (std::is_void_v<R>)
            return nullptr;
        else
            return BoxBridgeResult(LuaTraits<R>::Read(L, h + 1));
    }
};

template <class R, class... A> void LuaDelegateBridge::Register()
{
    using B = Bridge<R, A...>;
    if (B::method.invoker != nullptr)
        return;
    B::method.name = "Bridge";
    B::method.declaringClass = LuaDelegateFunction::StaticClass();
    B::method.parameters = std::span<const Korlex::ParameterInfo>(B::parameters, sizeof...(A));
    B::method.invoker = &B::Invoke;
    ClassGetter returnClass = nullptr;
    if constexpr (!std::is_void_v<R>)
        returnClass = &LuaTraits<R>::Class;
    AddShape({&B::method, B::parameters, B::parameterClasses, sizeof...(A), returnClass});
}
} // namespace VelmoLua
