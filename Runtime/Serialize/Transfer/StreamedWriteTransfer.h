#pragma once
// The streamed write: the exact current layout, no names. Values go little-endian to the write cursor
// (byte-swapped with kSwapEndianess, to make data of the other byte order), arrays as an int32 count and
// their elements, padding as zero bytes up to the next multiple of 4.
#include <cstdint>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Cache/CachedBlockWriter.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"
#include "Runtime/Serialize/Transfer/SwapEndian.h"
#include "Runtime/Serialize/Transfer/TransferBase.h"

class StreamedWriteTransfer : public TransferBase
{
  public:
    explicit StreamedWriteTransfer(uint32_t flags = kNoTransferFlags) : TransferBase(flags) {}

    // Binds the write cursor to the sink at position 0.
    void SetCacheWriter(CacheWriterBase& writer) { m_Cache.InitWrite(writer); }
    // Fixes the sink's size at the position reached; the sink's answer.
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }
    CachedBlockWriter& GetCachedWriter() { return m_Cache; }

    static constexpr bool IsWriting() { return true; }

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
        T value = data;
        if (ConvertEndianess())
            SwapEndianBytes(value);
        m_Cache.WriteValue(value);
    }

    template <class Container> void TransferSTLStyleArray(Container& data, uint32_t)
    {
        typedef ArrayAccess<Container> Access;
        typedef typename Access::value_type Element;
        const size_t size = Access::Size(data);
        int32_t count = WriteCount(size);
        Element* elements = Access::Data(data);
        if constexpr (SerializeTraits<Element>::kIsMemcpyable)
        {
            if (!ConvertEndianess() || sizeof(Element) == 1)
            {
                m_Cache.Write(elements, static_cast<size_t>(count) * sizeof(Element));
                return;
            }
        }
        for (int32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }
    template <class Map> void TransferSTLStyleMap(Map& data, uint32_t)
    {
        int32_t count = WriteCount(data.size());
        for (auto& entry : data)
        {
            if (count-- == 0)
                break;
            Transfer(const_cast<typename Map::key_type&>(entry.first), "first");
            Transfer(entry.second, "second");
        }
    }

    void Align() { m_Cache.Align(); }
    // n raw bytes, no conversion.
    void WriteDirect(const void* data, size_t n) { m_Cache.Write(data, n); }

  private:
    // The count of an array; arrays longer than an int32 can say are cut (and reported), so that the
    // stream stays readable.
    int32_t WriteCount(size_t size)
    {
        int32_t count = size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
        if (static_cast<size_t>(count) != size)
            ErrorString("An array with more than 2147483647 elements was cut to fit the stored count");
        TransferBasicData(count);
        return count;
    }

    CachedBlockWriter m_Cache;
};
