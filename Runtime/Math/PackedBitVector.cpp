#include "Runtime/Math/PackedBitVector.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends items of a fixed bit size to a zeroed byte array, least significant bit first.
class BitWriter
{
  public:
    explicit BitWriter(dynamic_array<uint8_t>& data) : m_Data(data.data()) {}
    void Write(uint32_t value, int bits)
    {
        for (int written = 0; written < bits;)
        {
            const int bitInByte = static_cast<int>(m_Position & 7);
            const int take = std::min(8 - bitInByte, bits - written);
            const uint32_t piece = (value >> written) & ((1u << take) - 1);
            m_Data[m_Position >> 3] |= static_cast<uint8_t>(piece << bitInByte);
            written += take;
            m_Position += static_cast<uint64_t>(take);
        }
    }

  private:
    uint8_t* m_Data;
    uint64_t m_Position = 0;
};

// Reads items back; bits past the end of the data read as 0.
class BitReader
{
  public:
    BitReader(const dynamic_array<uint8_t>& data, uint64_t position)
        : m_Data(data.data()), m_Size(data.size()), m_Position(position)
    {
    }
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int read = 0; read < bits;)
        {
            const int bitInByte = static_cast<int>(m_Position & 7);
            const int take = std::min(8 - bitInByte, bits - read);
            const uint64_t index = m_Position >> 3;
            const uint32_t byte = index < m_Size ? m_Data[index] : 0;
            value |= ((byte >> bitInByte) & ((1u << take) - 1)) << read;
            read += take;
            m_Position += static_cast<uint64_t>(take);
        }
        return value;
    }

  private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint64_t m_Position;
};

size_t PackedBytes(uint64_t items, int bits)
{
    return static_cast<size_t>((items * static_cast<uint64_t>(bits) + 7) / 8);
}

int BitLength(uint32_t value)
{
    int bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

template <class T> void EncodeIntegers(const T* source, size_t count, uint32_t& numItems, uint8_t& bitSize,
                                       dynamic_array<uint8_t>& data)
{
    numItems = static_cast<uint32_t>(count);
    T largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, source[i]);
    bitSize = static_cast<uint8_t>(BitLength(largest));
    data.clear();
    data.resize_initialized(PackedBytes(count, bitSize), 0);
    BitWriter writer(data);
    for (size_t i = 0; i < count; ++i)
        writer.Write(source[i], bitSize);
}

template <class T> void DecodeIntegers(const dynamic_array<uint8_t>& data, uint32_t numItems, uint8_t bitSize, T* out)
{
    BitReader reader(data, 0);
    const int bits = std::min<int>(bitSize, 32);
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (uint32_t i = 0; i < numItems; ++i)
        out[i] = static_cast<T>(reader.Read(bits) & mask);
}
} // namespace

void PackedBitVectorFloat::Encode(const float* source, int itemsPerChunk, int strideBytes, int chunkCount, int bitSize,
                                  bool adjustBitSize)
{
    // Items are copied out: chunks of strided vertex records need not be aligned.
    const auto item = [&](int chunk, int i) {
        float value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(source) + size_t(chunk) * strideBytes + size_t(i) * 4, 4);
        return value;
    };
    float smallest = std::numeric_limits<float>::infinity();
    float largest = -smallest;
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            smallest = std::min(smallest, item(c, i));
            largest = std::max(largest, item(c, i));
        }
    m_Range = largest - smallest;
    if (m_Range > 0 && adjustBitSize)
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    bitSize = std::clamp(bitSize, 0, 24); // a small range never makes the size negative
    if (smallest == largest)
        bitSize = 0;
    m_BitSize = static_cast<uint8_t>(bitSize);
    m_Start = smallest;
    m_NumItems = static_cast<uint32_t>(itemsPerChunk * chunkCount);
    m_Data.clear();
    m_Data.resize_initialized(PackedBytes(m_NumItems, bitSize), 0);
    if (bitSize == 0)
        return;
    const float scale = m_Range > 0 ? 1.0f / m_Range : m_Range;
    const uint32_t maxValue = (1u << bitSize) - 1;
    BitWriter writer(m_Data);
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            float t = (item(c, i) - m_Start) * scale;
            t = std::clamp(t, 0.0f, 1.0f);
            const uint32_t q = std::min(static_cast<uint32_t>(static_cast<float>(maxValue) * t + 0.5f), maxValue);
            writer.Write(q, bitSize);
        }
}

