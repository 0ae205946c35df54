#include "Platform/Kits/Crunch/CrunchKit.h"
#include <lz4.h>
#include <cstring>
#include <new>

namespace crunch
{
namespace
{
constexpr uint8_t kMagic[4] = {'V', 'C', 'R', 'N'};
constexpr uint32_t kContainerVersion = 1;
constexpr size_t kHeaderBytes = 4 + 7 * 4;
constexpr uint32_t kMaxDimension = 1u << 16;
constexpr uint32_t kMaxLevels = 17;
constexpr uint32_t kMaxFaces = 6;

uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint64_t LevelBytes(const TextureInfo& info, uint32_t level)
{
    const uint64_t w = info.width >> level ? info.width >> level : 1,
                   h = info.height >> level ? info.height >> level : 1;
    return ((w + 3) / 4) * ((h + 3) / 4) * info.bytesPerBlock;
}

bool ReadHeader(const uint8_t* p, size_t size, TextureInfo& info)
{
    if (p == nullptr || size < kHeaderBytes || std::memcmp(p, kMagic, 4) != 0 ||
        Load32(p + 4) != kContainerVersion)
        return false;
    info.userData0 = Load32(p + 8);
    info.format = Load32(p + 12);
    info.width = Load32(p + 16);
    info.height = Load32(p + 20);
    info.levels = Load32(p + 24);
    info.faces = Load32(p + 28);
    info.bytesPerBlock = GetBytesPerBlock(info.format);
    return info.bytesPerBlock != 0 && info.width >= 1 && info.width <= kMaxDimension && info.height >= 1 &&
           info.height <= kMaxDimension && info.levels >= 1 && info.levels <= kMaxLevels && info.faces >= 1 &&
           info.faces <= kMaxFaces;
}
} // namespace

struct UnpackContext
{
    const uint8_t* data;
    size_t size;
    TextureInfo info;
    // Offset of each (level, face) LZ4 block: its 4-byte compressed size, then the bytes.
    size_t offsets[kMaxLevels * kMaxFaces];
};

uint32_t GetBytesPerBlock(uint32_t format)
{
    if (format == 0 || (format >= 9 && format <= 11))
        return 8;
    if (format <= 12)
        return 16;
    return 0;
}

bool GetTextureInfo(const void* data, size_t size, TextureInfo& info)
{
    return ReadHeader(static_cast<const uint8_t*>(data), size, info);
}

UnpackContext* UnpackBegin(const void* data, size_t size)
{
    TextureInfo info;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!ReadHeader(p, size, info))
        return nullptr;
    UnpackContext* context = new (std::nothrow) UnpackContext{p, size, info, {}};
    if (context == nullptr)
        return nullptr;
    // Walk the blocks once: every block must fit in what is left.
    size_t at = kHeaderBytes;
    for (uint32_t i = 0; i < info.levels * info.faces; ++i)
    {
        if (size - at < 4)
        {
            delete context;
            return nullptr;
        }
        const uint32_t compressed = Load32(p + at);
        // LZ4 expands a byte to at most 255: a block too small for its level is refused before any level
        // buffer is sized from the header.
        const uint64_t levelBytes = LevelBytes(info, i / info.faces);
        if (compressed > size - at - 4 || levelBytes > uint64_t(compressed) * 256 + 1024)
        {
            delete context;
            return nullptr;
        }
        context->offsets[i] = at;
        at += 4 + compressed;
    }
    return context;
}

bool UnpackLevel(UnpackContext* context, void** faces, uint32_t faceCount, size_t bytesPerFace,
                 uint32_t rowPitch, uint32_t level)
{
    if (context == nullptr || faces == nullptr || level >= context->info.levels ||
        faceCount != context->info.faces)
        return false;
    const TextureInfo& info = context->info;
    const uint32_t w = info.width >> level ? info.width >> level : 1,
                   h = info.height >> level ? info.height >> level : 1;
    const uint32_t rowBytes = ((w + 3) / 4) * info.bytesPerBlock, rows = (h + 3) / 4;
    if (rowPitch < rowBytes || uint64_t(rowPitch) * (rows - 1) + rowBytes > bytesPerFace)
        return false;
    const uint64_t levelBytes = LevelBytes(info, level);
    uint8_t* scratch = new (std::nothrow) uint8_t[levelBytes];
    if (scratch == nullptr)
        return false;
    bool ok = true;
    for (uint32_t f = 0; f < faceCount && ok; ++f)
    {
        const size_t at = context->offsets[level * info.faces + f];
        const uint32_t compressed = Load32(context->data + at);
        const int decoded =
            LZ4_decompress_safe(reinterpret_cast<const char*>(context->data + at + 4),
                                reinterpret_cast<char*>(scratch), int(compressed), int(levelBytes));
        ok = decoded == int(levelBytes) && faces[f] != nullptr;
        for (uint32_t r = 0; ok && r < rows; ++r)
            std::memcpy(static_cast<uint8_t*>(faces[f]) + size_t(r) * rowPitch,
                        scratch + size_t(r) * rowBytes, rowBytes);
    }
    delete[] scratch;
    return ok;
}

bool UnpackEnd(UnpackContext* context)
{
    if (context == nullptr)
        return false;
    delete context;
    return true;
}

size_t GetEncodeBound(const EncodeInput& input)
{
    TextureInfo info{input.width,
                     input.height,
                     input.levels,
                     input.faces,
                     input.format,
                     input.userData0,
                     GetBytesPerBlock(input.format)};
    size_t bound = kHeaderBytes;
    for (uint32_t level = 0; level < input.levels; ++level)
        bound += input.faces * (4 + size_t(LZ4_compressBound(int(LevelBytes(info, level)))));
    return bound;
}

size_t EncodeContainer(const EncodeInput& input, uint8_t* out, size_t capacity)
{
    TextureInfo info{input.width,
                     input.height,
                     input.levels,
                     input.faces,
                     input.format,
                     input.userData0,
                     GetBytesPerBlock(input.format)};
    if (info.bytesPerBlock == 0 || input.width == 0 || input.height == 0 || input.width > kMaxDimension ||
        input.height > kMaxDimension || input.levels == 0 || input.levels > kMaxLevels || input.faces == 0 ||
        input.faces > kMaxFaces || capacity < GetEncodeBound(input))
        return 0;
    std::memcpy(out, kMagic, 4);
    const uint32_t header[7] = {kContainerVersion, input.userData0, input.format, input.width,
                                input.height,      input.levels,    input.faces};
    for (int i = 0; i < 7; ++i)
        Store32(out + 4 + 4 * i, header[i]);
    size_t at = kHeaderBytes;
    for (uint32_t level = 0; level < input.levels; ++level)
        for (uint32_t f = 0; f < input.faces; ++f)
        {
            const int raw = int(LevelBytes(info, level));
            const int written =
                LZ4_compress_default(reinterpret_cast<const char*>(input.levelData[level * input.faces + f]),
                                     reinterpret_cast<char*>(out + at + 4), raw, int(capacity - at - 4));
            if (written <= 0)
                return 0;
            Store32(out + at, uint32_t(written));
            at += 4 + size_t(written);
        }
    return at;
}
} // namespace crunch
