#pragma once
// Byte sizes of texture-format levels and chains, as the texture classes check and lay out their pixel
// stores. Level sizes follow the texture-format rule (every level at least one block; PVRTC, ETC, ETC2 and
// EAC by bits per pixel with their minimum sizes). All sizes are 64-bit so that a caller can compare a
// stored count against them before it allocates.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"

// Sizes above this are refused by InitTexture and by the stored-data checks.
inline constexpr int kTextureMaxSize = 16384;

namespace TextureSizes
{
// A value a texture may store: 1 to 65 except the unused 37 to 40.
bool IsValidFormat(int format);
// Sized by blocks rather than pixels (DXT, BC, PVRTC, ETC and the ETC-style layouts, EAC, ATC, ASTC and the
// crunched formats).
bool IsCompressed(int format);
// The crunched formats (28, 29, 64, 65): their stored size is the crunched stream's, not a level sum.
bool IsCrunched(int format);
// 15, 16, 17 and 18 to 20, 23: the formats whose filtering depends on device support.
bool IsHalf(int format);
bool IsFloat(int format);
// The edge that device sizes are rounded to: 4 for the 4x4 block formats, 1 for all others (PVRTC and
// ASTC included).
int SizeAlignment(int format);
// Bytes of one level (0 for a width or height of 0 or less, or an invalid format).
int64_t LevelSize(int width, int height, int format);
// Sum of the first `levels` level sizes of a chain starting at width x height.
int64_t LevelsSize(int width, int height, int format, int levels);
// Bytes of level `level` of the chain.
int64_t LevelSizeAt(int width, int height, int format, int level);
// Levels of a full chain: the bit length of the largest side (0 when all are 0 or less).
int MipLevelCount(int width, int height, int depth = 1);
// Sum over the first `levels` levels of a volume of bytes per pixel x w x h x d, each factor at least 1.
int64_t VolumeLevelsSize(int levels, int width, int height, int depth, int format);
// Bytes per pixel for uncompressed formats, 0 for the compressed ones.
int BytesPerPixel(int format);

// What an array texture's creation asks for, as the device limits it.
struct ArrayRequest
{
    const char* className; // in the messages
    const char* countName; // "depth", "cubemap count"
    bool supported;        // the device has the texture kind
    int format, width, height, count;
    int slicesPerElement; // 1 per array slice, 6 per cubemap
    int maxTextureSize, maxArraySlices;
};
// The first refusal of the request (support, format, width, height, element count) written into message,
// or null when it can be made.
const char* CheckArrayRequest(const ArrayRequest& request, char* message, size_t messageSize);

// What an array texture's stored form says of its pixels, checked before any pixel is kept.
struct StoredArray
{
    int width, height, count, maxCount;
    int facesPerElement; // 1 per array slice, 6 per cubemap
    int format, mipCount;
    uint64_t dataSize;        // m_DataSize
    uint64_t imageByteCount;  // bytes stored inline (0 when streamed)
    const char* rangeReason;  // refusal of a size or count out of range
    const char* levelsReason; // refusal of an m_DataSize that is not the elements' levels
};
// The first refusal of the stored form, or null; elementSize gets one face's chain of levels (0 for an
// empty array).
const char* CheckStoredArray(const StoredArray& stored, int64_t& elementSize);
} // namespace TextureSizes
