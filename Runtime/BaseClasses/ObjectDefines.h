#pragma once
// How a C++ engine class ties itself to its run-time type record.
//
// A class declares itself at the top of its body:
//
//     class GameObject : public EditorExtension
//     {
//         VELMO_DECLARE_OBJECT(GameObject, EditorExtension)
//     public:
//         GameObject(MemLabelId label, ObjectCreationMode mode);
//         ...
//
// and gets a line in Runtime/BaseClasses/EngineClasses.toml with `cpp` and `header`. The generated
// registration then defines the class's live record (s_TypeRecord), takes the factory and the size
// from the class, and registers it. Concrete classes need the constructor (MemLabelId,
// ObjectCreationMode). Classes outside the class list (test classes) define their record with
// VELMO_DEFINE_OBJECT_RECORD and register a descriptor from MakeObjectTypeDescriptor themselves.
#include <type_traits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/RuntimeTypeRecord.h"

#define VELMO_DECLARE_OBJECT(ClassName, BaseName)                                                            \
  public:                                                                                                    \
    typedef BaseName Super;                                                                                  \
    static RuntimeTypeRecord s_TypeRecord;                                                                   \
    static const RuntimeTypeRecord* GetTypeStatic()                                                          \
    {                                                                                                        \
        return &s_TypeRecord;                                                                                \
    }                                                                                                        \
    const RuntimeTypeRecord* GetType() const override                                                        \
    {                                                                                                        \
        return &s_TypeRecord;                                                                                \
    }                                                                                                        \
                                                                                                             \
  public:

// In the body of a class with serialized fields: the transfer body (a member template defined in the
// class's .cpp, which runs Super::Transfer first) and the five transfer kinds that run it. The .cpp ends
// with VELMO_IMPLEMENT_OBJECT_SERIALIZE(ClassName) (Runtime/Serialize/TransferFunctions.h).
#define VELMO_DECLARE_OBJECT_SERIALIZE()                                                                     \
  public:                                                                                                    \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                             \
    void TransferStreamedWrite(StreamedWriteTransfer& transfer) override;                                    \
    void TransferStreamedRead(StreamedReadTransfer& transfer) override;                                      \
    void TransferRemapPPtr(PPtrRemapTransfer& transfer) override;                                            \
    void TransferTypeTree(TypeTreeTransfer& transfer) override;                                              \
    void TransferSafeRead(SafeReadTransfer& transfer) override;                                              \
                                                                                                             \
  public:

#define VELMO_DEFINE_OBJECT_RECORD(ClassName)                                                                \
    RuntimeTypeRecord ClassName::s_TypeRecord = VELMO_UNREGISTERED_TYPE_RECORD

// The factory of a concrete class: allocates with the label and runs the constructor.
template <class T> Object* ProduceObject(MemLabelId label, ObjectCreationMode mode)
{
    return VELMO_NEW(T, label)(label, mode);
}

// The registration of a class with a C++ type: the factory (unless the class is abstract) and the size
// come from the type.
template <class T>
RuntimeTypeDescriptor
MakeObjectTypeDescriptor(const RuntimeTypeRecord* base, const char* className, const char* classNamespace,
                         int32_t classID, bool isAbstract, bool isSealed,
                         const RuntimeTypeAttribute* attributes = nullptr, uint64_t attributeCount = 0)
{
    ObjectFactoryFunction factory = nullptr;
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, MemLabelId, ObjectCreationMode>)
    {
        if (!isAbstract)
            factory = &ProduceObject<T>;
    }
    RuntimeTypeDescriptor descriptor = {};
    descriptor.record = {base,
                         factory,
                         className,
                         classNamespace,
                         "Core",
                         classID,
                         static_cast<int32_t>(sizeof(T)),
                         kUndefinedRuntimeTypeIndex,
                         0,
                         isAbstract,
                         isSealed,
                         false,
                         attributes,
                         attributeCount};
    descriptor.liveRecord = &T::s_TypeRecord;
    return descriptor;
}

// The registration of a class that has no C++ type yet: a record without factory and with size 0.
inline RuntimeTypeDescriptor MakeRecordOnlyTypeDescriptor(RuntimeTypeRecord* liveRecord,
                                                          const RuntimeTypeRecord* base,
                                                          const char* className, const char* classNamespace,
                                                          int32_t classID, bool isAbstract, bool isSealed,
                                                          const RuntimeTypeAttribute* attributes = nullptr,
                                                          uint64_t attributeCount = 0)
{
    RuntimeTypeDescriptor descriptor = {};
    descriptor.record = {
        base, nullptr,    className, classNamespace, "Core",     classID,       0, kUndefinedRuntimeTypeIndex,
        0,    isAbstract, isSealed,  false,          attributes, attributeCount};
    descriptor.liveRecord = liveRecord;
    return descriptor;
}
