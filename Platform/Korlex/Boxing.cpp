#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace Korlex
{
namespace
{
// The class whose values a box of this class holds, looking through an enum to its underlying type.
const Class* UnderlyingValueClass(const Class* klass)
{
    return klass->isEnum && klass->elementClass != nullptr ? klass->elementClass : klass;
}
} // namespace

Object* Box(Class* valueClass, const void* value)
{
    Object* box = NewObject(valueClass);
    std::memcpy(UnboxAddress(box), value, valueClass->instanceSize - kObjectHeaderSize);
    return box;
}

void* Unbox(Object* boxed, Class* valueClass)
{
    if (boxed == nullptr)
        RaiseNullReference();
    Class* actual = boxed->GetClass();
    if (actual != valueClass && UnderlyingValueClass(actual) != UnderlyingValueClass(valueClass))
        RaiseInvalidCast(actual, valueClass);
    return UnboxAddress(boxed);
}
} // namespace Korlex
