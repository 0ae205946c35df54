#pragma once
// Test helper: the entries of a small bundle-like archive (a serialized file, its stream data, an empty
// entry and a short text), made deterministically, and writer-made archives of them.
#include <zlib.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFormat.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace ArchiveTestData
{
struct Source
{
    std::string name;
    std::string bytes;
    uint32_t flags;
};

inline std::string Text(size_t size, unsigned seed)
{
    const char* words = "objects, transforms and textures packed into blocks; ";
    std::string out(size, ' ');
    for (size_t i = 0; i < size; ++i)
        out[i] = words[(i + i / (61 + seed)) % 53];
    return out;
}

inline std::string Noise(size_t size, uint32_t state)
{
    std::string out(size, '\0');
    for (char& byte : out)
        byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    return out;
}

// The directory entry first, as bundles have it.
inline std::vector<Source> Sources()
{
    return {
        {"B0123456789abcdef0123456789abcdef", Text(300000, 0), kArchiveEntrySerializedFile},
        {"B0123456789abcdef0123456789abcdef.resS", Noise(150001, 7), 0},
        {"empty", std::string(), 0},
        {"sub/notes.txt", "ten bytes!", 0},
    };
}

// zlib's CRC-32 of the sources' bytes back to back: the CRC a loader expects of their archive.
inline uint32_t ReferenceCrc(const std::vector<Source>& sources)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (const Source& source : sources)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(source.bytes.data()), static_cast<uInt>(source.bytes.size()));
    return static_cast<uint32_t>(crc);
}

inline std::vector<uint8_t> Archive(const std::vector<Source>& sources, ArchiveWriterOptions options = ArchiveWriterOptions())
{
    ArchiveWriter writer(std::move(options));
    for (const Source& source : sources)
        writer.AddEntry(source.name, source.bytes, source.flags);
    std::vector<uint8_t> bytes;
    writer.Write(bytes);
    return bytes;
}
} // namespace ArchiveTestData
