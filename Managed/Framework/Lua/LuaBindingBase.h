#pragma once
// The binding contract between Lua and managed code: the call convention of binding functions, type
// registration, argument readers, overload matching and value pushers.
//
// Convention: a binding function is a plain lua_CFunction whose body runs inside Guard. On success it
// leaves true and its results on top and returns their count; on failure it leaves false and a message
// and returns 2. Guard turns our own C++ exceptions (managed exceptions, std::exception) into that
// failure; Lua's own error unwinding (the C++ build of Lua throws a pointer, no std::exception) passes
// through untouched, so a Lua error raised by a callee keeps unwinding to its protected call. Scripts
// call the wrapper that the state's factory made (PushWrapped), which turns false into a Lua error.
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <lua.hpp>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class String;
class Array;
class Delegate;
} // namespace Korlex

namespace VelmoLua
{
class LuaDelegateFunction;

// The five value-table types: tables of their components in slots 1..n with a shared metatable.
struct LuaVector2
{
    float x, y;
};
struct LuaVector3
{
    float x, y, z;
};
struct LuaVector4
{
    float x, y, z, w;
};
struct LuaQuaternion
{
    float x, y, z, w;
};
struct LuaColor
{
    float r, g, b, a;
};

enum class ValueTableKind : int
{
    kVector2 = 0,
    kVector3,
    kVector4,
    kQuaternion,
    kColor,
    kCount,
};

class LuaBindingBase
{
  public:
    // ---- call convention -------------------------------------------------------------------------------
    template <class Body> static int Guard(lua_State* L, Body&& body);
    static void PushSuccessFlag(lua_State* L, bool flag) { lua_pushboolean(L, flag ? 1 : 0); }
    // false and the exception's full text (type, message, stack trace).
    static int ReturnLuaError(lua_State* L, const Korlex::Exception* exception);
    static int ReturnLuaErrorMessage(lua_State* L, const char* message);
    static int ReturnOk(lua_State* L);
    // The n results are on top already: true goes below them.
    static int ReturnOkWithResults(lua_State* L, int n);
    // Raises System.Exception with the formatted message.
    [[noreturn]] static void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Assert(bool condition, const char* message);
    // The object behind argument 1 (a script table deriving from an object is replaced by its user data);
    // raises when there is none.
    static Korlex::Object* CheckSelf(lua_State* L);
    template <class T> static T* CheckSelfAs(lua_State* L);
    // Stores the changed (boxed) receiver under the id of the user data at index 1.
    static void CheckSelfOut(lua_State* L, Korlex::Object* value);
    // Pushes the Lua function that scripts call for the binding function.
    static void PushWrapped(lua_State* L, lua_CFunction function);
    // Replaces the binding function (or C closure) on top of the stack by its wrapped form.
    static void WrapTop(lua_State* L);
    // The absolute index of the pushed error handler, or 0 (nothing pushed, logged) off the owner thread.
    static int PushErrorHandler(lua_State* L);

    // ---- registration ----------------------------------------------------------------------------------
    // Leaves the table at the dotted path on the stack, creating missing tables on the way.
    static void OpenTablePath(lua_State* L, std::string_view dottedName);
    // Leaves class table T, static metatable S and instance metatable I on the stack.
    static void OpenTypeTable(lua_State* L, std::string_view dottedName);
    static void AddMember(lua_State* L, const char* name, lua_CFunction function, bool isInstance);
    // A two-slot table {getter, setter}; either may be null.
    static void AddProperty(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter,
                            bool isInstance);
    // Closes a registration: base links (nearest registered base, or the common functions), both
    // metatables, the registry entries; pops T. A null constructor gets the default one that fails.
    static void CreateTypeMetatable(lua_State* L, lua_CFunction constructor, Korlex::Class* type,
                                    Korlex::Class* baseType);
    static void OpenEnumTable(lua_State* L, std::string_view dottedName);
    static void AddEnumConstant(lua_State* L, int64_t value, const char* name);
    static void AddFunctionToTable(lua_State* L, lua_CFunction function, std::string_view dottedTable,
                                   const char* name);
    // "Namespace.Name, Image": unique per class, never equal to the full name.
    static const std::string& TypeRegistryName(const Korlex::Class* klass);
    static std::string FullName(const Korlex::Class* klass);
    static bool IsValueTableType(const Korlex::Class* klass);
    // The managed value classes behind the value tables, set by the bindings that register them.
    static void SetValueTableClass(ValueTableKind kind, Korlex::Class* klass);
    static Korlex::Class* GetValueTableClass(ValueTableKind kind);

