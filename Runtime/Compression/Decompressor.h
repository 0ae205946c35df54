#pragma once
// Decompressors by compression kind, for archive blocks and serialized blobs (shader programs).
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"

enum CompressionType : int
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
};

class IDecompressor
{
  public:
    virtual ~IDecompressor() = default;

    // Expands *sourceLength bytes of source into destination, which holds *destinationLength bytes: the
    // exact expanded size the caller expects. Stores the lengths used and produced; true only when the
    // whole expected size was produced (a block that expands to fewer bytes is an error, and the bytes
    // it did not produce are zero).
    virtual bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) = 0;
};

// Kind 0 (no compression) gives null without a message; 1 gives the LZMA decompressor, 2 and 3 the LZ4
// one. Every other kind logs "Decompressing this format (%d) is not supported on this platform." and
// gives null. Destroy the result with VELMO_DELETE and the same label.
IDecompressor* MakeDecompressor(int kind, MemLabelId label);
