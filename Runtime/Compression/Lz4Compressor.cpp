#include "Runtime/Compression/Lz4Compressor.h"
#include <lz4.h>
#include <lz4hc.h>
#include <cstdint>

size_t Lz4Compressor::CompressBound(size_t size)
{
    return size <= kMaxLz4Size ? static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))) : 0;
}

bool Lz4Compressor::Compress(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) const
{
    size_t capacity = *destinationLength;
    *destinationLength = 0;
    if (sourceLength > kMaxLz4Size)
        return false;
    if (capacity > static_cast<size_t>(INT32_MAX))
        capacity = static_cast<size_t>(INT32_MAX);
    const char* in = static_cast<const char*>(source);
    char* out = static_cast<char*>(destination);
    int written = m_HighCompression
                      ? LZ4_compress_HC(in, out, static_cast<int>(sourceLength), static_cast<int>(capacity), LZ4HC_CLEVEL_DEFAULT)
                      : LZ4_compress_default(in, out, static_cast<int>(sourceLength), static_cast<int>(capacity));
    if (written <= 0)
        return false;
    *destinationLength = static_cast<size_t>(written);
    return true;
}
