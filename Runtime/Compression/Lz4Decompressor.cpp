#include "Runtime/Compression/Lz4Decompressor.h"
#include <cstring>
#include <lz4.h>

bool Lz4Decompressor::Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength)
{
    size_t expected = *destinationLength;
    if (*sourceLength > kMaxLz4Size || expected > kMaxLz4Size)
    {
        *destinationLength = 0;
        return false;
    }
    int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                       static_cast<int>(*sourceLength), static_cast<int>(expected));
    size_t done = produced > 0 ? static_cast<size_t>(produced) : 0;
    *destinationLength = done;
    if (produced <= 0 || done != expected)
    {
        // A malformed block, or one that expands to fewer bytes than the caller's size: the rest of the
        // destination would be left undefined.
        if (expected > done)
            std::memset(static_cast<char*>(destination) + done, 0, expected - done);
        return expected == 0 && produced == 0;
    }
    return true;
}
