#pragma once
// The templates under the generated managed classes: invoker thunks that unpack an argument array and box
// the result, the access that lets generated records read the offsets of private fields, and the wrapper
// call through an internal-call slot.
//
// Argument passing follows the invoker convention (Object.h): a reference parameter (a pointer to a
// managed class) arrives as the object itself, a value parameter as the address of its value, and a ref
// or out parameter (a C++ reference) as the caller's slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/ICall.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
// Specialised by the generated source of a class to name the offsets of its fields; a friend of every
// generated class, so private fields are reachable.
template <class T> struct FieldOffsets;

template <class T>
inline constexpr bool kIsManagedReference =
    std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

// One argument of the array, as the parameter type T receives it.
template <class T> decltype(auto) ArgumentFrom(void* argument)
{
    if constexpr (std::is_lvalue_reference_v<T>)
        return *static_cast<std::remove_reference_t<T>*>(argument);
    else if constexpr (kIsManagedReference<T>)
        return static_cast<T>(static_cast<Object*>(argument));
    else
        return T(*static_cast<T*>(argument));
}

// A value type of a generated set: a plain struct that names its class record.
template <class T>
concept GeneratedValueType = !std::is_base_of_v<Object, T> && requires
{
    T::StaticClass();
};

// A result as the invoker returns it: references as they are, values boxed, void as null.
template <class R> Object* BoxResult(R value)
{
    if constexpr (kIsManagedReference<R>)
        return value;
    else if constexpr (std::is_same_v<R, void*>)
        return Box(&gIntPtrClass, &value);
    else if constexpr (GeneratedValueType<R>)
        return Box(R::StaticClass(), &value);
    else
        return Box<R>(value);
}

// The target of an instance method: the object itself, or for a value type the value in its box (a
// caller's value is passed as if boxed, its address less the header).
template <class C> C* InstanceTarget(Object* self)
{
    if constexpr (std::is_base_of_v<Object, C>)
        return static_cast<C*>(self);
    else
        return reinterpret_cast<C*>(reinterpret_cast<char*>(self) + kObjectHeaderSize);
}

template <auto Method> struct Thunk;

// Instance methods.
template <class C, class R, class... A, R (C::*Method)(A...)> struct Thunk<Method>
{
    template <size_t... I> static Object* Call(Object* self, void* const* args, std::index_sequence<I...>)
    {
        C* target = InstanceTarget<C>(self);
        if constexpr (std::is_void_v<R>)
        {
            (target->*Method)(ArgumentFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return BoxResult<R>((target->*Method)(ArgumentFrom<A>(args[I])...));
    }
    static Object* Invoke(const MethodInfo*, Object* self, void* const* args)
    {
        return Call(self, args, std::index_sequence_for<A...>());
    }
};

// Static methods.
template <class R, class... A, R (*Function)(A...)> struct Thunk<Function>
{
    template <size_t... I> static Object* Call(void* const* args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            Function(ArgumentFrom<A>(args[I])...);
            return nullptr;
        }
        else
            return BoxResult<R>(Function(ArgumentFrom<A>(args[I])...));
    }
    static Object* Invoke(const MethodInfo*, Object*, void* const* args)
    {
        return Call(args, std::index_sequence_for<A...>());
    }
};

// The invoker of a method given by its address.
template <auto Method> inline constexpr Invoker kInvokerOf = &Thunk<Method>::Invoke;

// The direct call of a parameterless instance method without a result: one jump into the method (a
// virtual one through the object's table).
template <auto Method> struct DirectCallThunk;
template <class C, void (C::*Method)()> struct DirectCallThunk<Method>
{
    static void Call(Object* self) { (InstanceTarget<C>(self)->*Method)(); }
};
template <auto Method> inline constexpr DirectCall kDirectCallOf = &DirectCallThunk<Method>::Call;
} // namespace Korlex
