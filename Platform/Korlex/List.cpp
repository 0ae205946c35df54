#include "Platform/Korlex/List.h"
#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/CollectorApi.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace Korlex
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(List, items) == 16 && offsetof(List, size) == 24 && offsetof(List, version) == 28 &&
                  sizeof(List) == 32,
              "the list's items, count and version where the corlib keeps them");
#pragma GCC diagnostic pop

namespace
{
Class gListDefinition{.name = "List`1",
                      .nameSpace = "System.Collections.Generic",
                      .parent = &gObjectClass,
                      .flags = kTypeSerializable,
                      .elementType = kElementClass,
                      .instanceSize = sizeof(List),
                      .isGenericDefinition = true,
                      .construct = &ConstructAs<List>};

std::mutex gListClassMutex;
std::map<Class*, Class*> gListClasses;

// The record, its one generic argument and its three fields in one uncollectable block: a root for the
// System.Type object it caches, kept for the life of the process.
struct ListClassBlock
{
    Class klass;
    Class* arguments[1];
    FieldInfo fields[3];
};

Class* MakeListClass(Class* elementClass)
{
    void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(ListClassBlock));
    if (memory == nullptr)
        RaiseOutOfMemory();
    auto* block = ::new (memory) ListClassBlock{};
    Class* klass = &block->klass;
    block->arguments[0] = elementClass;
    block->fields[0] = FieldInfo{.name = "_items",
                                 .flags = kFieldPrivate,
                                 .type = ArrayClassOf(elementClass),
                                 .offset = 16,
                                 .declaringClass = klass};
    block->fields[1] = FieldInfo{
        .name = "_size", .flags = kFieldPrivate, .type = &gInt32Class, .offset = 24, .declaringClass = klass};
    block->fields[2] = FieldInfo{.name = "_version",
                                 .flags = kFieldPrivate,
                                 .type = &gInt32Class,
                                 .offset = 28,
                                 .declaringClass = klass};
    klass->name = gListDefinition.name;
    klass->nameSpace = gListDefinition.nameSpace;
    klass->image = GetCorlibImage();
    klass->parent = &gObjectClass;
    klass->flags = kTypeSerializable;
    klass->elementType = kElementGenericInst;
    klass->instanceSize = sizeof(List);
    klass->genericDefinition = &gListDefinition;
    klass->genericArguments = block->arguments;
    klass->fields = block->fields;
    klass->construct = &ConstructAs<List>;
    klass->initState.store(static_cast<int>(ClassInitState::kDone), std::memory_order_relaxed);
    return klass;
}
} // namespace

Class* ListDefinitionClass()
{
    if (gListDefinition.image == nullptr)
        gListDefinition.image = GetCorlibImage();
    return &gListDefinition;
}

Class* ListClassOf(Class* elementClass)
{
    std::lock_guard<std::mutex> lock(gListClassMutex);
    if (gListDefinition.image == nullptr)
        gListDefinition.image = GetCorlibImage();
    Class*& slot = gListClasses[elementClass];
    if (slot == nullptr)
        slot = MakeListClass(elementClass);
    return slot;
}

List* NewList(Class* listClass)
{
    auto* list = static_cast<List*>(NewObject(listClass));
    list->items = NewArray(listClass->fields[0].type->elementClass, 0);
    return list;
}
} // namespace Korlex
