#pragma once
// LZ4 block decompression (kinds 2 and 3 decode the same way; they differ only in how the block was
// compressed). Either length above kMaxLz4Size is refused.
#include <cstddef>
#include "Runtime/Compression/Decompressor.h"

inline constexpr size_t kMaxLz4Size = 0x7FFFFFFE;

class Lz4Decompressor : public IDecompressor
{
  public:
    bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) override;
};
