#pragma once
// The safe read: reads an object's data through the type tree it was stored with, so that data written
// by an older or different layout still reads. Fields are found by name among the stored children of
// the node being read (renames registered with RegisterFieldNameConversion accepted):
//   - a field the data lacks keeps its value;
//   - a field stored under another primitive type goes through the conversion registered for (stored
//     type, wanted type) (TypeConversions.h), or keeps its value when there is none;
//   - stored fields the class does not ask for are skipped.
// Values are read at their stored positions, which follow from the stored tree (sizes, array counts and
// the alignment flags); nothing is read sequentially, so the class's own Align calls do nothing here.
// With kSwapEndianess the data has the other byte order and every 2-, 4- and 8-byte value is swapped.
//
// Counts and positions come from outside: an array count that claims more bytes than the object has left,
// or a stored tree whose data would run past the object, fails the read cursor (reported as a corrupt
// file); everything read after that is zero.
#include <cstdint>
#include <type_traits>
#include <utility>
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/SwapEndian.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"
#include "Runtime/Serialize/Transfer/TypeConversions.h"
#include "Runtime/Serialize/Transfer/TypeTree.h"

class SafeReadTransfer : public TransferBase
{
  public:
    // What BeginTransfer answers.
    enum FieldMatch : int
    {
        kStoredTypeDiffers = -1,
        kFieldNotFound = 0,
        kReadChildByChild = 1,
        kReadByPosition = 2,
    };

    SafeReadTransfer(uint32_t flags, MemLabelId label);

    // Binds the read to the object's bytes and the tree they were stored with (its root, "Base", is the
    // node being read). The tree must have passed ValidateStoredTypeTree and outlive the read.
    void SetCacheReader(CacheReaderBase& reader, uint64_t position, uint64_t size, const TypeTree& storedTree);
    // Where the stored data of the root ends, as the stored tree says; the failure state is checked and
    // the cursor unbound. The caller compares it with the end of the object.
    uint64_t End();
    bool HasFailed() const { return m_Cache.HasFailed(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsSafeReadTransfer() { return true; }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeString,
                                uint32_t = kNoTransferMetaFlags)
    {
        ConversionFunction conversion = nullptr;
        const int match = BeginTransfer(name, typeString, &conversion, SerializeTraits<T>::kAcceptAnyStoredType);
        if (match == kFieldNotFound)
            return;
        if (match == kStoredTypeDiffers)
        {
            if (conversion != nullptr)
                conversion(&data, *this);
        }
        else
        {
            SerializeTraits<T>::Transfer(data, *this);
        }
        EndTransfer();
    }
    template <class T> void TransferBasicData(T& data)
    {
        if (GetStoredNode().byteSize != static_cast<int32_t>(sizeof(T)))
            return;
        data = ReadStoredValue<T>();
    }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        typedef ArrayAccess<Container> Access;
        typedef typename Access::value_type Element;
        int32_t count = 0;
        if (!BeginArrayTransfer("Array", "Array", count, SerializeTraits<Element>::kMinByteSize))
            return;
        Access::Resize(data, static_cast<size_t>(count));
        Element* elements = Access::Data(data);
        bool done = false;
        if constexpr (SerializeTraits<Element>::kIsBasicType && !std::is_same_v<Element, bool>)
        {
            done = ReadPackedElements(elements, sizeof(Element), SerializeTraits<Element>::GetTypeString(elements));
            if (done && ConvertEndianess() && sizeof(Element) > 1)
                for (int32_t i = 0; i < count; ++i)
                    SwapEndianBytes(elements[i]);
        }
        if (!done)
            for (int32_t i = 0; i < count; ++i)
                Transfer(elements[i], "data");
        EndArrayTransfer();
    }
    template <class Map> void TransferSTLStyleMap(Map& data, uint32_t)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Entry;
        int32_t count = 0;
        if (!BeginArrayTransfer("Array", "Array", count, SerializeTraits<Entry>::kMinByteSize))
            return;
        data.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            Entry entry{};
            Transfer(entry, "data");
            data.insert(data.end(), std::move(entry));
        }
        EndArrayTransfer();
    }

    // Versions of the node being read: the class declares its current one; the tests compare with the
    // stored one.
    void SetVersion(int version);
    bool IsVersionAtMost(int version) const;
    bool IsStoredVersion(int version) const;
    bool IsCurrentVersion() const;
    bool DidReadLastField() const { return m_LastFieldRead; }
    void Align() {}

    // Finds the stored child (or, inside an array, the next element) and makes it the node being read.
    // acceptAnyStoredType: only the name must match (compound values, whose children are matched one by
    // one). kFieldNotFound pushes nothing; every other answer is closed with EndTransfer.
    int BeginTransfer(const char* name, const char* typeString, ConversionFunction* conversion,
                      bool acceptAnyStoredType);
    void EndTransfer();
    // Finds the stored array below the node being read and reads its count; false (count unchanged) when
    // there is none, or when the count is negative or claims more bytes than the object has left (the
    // read then fails).
    bool BeginArrayTransfer(const char* name, const char* typeString, int32_t& count, size_t minElementSize);
    void EndArrayTransfer();

    // For conversion routines: the stored node being read and its value as the stored type.
    const TypeTreeNode& GetStoredNode() const;
    const char* GetStoredTypeString() const;
    template <class T> T ReadStoredValue()
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            ReadStoredBytes(&byte, 1);
            return byte != 0;
        }
        else
        {
            T value;
            ReadStoredBytes(&value, sizeof(T));
            if (ConvertEndianess())
                SwapEndianBytes(value);
            return value;
        }
    }

  private:
    struct Frame
    {
        int node;
        uint64_t position;
        // The stored children and their positions (m_Children[childBegin, childBegin + childCount)),
        // computed on the first lookup; -1 until then.
        int childBegin;
        int childCount;
        // Arrays: the element node, the count, the next element and where it starts, the stride when
        // every element has the same size (-1 otherwise).
        int element;
        int32_t elementCount;
        int32_t nextElement;
        uint64_t nextElementPosition;
        int64_t elementStride;
        int declaredVersion;
    };
    struct ChildPosition
    {
        int node;
        uint64_t position;
    };

    void PushFrame(int node, uint64_t position);
    int FindStoredChild(Frame& frame, const char* name, uint64_t& position);
    // Where the data of the stored node that starts at position ends (without the padding after it).
    uint64_t SkipData(int node, uint64_t position, int depth);
    int32_t ReadCountAt(uint64_t position);
    // Fails the cursor (reported as a corrupt file) and answers the end of the object.
    uint64_t FailRead();
    void ReadStoredBytes(void* destination, size_t n);
    // Whole arrays of a primitive stored exactly as wanted, in one read; false when the stored element
    // differs.
    bool ReadPackedElements(void* elements, size_t elementSize, const char* elementType);

    CachedBlockReader m_Cache;
    MemLabelId m_Label;
    const TypeTree* m_Tree = nullptr;
    uint64_t m_RootEnd = 0;
    dynamic_array<Frame> m_Stack;
    dynamic_array<ChildPosition> m_Children;
    bool m_LastFieldRead = false;
};
