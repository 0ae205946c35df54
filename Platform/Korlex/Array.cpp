#include "Platform/Korlex/Array.h"
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/CollectorApi.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace Korlex
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct ArrayLayout
{
    static_assert(offsetof(Array, m_Bounds) == 16, "array bounds at offset 16");
    static_assert(offsetof(Array, m_Length) == 24, "array length at offset 24");
    static_assert(sizeof(Array) == Array::kArrayDataOffset, "array elements at offset 32");
};
#pragma GCC diagnostic pop

namespace
{
std::mutex gArrayClassMutex;
// Array classes of rank above 1, by (element class, rank); rank 1 is cached in the element class.
std::map<std::pair<Class*, uint32_t>, Class*> gRankedArrayClasses;

Class* MakeArrayClass(Class* elementClass, uint32_t rank)
{
    // "Int32[]", "Int32[,]": kept with the record for the life of the process. Uncollectable memory: the
    // record is a root for the System.Type object it caches.
    std::string name = std::string(elementClass->name) + "[" + std::string(rank - 1, ',') + "]";
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(Class) + name.size() + 1);
    if (memory == nullptr)
        RaiseOutOfMemory();
    Class* klass = ::new (memory) Class{};
    char* nameCopy = static_cast<char*>(memory) + sizeof(Class);
    std::memcpy(nameCopy, name.c_str(), name.size() + 1);
    klass->name = nameCopy;
    klass->nameSpace = elementClass->nameSpace;
    klass->image = elementClass->image;
    klass->parent = &gArrayClass;
    klass->flags = kTypeSealed | kTypeSerializable;
    klass->elementType = rank == 1 ? kElementSzArray : kElementArray;
    klass->containsReferences = !elementClass->isValueType || elementClass->containsReferences;
    klass->instanceSize = static_cast<uint32_t>(Array::kArrayDataOffset);
    klass->elementClass = elementClass;
    klass->rank = rank;
    klass->initState.store(static_cast<int>(ClassInitState::kDone), std::memory_order_relaxed);
    return klass;
}
} // namespace

Class* Array::StaticClass()
{
    return &gArrayClass;
}

int32_t Array::GetElementSize() const
{
    return ArrayElementSize(GetClass()->elementClass);
}

Class* ArrayClassOf(Class* elementClass, uint32_t rank)
{
    if (rank == 1)
    {
        Class* cached = elementClass->arrayClass.load(std::memory_order_acquire);
        if (cached != nullptr)
            return cached;
    }
    std::lock_guard<std::mutex> lock(gArrayClassMutex);
    if (rank == 1)
    {
        Class* cached = elementClass->arrayClass.load(std::memory_order_acquire);
        if (cached == nullptr)
        {
            cached = MakeArrayClass(elementClass, 1);
            elementClass->arrayClass.store(cached, std::memory_order_release);
        }
        return cached;
    }
    Class*& slot = gRankedArrayClasses[{elementClass, rank}];
    if (slot == nullptr)
        slot = MakeArrayClass(elementClass, rank);
    return slot;
}

Array* NewArray(Class* elementClass, int64_t length)
{
    if (length < 0 || length > std::numeric_limits<int32_t>::max())
        RaiseOverflow();
    Class* arrayClass = ArrayClassOf(elementClass, 1);
    int32_t elementSize = ArrayElementSize(elementClass);
    if (elementSize < 0)
        RaiseException(&gArgumentExceptionClass, "The element class cannot be stored in an array.");
    size_t size = Array::kArrayDataOffset + static_cast<size_t>(length) * static_cast<size_t>(elementSize);
    void* memory = AllocateManagedMemory(size, arrayClass->containsReferences);
    Array* array = static_cast<Array*>(ConstructAs<Array>(memory));
    ObjectAccess::SetClass(array, arrayClass);
    array->m_Length = static_cast<uint64_t>(length);
    return array;
}

void* CheckedElementAddress(Array* array, int64_t index)
{
    if (array == nullptr)
        RaiseNullReference();
    if (index < 0 || index >= array->GetLength())
        RaiseIndexOutOfRange();
    return array->ElementAddress(static_cast<int32_t>(index), array->GetElementSize());
}

Object* GetReference(Array* array, int64_t index)
{
    return *static_cast<Object**>(CheckedElementAddress(array, index));
}

void SetReference(Array* array, int64_t index, Object* value)
{
    Object** slot = static_cast<Object**>(CheckedElementAddress(array, index));
    Class* elementClass = array->GetElementClass();
    if (elementClass->isValueType)
        RaiseArrayTypeMismatch();
    if (value != nullptr && !IsAssignableFrom(elementClass, value->GetClass()))
        RaiseArrayTypeMismatch();
    *slot = value;
}
} // namespace Korlex
