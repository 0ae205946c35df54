#pragma once
// The run-time description of one engine class: name, namespace, module, ClassID, instance size,
// factory and base class, plus its place in the numbered class tree. The type registry numbers the
// tree so that a class and all its subclasses occupy the indices [runtimeTypeIndex,
// runtimeTypeIndex + descendantCount); the test "is this class T or derived from T" is then one
// unsigned subtraction and one comparison.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class Object;

// How an object is being created (passed to factories and to Object::CreateObjectOfType).
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,
    // A given persistent instance id is stored but not entered into the id-to-object map.
    kCreateObjectDontRegisterID = 1,
    // The caller already holds the id-to-object map's lock.
    kCreateObjectLockHeld = 2,
};

typedef Object* (*ObjectFactoryFunction)(MemLabelId label, ObjectCreationMode mode);
typedef void (*RuntimeTypeCallback)();

struct RuntimeTypeRecord;

// One type attribute of a class: its attribute type (identified by the address of that type's own
// record) and an optional value.
struct RuntimeTypeAttribute
{
    const RuntimeTypeRecord* type;
    const void* value;
};

inline constexpr uint32_t kUndefinedRuntimeTypeIndex = 0x80000000u;
// Room in the table of types by index (and bits in an attribute's class set).
inline constexpr uint32_t kMaxRuntimeTypeCount = 1024;

struct RuntimeTypeRecord
{
    const RuntimeTypeRecord* base;
    ObjectFactoryFunction factory;
    const char* className;
    const char* classNamespace;
    const char* module;
    int32_t persistentTypeID;
    int32_t size;
    uint32_t runtimeTypeIndex;
    uint32_t descendantCount;
    bool isAbstract;
    bool isSealed;
    bool isStripped;
    const RuntimeTypeAttribute* attributes;
    uint64_t attributeCount;

    // True when this record is the given type or one of its subclasses.
    bool IsDerivedFrom(const RuntimeTypeRecord* type) const
    {
        return runtimeTypeIndex - type->runtimeTypeIndex < type->descendantCount;
    }
    bool HasAttribute(const RuntimeTypeRecord* attributeType) const
    {
        for (uint64_t i = 0; i < attributeCount; ++i)
            if (attributes[i].type == attributeType)
                return true;
        return false;
    }
    bool HasFactory() const { return factory != nullptr; }
};

// The class test on a runtime type index (an object's cached index, a component entry's index).
inline bool IsDerivedFrom(uint32_t runtimeTypeIndex, const RuntimeTypeRecord* type)
{
    return runtimeTypeIndex - type->runtimeTypeIndex < type->descendantCount;
}

// What a class's live record holds until the class is registered.
#define VELMO_UNREGISTERED_TYPE_RECORD                                                                       \
    {                                                                                                        \
        nullptr, nullptr, "[UNREGISTERED]", "", "Core", -1, -1, kUndefinedRuntimeTypeIndex, 0, false, false, \
            false, nullptr, 0                                                                                \
    }

// A class's registration: the record's data, the live record that the registry fills from it, and the
// class callbacks (each optional).
struct RuntimeTypeDescriptor
{
    RuntimeTypeRecord record;
    RuntimeTypeRecord* liveRecord;
    RuntimeTypeCallback initialize;
    RuntimeTypeCallback postInitialize;
    RuntimeTypeCallback cleanup;
};
