#pragma once
// Packed bit vectors: a sequence of numbers as a dense little-endian bit stream with a fixed number of
// bits per item (item i at stream bits i*b .. i*b+b-1; stream bit p is bit p%8 of byte p/8). Three
// kinds: floats quantised over their own range, non-negative integers with the bit length of their
// largest value, and unit quaternions in 32 bits each. All three are stored as "PackedBitVector".
//
// Stored vectors come from outside: IsValid checks the bit size and that the data covers the items,
// and the decoders never read past the data (missing bits read as 0) nor write more than asked.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class PackedBitVectorFloat
{
  public:
    // chunkCount chunks of itemsPerChunk floats, chunk k starting k * strideBytes after the first.
    void Encode(const float* source, int itemsPerChunk, int strideBytes, int chunkCount, int bitSize, bool adjustBitSize);
    // Writes itemsPerChunk floats into each destination chunk, from item firstItem; chunkCount -1 means
    // item count / itemsPerChunk.
    void Decode(float* destination, int itemsPerChunk, int strideBytes, int firstItem = 0, int chunkCount = -1) const;

    uint32_t GetNumItems() const { return m_NumItems; }
    float GetRange() const { return m_Range; }
    float GetStart() const { return m_Start; }
    uint8_t GetBitSize() const { return m_BitSize; }
    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    bool IsValid() const;
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

class PackedBitVectorInt
{
  public:
    void Encode(const uint32_t* source, size_t count);
    void Encode(const uint16_t* source, size_t count);
    // Writes GetNumItems() values.
    void Decode(uint32_t* destination) const;
    void Decode(uint16_t* destination) const;

    uint32_t GetNumItems() const { return m_NumItems; }
    uint8_t GetBitSize() const { return m_BitSize; }
    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    bool IsValid() const;
    void Clear();

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
};

class PackedBitVectorQuat
{
  public:
    // Quaternions as four floats x, y, z, w each.
    void Encode(const float* source, size_t count);
    void Decode(float* destination) const;

    uint32_t GetNumItems() const { return m_NumItems; }
    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    bool IsValid() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
};
