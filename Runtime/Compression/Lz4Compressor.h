#pragma once
// LZ4 block compression, fast (kind 2) or high compression (kind 3). Sizes above kMaxLz4Size are
// refused.
#include <cstddef>
#include "Runtime/Compression/Lz4Decompressor.h"

class Lz4Compressor
{
  public:
    explicit Lz4Compressor(bool highCompression = false) : m_HighCompression(highCompression) {}

    // The most bytes that compressing size bytes can produce; 0 for a size that is refused.
    static size_t CompressBound(size_t size);
    // Compresses the source into one block; false when it does not fit the destination's
    // *destinationLength bytes or a size is refused. Stores the compressed length.
    bool Compress(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) const;

  private:
    bool m_HighCompression;
};