void PackedBitVectorFloat::Decode(float* destination, int itemsPerChunk, int strideBytes, int firstItem, int chunkCount) const
{
    if (itemsPerChunk <= 0)
        return;
    double step = m_Range;
    const int bits = std::min<int>(m_BitSize, 24);
    if (bits != 0)
        step /= static_cast<double>((1u << bits) - 1);
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    BitReader reader(m_Data, static_cast<uint64_t>(firstItem) * bits);
    for (int c = 0; c < chunkCount; ++c)
    {
        uint8_t* chunk = reinterpret_cast<uint8_t*>(destination) + size_t(c) * strideBytes;
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const float value = static_cast<float>(step * reader.Read(bits) + m_Start);
            std::memcpy(chunk + size_t(i) * 4, &value, 4);
        }
    }
}

bool PackedBitVectorFloat::IsValid() const
{
    return m_BitSize <= 24 && m_Data.size() >= PackedBytes(m_NumItems, m_BitSize);
}

void PackedBitVectorFloat::Clear()
{
    m_NumItems = 0;
    m_Range = m_Start = 0;
    m_Data.clear_dealloc();
    m_BitSize = 0;
}

void PackedBitVectorInt::Encode(const uint32_t* source, size_t count)
{
    EncodeIntegers(source, count, m_NumItems, m_BitSize, m_Data);
}

void PackedBitVectorInt::Encode(const uint16_t* source, size_t count)
{
    EncodeIntegers(source, count, m_NumItems, m_BitSize, m_Data);
}

void PackedBitVectorInt::Decode(uint32_t* destination) const
{
    DecodeIntegers(m_Data, m_NumItems, m_BitSize, destination);
}

void PackedBitVectorInt::Decode(uint16_t* destination) const
{
    DecodeIntegers(m_Data, m_NumItems, m_BitSize, destination);
}

bool PackedBitVectorInt::IsValid() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedBytes(m_NumItems, m_BitSize);
}

void PackedBitVectorInt::Clear()
{
    m_NumItems = 0;
    m_Data.clear_dealloc();
    m_BitSize = 0;
}

void PackedBitVectorQuat::Encode(const float* source, size_t count)
{
    m_NumItems = static_cast<uint32_t>(count);
    m_Data.clear();
    m_Data.resize_initialized(count * 4, 0);
    BitWriter writer(m_Data);
    for (size_t q = 0; q < count; ++q)
    {
        const float* v = source + q * 4;
        int largest = 0;
        for (int i = 1; i < 4; ++i)
            if (std::fabs(v[i]) > std::fabs(v[largest]))
                largest = i;
        const int code = largest + (v[largest] < 0 ? 4 : 0);
        writer.Write(static_cast<uint32_t>(code), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == (code + 1) % 4 ? 9 : 10;
            const float t = std::clamp((v[i] + 1.0f) * 0.5f, 0.0f, 1.0f);
            writer.Write(static_cast<uint32_t>(static_cast<float>((1u << bits) - 1) * t), bits);
        }
    }
}

void PackedBitVectorQuat::Decode(float* destination) const
{
    BitReader reader(m_Data, 0);
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        float* v = destination + size_t(q) * 4;
        const uint32_t code = reader.Read(3);
        const int largest = static_cast<int>(code % 4);
        float sum = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == static_cast<int>((code + 1) % 4) ? 9 : 10;
            const uint32_t raw = reader.Read(bits);
            v[i] = static_cast<float>(raw / (((1u << bits) - 1) * 0.5) - 1.0);
            sum += v[i] * v[i];
        }
        const float rest = 1.0f - sum;
        v[largest] = std::sqrt(rest > 0 ? rest : 0.0f);
        if (code & 4)
            v[largest] = -v[largest];
    }
}

bool PackedBitVectorQuat::IsValid() const
{
    return m_Data.size() >= size_t(m_NumItems) * 4;
}
