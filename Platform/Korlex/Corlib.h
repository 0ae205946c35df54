#pragma once
// The class records of the corlib image ("mscorlib.dll") that the runtime itself needs: System.Object, the
// primitive and base types, System.Type, delegates and the exceptions the runtime raises.
#include <cstdint>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
extern Class gObjectClass;
// System.Collections.IEnumerator.
extern Class gIEnumeratorClass;
extern Class gValueTypeClass;
extern Class gEnumClass;
extern Class gStringClass;
extern Class gArrayClass;
extern Class gTypeClass;
extern Class gDelegateClass;
extern Class gMulticastDelegateClass;
extern Class gAttributeClass;
// System.Runtime.CompilerServices.FixedBufferAttribute.
extern Class gFixedBufferAttributeClass;

extern Class gVoidClass;
extern Class gBooleanClass;
extern Class gCharClass;
extern Class gSByteClass;
extern Class gByteClass;
extern Class gInt16Class;
extern Class gUInt16Class;
extern Class gInt32Class;
extern Class gUInt32Class;
extern Class gInt64Class;
extern Class gUInt64Class;
extern Class gSingleClass;
extern Class gDoubleClass;
extern Class gIntPtrClass;
extern Class gUIntPtrClass;

extern Class gExceptionClass;
extern Class gSystemExceptionClass;
extern Class gArgumentExceptionClass;
extern Class gArgumentNullExceptionClass;
extern Class gArgumentOutOfRangeExceptionClass;
extern Class gArithmeticExceptionClass;
extern Class gOverflowExceptionClass;
extern Class gDivideByZeroExceptionClass;
extern Class gNullReferenceExceptionClass;
extern Class gIndexOutOfRangeExceptionClass;
extern Class gInvalidCastExceptionClass;
extern Class gInvalidOperationExceptionClass;
extern Class gMemberAccessExceptionClass;
extern Class gMissingMemberExceptionClass;
extern Class gMissingMethodExceptionClass;
extern Class gArrayTypeMismatchExceptionClass;
extern Class gFormatExceptionClass;
extern Class gNotSupportedExceptionClass;
extern Class gOutOfMemoryExceptionClass;
extern Class gTypeInitializationExceptionClass;
extern Class gSynchronizationLockExceptionClass;

// Registers the records above in the corlib image; called once by InitializeRuntime.
bool RegisterCorlibClasses();

// The corlib class of a C++ primitive type.
template <class T> Class* PrimitiveClassOf();
template <> inline Class* PrimitiveClassOf<bool>()
{
    return &gBooleanClass;
}
template <> inline Class* PrimitiveClassOf<char16_t>()
{
    return &gCharClass;
}
template <> inline Class* PrimitiveClassOf<int8_t>()
{
    return &gSByteClass;
}
template <> inline Class* PrimitiveClassOf<uint8_t>()
{
    return &gByteClass;
}
template <> inline Class* PrimitiveClassOf<int16_t>()
{
    return &gInt16Class;
}
template <> inline Class* PrimitiveClassOf<uint16_t>()
{
    return &gUInt16Class;
}
template <> inline Class* PrimitiveClassOf<int32_t>()
{
    return &gInt32Class;
}
template <> inline Class* PrimitiveClassOf<uint32_t>()
{
    return &gUInt32Class;
}
template <> inline Class* PrimitiveClassOf<int64_t>()
{
    return &gInt64Class;
}
template <> inline Class* PrimitiveClassOf<uint64_t>()
{
    return &gUInt64Class;
}
template <> inline Class* PrimitiveClassOf<float>()
{
    return &gSingleClass;
}
template <> inline Class* PrimitiveClassOf<double>()
{
    return &gDoubleClass;
}
} // namespace Korlex