    // ---- readers ---------------------------------------------------------------------------------------
    // Raises System.Exception naming the index, the expected and the actual Lua type.
    static void CheckType(lua_State* L, int index, int expectedType);
    // A number with an exact integer value that fits the width signed or unsigned (then truncated to the
    // width's bit pattern); anything else raises.
    template <class I> static I CheckInteger(lua_State* L, int index);
    static int64_t CheckIntegral(lua_State* L, int index, int64_t low, uint64_t high);
    static float CheckFloat(lua_State* L, int index);
    static double CheckDouble(lua_State* L, int index);
    static bool CheckBool(lua_State* L, int index);
    // nil gives null; strings, numbers (their text) and string objects give the string; anything else raises.
    static Korlex::String* CheckString(lua_State* L, int index);
    // Strings and numbers: all bytes; nil: null; anything else raises.
    static Korlex::Array* CheckBytes(lua_State* L, int index);
    static void* CheckIntPtr(lua_State* L, int index);
    static LuaVector2 CheckVector2(lua_State* L, int index);
    static LuaVector3 CheckVector3(lua_State* L, int index);
    static LuaVector4 CheckVector4(lua_State* L, int index);
    static LuaQuaternion CheckQuaternion(lua_State* L, int index);
    static LuaColor CheckColor(lua_State* L, int index);
    // Any Lua value as a managed object (see LuaBindingBase.cpp); never fails for lack of a conversion.
    static Korlex::Object* CheckVar(lua_State* L, int index);
    // CheckVar, then a type test: null passes, an instance of the class (or a subclass) passes.
    static Korlex::Object* CheckObject(lua_State* L, int index, const Korlex::Class* klass);
    template <class T> static T* CheckObject(lua_State* L, int index)
    {
        return static_cast<T*>(CheckObject(L, index, T::StaticClass()));
    }
    // The value at index as the class: integral classes by the integer rule, floats, booleans, strings,
    // enums (integers), value tables; references by CheckObject. Boxed for value classes; nil for a value
    // class raises System.NullReferenceException.
    static Korlex::Object* CheckConvert(lua_State* L, int index, Korlex::Class* klass);
    // A Lua table (each slot converted) or an array object of that element class; nil gives null.
    static Korlex::Array* CheckArray(lua_State* L, int index, Korlex::Class* elementClass);
    // A type argument: a System.Type object, a class table, or a type name; null when none is found.
    static Korlex::Class* CheckSystemType(lua_State* L, int index);
    // The class of a full name ("Namespace.Name"), searched through every image; null when none.
    static Korlex::Class* FindType(const std::string& fullName);
    // False for null and for engine objects whose native object is gone.
    static bool IsAlive(Korlex::Object* object);
    // The boxed value of exactly that class behind the user data at index.
    static void* CheckValue(lua_State* L, int index, Korlex::Class* valueClass);
    // The managed object of the user data (or script table) at index; null when none.
    static Korlex::Object* ObjectAt(lua_State* L, int index);

