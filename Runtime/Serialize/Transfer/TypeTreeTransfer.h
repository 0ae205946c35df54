#pragma once
// The type-tree kind: runs a class's transfer body and records one node per field. Leaves get their
// byte size from the value's type; a compound node's size is the sum of its children's, -1 as soon as
// one child's is -1 (arrays are always -1). Align marks the last field with kAlignBytesFlag and its
// parent with kAnyChildUsesAlignBytesFlag, which climbs to every ancestor as the nodes close.
#include <cstddef>
#include <utility>
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"

class TypeTreeTransfer : public TransferBase
{
  public:
    // objectBegin/objectSize: the object being described; fields inside it get their byte offset.
    TypeTreeTransfer(TypeTree& tree, uint32_t flags, const void* objectBegin = nullptr, size_t objectSize = 0);

    static constexpr bool IsTypeTreeTransfer() { return true; }

    // The root node "Base" typed with the class name; every field of the class hangs below it.
    void BeginRoot(const char* classTypeString) { BeginTransfer("Base", classTypeString, nullptr, 0); }
    void EndRoot() { EndTransfer(); }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeString,
                                uint32_t metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, typeString, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template <class T> void TransferBasicData(T&) { SetCurrentByteSize(static_cast<int32_t>(sizeof(T))); }

    template <class Container> void TransferSTLStyleArray(Container&, uint32_t metaFlags)
    {
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        typename ArrayAccess<Container>::value_type element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template <class Map> void TransferSTLStyleMap(Map&, uint32_t metaFlags)
    {
        int32_t count = 0;
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        std::pair<typename Map::key_type, typename Map::mapped_type> element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    void Align();
    void SetVersion(int version);
    void AddMetaFlag(uint32_t metaFlags);

    // The node operations the bodies above use; also for hand-written transfers.
    void BeginTransfer(const char* name, const char* typeString, const void* fieldAddress, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeString, int32_t& count, uint32_t metaFlags);
    void EndArrayTransfer();

  private:
    void SetCurrentByteSize(int32_t byteSize);
    TypeTreeNode& CurrentNode() { return m_Tree.GetNode(static_cast<size_t>(m_Stack.back())); }

    TypeTree& m_Tree;
    dynamic_array<int> m_Stack;
    const char* m_ObjectBegin;
    size_t m_ObjectSize;
};
