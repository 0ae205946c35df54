#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Platform/Korlex/SystemType.h"

namespace Korlex
{
namespace
{
constexpr uint32_t kPublicClass = 0x1;
constexpr uint32_t kValueTypeFlags = kPublicClass | kTypeSealed | kTypeSerializable;
} // namespace

// A reference class of the corlib whose C++ type is Cpp.
#define KORLEX_CORLIB_REF(var, ns, nm, parentClass, flagBits, kind, Cpp)                                     \
    Class var                                                                                                \
    {                                                                                                        \
        .name = nm, .nameSpace = ns, .image = nullptr, .parent = parentClass, .declaringClass = nullptr,     \
        .flags = flagBits, .elementType = kind, .isValueType = false, .isEnum = false,                       \
        .containsReferences = true, .instanceSize = sizeof(Cpp), .construct = &ConstructAs<Cpp>              \
    }

// A primitive value type of the given width.
#define KORLEX_CORLIB_PRIMITIVE(var, nm, kind, width)                                                        \
    Class var                                                                                                \
    {                                                                                                        \
        .name = nm, .nameSpace = "System", .image = nullptr, .parent = &gValueTypeClass,                     \
        .declaringClass = nullptr, .flags = kValueTypeFlags, .elementType = kind, .isValueType = true,       \
        .isEnum = false, .containsReferences = false, .instanceSize = kObjectHeaderSize + (width)            \
    }

#define KORLEX_CORLIB_EXCEPTION(var, nm, parentClass, Cpp)                                                   \
    KORLEX_CORLIB_REF(var, "System", nm, parentClass, kPublicClass | kTypeSerializable, kElementClass, Cpp)

KORLEX_CORLIB_REF(gObjectClass, "System", "Object", nullptr, kPublicClass | kTypeSerializable, kElementObject,
                  Object);
KORLEX_CORLIB_REF(gValueTypeClass, "System", "ValueType", &gObjectClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Object);
KORLEX_CORLIB_REF(gEnumClass, "System", "Enum", &gValueTypeClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Object);
KORLEX_CORLIB_REF(gStringClass, "System", "String", &gObjectClass,
                  kPublicClass | kTypeSealed | kTypeSerializable, kElementString, String);
KORLEX_CORLIB_REF(gArrayClass, "System", "Array", &gObjectClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Array);
KORLEX_CORLIB_REF(gTypeClass, "System", "Type", &gObjectClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Type);
KORLEX_CORLIB_REF(gDelegateClass, "System", "Delegate", &gObjectClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Delegate);
KORLEX_CORLIB_REF(gMulticastDelegateClass, "System", "MulticastDelegate", &gDelegateClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Delegate);
KORLEX_CORLIB_REF(gAttributeClass, "System", "Attribute", &gObjectClass,
                  kPublicClass | kTypeAbstract | kTypeSerializable, kElementClass, Object);
// Marks a structure field that the compiler lays out as a fixed-size buffer of a primitive type.
KORLEX_CORLIB_REF(gFixedBufferAttributeClass, "System.Runtime.CompilerServices", "FixedBufferAttribute",
                  &gAttributeClass, kPublicClass | kTypeSealed, kElementClass, Object);

KORLEX_CORLIB_PRIMITIVE(gVoidClass, "Void", kElementVoid, 0);
KORLEX_CORLIB_PRIMITIVE(gBooleanClass, "Boolean", kElementBoolean, 1);
KORLEX_CORLIB_PRIMITIVE(gCharClass, "Char", kElementChar, 2);
KORLEX_CORLIB_PRIMITIVE(gSByteClass, "SByte", kElementI1, 1);
KORLEX_CORLIB_PRIMITIVE(gByteClass, "Byte", kElementU1, 1);
KORLEX_CORLIB_PRIMITIVE(gInt16Class, "Int16", kElementI2, 2);
KORLEX_CORLIB_PRIMITIVE(gUInt16Class, "UInt16", kElementU2, 2);
KORLEX_CORLIB_PRIMITIVE(gInt32Class, "Int32", kElementI4, 4);
KORLEX_CORLIB_PRIMITIVE(gUInt32Class, "UInt32", kElementU4, 4);
KORLEX_CORLIB_PRIMITIVE(gInt64Class, "Int64", kElementI8, 8);
KORLEX_CORLIB_PRIMITIVE(gUInt64Class, "UInt64", kElementU8, 8);
KORLEX_CORLIB_PRIMITIVE(gSingleClass, "Single", kElementR4, 4);
KORLEX_CORLIB_PRIMITIVE(gDoubleClass, "Double", kElementR8, 8);
KORLEX_CORLIB_PRIMITIVE(gIntPtrClass, "IntPtr", kElementI, 8);
KORLEX_CORLIB_PRIMITIVE(gUIntPtrClass, "UIntPtr", kElementU, 8);

KORLEX_CORLIB_EXCEPTION(gExceptionClass, "Exception", &gObjectClass, Exception);
KORLEX_CORLIB_EXCEPTION(gSystemExceptionClass, "SystemException", &gExceptionClass, Exception);
KORLEX_CORLIB_EXCEPTION(gArgumentExceptionClass, "ArgumentException", &gSystemExceptionClass,
                        ArgumentException);
KORLEX_CORLIB_EXCEPTION(gArgumentNullExceptionClass, "ArgumentNullException", &gArgumentExceptionClass,
                        ArgumentException);
KORLEX_CORLIB_EXCEPTION(gArgumentOutOfRangeExceptionClass, "ArgumentOutOfRangeException",
                        &gArgumentExceptionClass, ArgumentException);
KORLEX_CORLIB_EXCEPTION(gArithmeticExceptionClass, "ArithmeticException", &gSystemExceptionClass, Exception);
KORLEX_CORLIB_EXCEPTION(gOverflowExceptionClass, "OverflowException", &gArithmeticExceptionClass, Exception);
KORLEX_CORLIB_EXCEPTION(gDivideByZeroExceptionClass, "DivideByZeroException", &gArithmeticExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gNullReferenceExceptionClass, "NullReferenceException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gIndexOutOfRangeExceptionClass, "IndexOutOfRangeException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gInvalidCastExceptionClass, "InvalidCastException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gInvalidOperationExceptionClass, "InvalidOperationException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gMemberAccessExceptionClass, "MemberAccessException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gMissingMemberExceptionClass, "MissingMemberException", &gMemberAccessExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gMissingMethodExceptionClass, "MissingMethodException", &gMissingMemberExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gArrayTypeMismatchExceptionClass, "ArrayTypeMismatchException",
                        &gSystemExceptionClass, Exception);
KORLEX_CORLIB_EXCEPTION(gFormatExceptionClass, "FormatException", &gSystemExceptionClass, Exception);
KORLEX_CORLIB_EXCEPTION(gNotSupportedExceptionClass, "NotSupportedException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gOutOfMemoryExceptionClass, "OutOfMemoryException", &gSystemExceptionClass,
                        Exception);
KORLEX_CORLIB_EXCEPTION(gTypeInitializationExceptionClass, "TypeInitializationException",
                        &gSystemExceptionClass, Exception);
KORLEX_CORLIB_EXCEPTION(gSynchronizationLockExceptionClass, "SynchronizationLockException",
                        &gSystemExceptionClass, Exception);

// System.Collections.IEnumerator: the interface of iterators (script coroutines are enumerators). Its
// methods have no body: calls go to the implementing class's methods of the same names.
namespace
{
extern const MethodInfo kIEnumeratorMethods[];
} // namespace
Class gIEnumeratorClass{.name = "IEnumerator",
                        .nameSpace = "System.Collections",
                        .image = nullptr,
                        .parent = nullptr,
                        .declaringClass = nullptr,
                        .flags = kPublicClass | kTypeInterface | kTypeAbstract,
                        .elementType = kElementClass,
                        .isValueType = false,
                        .isEnum = false,
                        .containsReferences = true,
                        .instanceSize = kObjectHeaderSize,
                        .methods = std::span<const MethodInfo>(kIEnumeratorMethods, 3)};
namespace
{
constexpr uint16_t kInterfaceMethodFlags = kMethodPublic | kMethodVirtual | kMethodAbstract;
const MethodInfo kIEnumeratorMethods[] = {
    {.name = "MoveNext",
     .declaringClass = &gIEnumeratorClass,
     .flags = kInterfaceMethodFlags,
     .returnType = &gBooleanClass},
    {.name = "get_Current",
     .declaringClass = &gIEnumeratorClass,
     .flags = kInterfaceMethodFlags,
     .returnType = &gObjectClass},
    {.name = "Reset",
     .declaringClass = &gIEnumeratorClass,
     .flags = kInterfaceMethodFlags,
     .returnType = nullptr},
};
} // namespace

#undef KORLEX_CORLIB_EXCEPTION
#undef KORLEX_CORLIB_PRIMITIVE
#undef KORLEX_CORLIB_REF

namespace
{
Class* const kCorlibClasses[] = {
    &gObjectClass,
    &gValueTypeClass,
    &gEnumClass,
    &gStringClass,
    &gArrayClass,
    &gTypeClass,
    &gDelegateClass,
    &gMulticastDelegateClass,
    &gAttributeClass,
    &gVoidClass,
    &gBooleanClass,
    &gCharClass,
    &gSByteClass,
    &gByteClass,
    &gInt16Class,
    &gUInt16Class,
    &gInt32Class,
    &gUInt32Class,
    &gInt64Class,
    &gUInt64Class,
    &gSingleClass,
    &gDoubleClass,
    &gIntPtrClass,
    &gUIntPtrClass,
    &gExceptionClass,
    &gSystemExceptionClass,
    &gArgumentExceptionClass,
    &gArgumentNullExceptionClass,
    &gArgumentOutOfRangeExceptionClass,
    &gArithmeticExceptionClass,
    &gOverflowExceptionClass,
    &gDivideByZeroExceptionClass,
    &gNullReferenceExceptionClass,
    &gIndexOutOfRangeExceptionClass,
    &gInvalidCastExceptionClass,
    &gInvalidOperationExceptionClass,
    &gMemberAccessExceptionClass,
    &gMissingMemberExceptionClass,
    &gMissingMethodExceptionClass,
    &gArrayTypeMismatchExceptionClass,
    &gFormatExceptionClass,
    &gNotSupportedExceptionClass,
    &gOutOfMemoryExceptionClass,
    &gTypeInitializationExceptionClass,
    &gSynchronizationLockExceptionClass,
    &gIEnumeratorClass,
    &gFixedBufferAttributeClass,
};
} // namespace

bool RegisterCorlibClasses()
{
    Image* corlib = GetCorlibImage();
    bool ok = true;
    for (Class* klass : kCorlibClasses)
        ok = RegisterClass(corlib, klass) && ok;
    return ok;
}
} // namespace Korlex
