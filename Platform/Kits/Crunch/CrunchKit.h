#pragma once
// The crunch texture kit: begin unpacking, texture info, unpack one level, end. It reads a container of
// our own (the real kit is not packaged): a header ("VCRN", container version 1, the encoder's user
// value, crunch format, width, height, level and face counts) followed, per level and face, by a block of
// the level's tightly packed compressed blocks, LZ4-compressed. Every size and offset is checked before
// anything is read or allocated; anything else (real crunch data included) fails.
#include <cstddef>
#include <cstdint>

namespace crunch
{
// Crunch format numbers: 0 DXT1, 1 DXT3, 2 DXT5 (3 to 8 DXT5 variants and DXN), 9 DXT5A, 10 ETC1,
// 11 ETC2, 12 ETC2A.
constexpr uint32_t kFormatDXT1 = 0;
constexpr uint32_t kFormatDXT5 = 2;
constexpr uint32_t kFormatETC1 = 10;
constexpr uint32_t kFormatETC2A = 12;

struct TextureInfo
{
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    uint32_t faces;
    uint32_t format;
    uint32_t userData0; // 1 for data made by the current encoder
    uint32_t bytesPerBlock;
};

// Bytes of one 4x4 block of a crunch format: 8 for 0 and 9 to 11, 16 for 1 to 8 and 12, 0 above 12.
uint32_t GetBytesPerBlock(uint32_t format);

struct UnpackContext;
// Null when the data is not a valid container.
UnpackContext* UnpackBegin(const void* data, size_t size);
bool GetTextureInfo(const void* data, size_t size, TextureInfo& info);
// Writes level `level` of every face: faces[f] receives ceil(height / 4) rows of rowPitch bytes, each
// holding ceil(width / 4) blocks. False when the destination is too small or the level's data is bad.
bool UnpackLevel(UnpackContext* context, void** faces, uint32_t faceCount, size_t bytesPerFace,
                 uint32_t rowPitch, uint32_t level);
bool UnpackEnd(UnpackContext* context);

// Writes a container: levels[level * faces + face] points at that level's tightly packed blocks.
// Returns the container bytes (empty for invalid arguments).
struct EncodeInput
{
    uint32_t width, height, levels, faces, format, userData0;
    const uint8_t* const* levelData;
};
size_t EncodeContainer(const EncodeInput& input, uint8_t* out, size_t capacity);
size_t GetEncodeBound(const EncodeInput& input);
} // namespace crunch
