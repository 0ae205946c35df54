#pragma once
// The streamed read: reads back exactly what the streamed write wrote (the current layout), from a read
// cursor bound to one object's bytes. Array counts are checked against the bytes left in the object
// before anything is allocated: a count that claims more than that puts the cursor in its failed state
// (which reports the file as corrupt) and reads as an empty array. Once failed, every further value
// reads as zero; the caller learns of it from HasFailed and from End.
#include <cstdint>
#include <utility>
#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/SwapEndian.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

class StreamedReadTransfer : public TransferBase
{
  public:
    StreamedReadTransfer(uint32_t flags, MemLabelId label) : TransferBase(flags), m_Label(label) {}

    // Binds the read cursor to size bytes of the source from position.
    void SetCacheReader(CacheReaderBase& reader, uint64_t position, uint64_t size)
    {
        m_Cache.InitRead(reader, position, size);
    }
    // Checks the position, unbinds the cursor and returns the position reached.
    uint64_t End() { return m_Cache.End(); }
    bool HasFailed() const { return m_Cache.HasFailed(); }
    CachedBlockReader& GetCachedReader() { return m_Cache; }
    // The label of what the read allocates.
    MemLabelId GetMemoryLabel() const { return m_Label; }

    static constexpr bool IsReading() { return true; }

    template <class T> void Transfer(T& data, const char*, uint32_t = kNoTransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferWithTypeString(T& data, const char*, const char*, uint32_t = kNoTransferMetaFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any non-zero byte is true; a bool never holds another bit pattern.
            data = m_Cache.ReadByte() != 0;
        }
        else
        {
            m_Cache.ReadValue(data);
            if (ConvertEndianess())
                SwapEndianBytes(data);
        }
    }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        typedef ArrayAccess<Container> Access;
        typedef typename Access::value_type Element;
        const size_t count = ReadCount(SerializeTraits<Element>::kMinByteSize);
        Access::Resize(data, count);
        Element* elements = Access::Data(data);
        if constexpr (SerializeTraits<Element>::kIsMemcpyable && !std::is_same_v<Element, bool>)
        {
            if (!ConvertEndianess() || sizeof(Element) == 1)
            {
                m_Cache.Read(elements, count * sizeof(Element));
                return;
            }
        }
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }
    template <class Map> void TransferSTLStyleMap(Map& data, uint32_t)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Entry;
        const size_t count = ReadCount(SerializeTraits<Entry>::kMinByteSize);
        data.clear();
        for (size_t i = 0; i < count; ++i)
        {
            Entry entry{};
            Transfer(entry.first, "first");
            Transfer(entry.second, "second");
            data.insert(data.end(), std::move(entry));
        }
    }

    void Align() { m_Cache.Align(); }
    // n raw bytes, no conversion.
    void ReadDirect(void* destination, size_t n) { m_Cache.Read(destination, n); }

  private:
    // An int32 count; 0 when it is negative or claims more bytes (count x the element's least size) than
    // the object has left, the cursor then failed.
    size_t ReadCount(size_t minElementSize)
    {
        int32_t count = 0;
        TransferBasicData(count);
        if (m_Cache.HasFailed())
            return 0;
        const uint64_t position = m_Cache.GetPosition();
        const uint64_t left = m_Cache.GetRangeEnd() > position ? m_Cache.GetRangeEnd() - position : 0;
        const uint64_t claimed = count < 0 ? UINT64_MAX : static_cast<uint64_t>(count) * minElementSize;
        if (claimed > left)
        {
            // Moving past the object's end is what such a count amounts to: the cursor reports it and
            // fails.
            m_Cache.SetPosition(m_Cache.GetRangeEnd() + 1);
            return 0;
        }
        return static_cast<size_t>(count);
    }

    CachedBlockReader m_Cache;
    MemLabelId m_Label;
};
