#pragma once
// LZMA block decompression (kind 1) through the LZMA SDK decoder. A block is the 5 property bytes of
// the stream (lc/lp/pb byte, then the dictionary size, little-endian) followed by the raw LZMA stream,
// with or without an end marker; its expanded size comes from the caller (an archive's block table).
// Streams whose literal context and position bits add up to more than kMaxLzmaLiteralBits are refused:
// their probability tables would grow to megabytes for every block, and no writer here makes them.
#include <cstddef>
#include "Runtime/Compression/Decompressor.h"

inline constexpr size_t kLzmaPropertiesSize = 5;
inline constexpr unsigned kMaxLzmaLiteralBits = 4;

class LzmaDecompressor : public IDecompressor
{
  public:
    explicit LzmaDecompressor(MemLabelId label) : m_Label(label) {}

    bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) override;

  private:
    MemLabelId m_Label;
};