    // ---- delegates -------------------------------------------------------------------------------------
    // 0 assign (a function: a copy pushed; nil or user data: nothing pushed), 1 add ({"+", f}: f pushed),
    // 2 remove (any other table: slot 2 pushed); other values raise.
    static int CheckDelegateOp(lua_State* L, int index);
    // The one LuaDelegateFunction of the Lua function at index (made on first use).
    static LuaDelegateFunction* CheckDelegateFunction(lua_State* L, int index);
    // nil: null; a user data: the delegate behind it (another type raises); a function (or an add or
    // remove table): the function's delegate of that class (no bridge raises). *op gets the code.
    static Korlex::Delegate* CheckDelegate(lua_State* L, int index, Korlex::Class* delegateClass, int* op);
    template <class D> static D* CheckDelegate(lua_State* L, int index, int* op)
    {
        return static_cast<D*>(CheckDelegate(L, index, D::StaticClass(), op));
    }

    // ---- matching --------------------------------------------------------------------------------------
    static bool MatchType(lua_State* L, int index, const Korlex::Class* type);
    template <class... C> static bool MatchTypes(lua_State* L, int top, int start, C... types)
    {
        (void)L;
        if (top - start + 1 != static_cast<int>(sizeof...(types)))
            return false;
        int index = start;
        return (MatchType(L, index++, types) && ...);
    }

    // ---- pushers ---------------------------------------------------------------------------------------
    template <class I> static void PushInteger(lua_State* L, I value)
    {
        static_assert(std::is_integral_v<I>);
        lua_pushinteger(L, static_cast<lua_Integer>(value));
    }
    static void PushFloat(lua_State* L, double value) { lua_pushnumber(L, value); }
    static void PushString(lua_State* L, const Korlex::String* value);
    static void PushVector2(lua_State* L, const LuaVector2& v);
    static void PushVector3(lua_State* L, const LuaVector3& v);
    static void PushVector4(lua_State* L, const LuaVector4& v);
    static void PushQuaternion(lua_State* L, const LuaQuaternion& v);
    static void PushColor(lua_State* L, const LuaColor& v);
    // Value-table receivers: writes the components into slots 1..n of the table at index 1 (NaN too).
    static void SetSelfValue(lua_State* L, const float* components, int count);
    // Null: nil; the state's pusher for the exact class; an enum: its integer; an array: the array
    // metatable; otherwise the cached object user data.
    static void PushObject(lua_State* L, Korlex::Object* value);
    static void PushCachedObject(lua_State* L, Korlex::Object* value);
    static void PushVarObject(lua_State* L, Korlex::Object* value);
    static void PushObjectAs(lua_State* L, Korlex::Object* value, const Korlex::Class* klass);
    // Null or a destroyed engine object: nil.
    static void PushEngineObject(lua_State* L, Korlex::Object* value);
    // The liveness test of engine objects; the scripting bridge installs it (null: every object lives).
    using LivenessTest = bool (*)(Korlex::Object* object);
    static void SetEngineObjectLivenessTest(LivenessTest test);

    // The common-functions table and the shared C functions used in metatables.
    static void PushCommonFunctions(lua_State* L);
    static int GcFunction(lua_State* L);

  private:
    static int TranslateCaught(lua_State* L);
};

template <class Body> int LuaBindingBase::Guard(lua_State* L, Body&& body)
{
    try
    {
        return body();
    }
    catch (const std::exception&)
    {
        // Managed exceptions and every other std::exception of ours; Lua's unwinding is not one.
        return TranslateCaught(L);
    }
}

template <class I> I LuaBindingBase::CheckInteger(lua_State* L, int index)
{
    static_assert(std::is_integral_v<I> && sizeof(I) <= 8);
    constexpr int kBits = sizeof(I) * 8;
    const int64_t low = kBits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (kBits - 1));
    const uint64_t high = kBits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << kBits) - 1;
    return static_cast<I>(static_cast<std::make_unsigned_t<I>>(CheckIntegral(L, index, low, high)));
}

template <class T> T* LuaBindingBase::CheckSelfAs(lua_State* L)
{
    Korlex::Object* self = CheckSelf(L);
    if (!Korlex::IsInstanceOf(self, T::StaticClass()))
        Korlex::RaiseInvalidCast(self->GetClass(), T::StaticClass());
    return static_cast<T*>(self);
}
} // namespace VelmoLua
