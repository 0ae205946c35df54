#pragma once
// How object references are transferred: a PPtr<T>, or a pointer to an engine object that a class keeps
// as a pointer (a component's game object, a transform's children), is stored as a "PPtr<T>" node with
// "m_FileID" ("int") and "m_PathID" ("SInt64"), both kObjectReferenceFieldFlags.
//   - Writing a file (kSerializeForFile): the persistent identifier of the instance id, through the
//     transfer's reference context or the persistent manager. Otherwise (copies in memory) the file id
//     carries the instance id and the path id is 0.
//   - Reading: the reverse. A reference held as a pointer is resolved at once (the reference context of
//     a load may hand out an object whose data is read later in the same load); an object of another
//     class than the field's is stored as null.
//   - Remapping: the instance id goes through the remapper; with write-back the result replaces the
//     reference (pointers are resolved again).
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

// The identifier stored for an instance id by this transfer, and back; the object behind an id read.
SerializedObjectIdentifier InstanceIDToTransferIdentifier(int instanceID, const TransferBase& transfer);
int TransferIdentifierToInstanceID(const SerializedObjectIdentifier& identifier, const TransferBase& transfer);
Object* ResolveTransferReference(int instanceID, const TransferBase& transfer);

// "PPtr<" + the class name + ">", built once per class (the class must be registered by then).
template <class T> const char* GetPPtrTypeString()
{
    struct Name
    {
        char text[256];
        Name()
        {
            const char* className = T::GetTypeStatic()->className;
            snprintf(text, sizeof(text), "PPtr<%s>", className != nullptr ? className : "Object");
        }
    };
    static const Name name;
    return name.text;
}

// The reference as an instance id in and out of every kind (see above).
template <class TransferFunction> void TransferPPtrInstanceID(int& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        const int remapped = transfer.RemapInstanceID(instanceID);
        if (transfer.IsWriteBack())
            instanceID = remapped;
    }
    else
    {
        SerializedObjectIdentifier identifier;
        if constexpr (TransferFunction::IsWriting())
            identifier = InstanceIDToTransferIdentifier(instanceID, transfer);
        transfer.Transfer(identifier.fileID, "m_FileID", kObjectReferenceFieldFlags);
        transfer.Transfer(identifier.pathID, "m_PathID", kObjectReferenceFieldFlags);
        if constexpr (TransferFunction::IsReading())
            instanceID = TransferIdentifierToInstanceID(identifier, transfer);
    }
}

template <class T> struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString(const PPtr<T>*) { return GetPPtrTypeString<T>(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = true;
    static constexpr size_t kMinByteSize = 12;
    static constexpr bool kIsMemcpyable = false;
    template <class TransferFunction> static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        int instanceID = data.GetInstanceID();
        TransferPPtrInstanceID(instanceID, transfer);
        data.SetInstanceID(instanceID);
    }
};

// Pointers to engine objects, stored as PPtr<T>.
template <class T>
    requires std::is_base_of_v<Object, T>
struct SerializeTraits<T*>
{
    static const char* GetTypeString(T* const*) { return GetPPtrTypeString<T>(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr bool kAcceptAnyStoredType = true;
    static constexpr size_t kMinByteSize = 12;
    static constexpr bool kIsMemcpyable = false;
    template <class TransferFunction> static void Transfer(T*& data, TransferFunction& transfer)
    {
        int instanceID = data != nullptr ? data->GetInstanceID() : 0;
        TransferPPtrInstanceID(instanceID, transfer);
        bool store = TransferFunction::IsReading();
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            store = transfer.IsWriteBack();
        if (store)
            data = ObjectDynamicCast<T>(ResolveTransferReference(instanceID, transfer));
    }
};
