#pragma once
// Boxing: a value-type value copied into a new object of its class, the data at offset 16.
#include <cstring>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Object.h"

namespace Korlex
{
// A new box of the value class holding a copy of the value (instanceSize - 16 bytes).
Object* Box(Class* valueClass, const void* value);
// The address of a boxed value's data; no check.
inline void* UnboxAddress(Object* boxed)
{
    return reinterpret_cast<char*>(boxed) + kObjectHeaderSize;
}
// The data of a box of exactly that class (an enum also unboxes as its underlying type and back).
// Null raises System.NullReferenceException, another class System.InvalidCastException.
void* Unbox(Object* boxed, Class* valueClass);

template <class T> Object* Box(const T& value)
{
    return Box(PrimitiveClassOf<T>(), &value);
}

template <class T> T Unbox(Object* boxed)
{
    T value;
    std::memcpy(&value, Unbox(boxed, PrimitiveClassOf<T>()), sizeof(T));
    return value;
}
} // namespace Korlex
