#include "Runtime/Graphics/Texture/TextureSizes.h"

#include <algorithm>
#include <cstdio>
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/PixelLayout.h"

// The texture classes' names for the format queries of the format table; the validity and crunched
// tests and the volume sums are the classes' own.
namespace TextureSizes
{
bool IsValidFormat(int format)
{
    return format > 0 && format < kTextureFormatCount && !(format >= 37 && format <= 40);
}

bool IsCompressed(int format)
{
    // The two ETC-style layouts (60, 61) have no bytes per pixel either: their levels are sized by blocks.
    return IsValidFormat(format) && (IsCompressedTextureFormat(static_cast<TextureFormat>(format)) ||
                                     format == kTexFormatETCStyle_RGB4 || format == kTexFormatETCStyle_RGBA8);
}

bool IsCrunched(int format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched ||
           format == kTexFormatETC_RGBCrunched || format == kTexFormatETC2_RGBACrunched;
}

bool IsHalf(int format)
{
    return IsHalfTextureFormat(static_cast<TextureFormat>(format));
}

bool IsFloat(int format)
{
    return IsFloatTextureFormat(static_cast<TextureFormat>(format));
}

int SizeAlignment(int format)
{
    return GetTextureFormatSizeAlignment(static_cast<TextureFormat>(format));
}

int BytesPerPixel(int format)
{
    if (!IsValidFormat(format) || IsCompressed(format))
        return 0;
    return GetTextureFormatBytesPerPixel(static_cast<TextureFormat>(format));
}

int64_t LevelSize(int width, int height, int format)
{
    return IsValidFormat(format) ? GetTextureLevelSize(width, height, static_cast<TextureFormat>(format)) : 0;
}

int64_t LevelSizeAt(int width, int height, int format, int level)
{
    if (level < 0 || level > 31 || !IsValidFormat(format))
        return 0;
    return GetTextureLevelSizeAt(width, height, static_cast<TextureFormat>(format), level);
}

int64_t LevelsSize(int width, int height, int format, int levels)
{
    if (!IsValidFormat(format) || levels <= 0)
        return 0;
    return GetTextureLevelsSize(width, height, static_cast<TextureFormat>(format), levels < 32 ? levels : 32);
}

int64_t VolumeLevelsSize(int levels, int width, int height, int depth, int format)
{
    int64_t total = 0;
    const int64_t bytes = BytesPerPixel(format);
    for (int level = 0; level < levels && level < 32; ++level)
        total +=
            bytes * std::max(width >> level, 1) * std::max(height >> level, 1) * std::max(depth >> level, 1);
    return total;
}

int MipLevelCount(int width, int height, int depth)
{
    return GetMipLevelCount(width, height, depth);
}
const char* CheckArrayRequest(const ArrayRequest& request, char* message, size_t messageSize)
{
    const char* name = request.className;
    if (!request.supported)
        std::snprintf(message, messageSize, "%s is not supported on this platform/GPU", name);
    else if (!IsValidFormat(request.format))
        std::snprintf(message, messageSize, "Invalid texture format (%i) for %s", request.format, name);
    else if (request.width < 1 || request.width > request.maxTextureSize)
        std::snprintf(message, messageSize, "%s has out of range width (got %i max supported %i)", name,
                      request.width, request.maxTextureSize);
    else if (request.height < 1 || request.height > request.maxTextureSize)
        std::snprintf(message, messageSize, "%s has out of range height (got %i max supported %i)", name,
                      request.height, request.maxTextureSize);
    else if (request.count < 1 ||
             static_cast<int64_t>(request.count) * request.slicesPerElement > request.maxArraySlices)
        std::snprintf(message, messageSize, "%s has out of range %s (got %i max supported %i)", name,
                      request.countName, request.count, request.maxArraySlices / request.slicesPerElement);
    else
        return nullptr;
    return message;
}

const char* CheckStoredArray(const StoredArray& stored, int64_t& elementSize)
{
    elementSize = 0;
    if (stored.width < 0 || stored.height < 0 || stored.width > kTextureMaxSize ||
        stored.height > kTextureMaxSize || stored.count < 0 || stored.count > stored.maxCount)
        return stored.rangeReason;
    if (stored.width == 0 || stored.height == 0 || stored.count == 0)
        return stored.dataSize != 0 || stored.imageByteCount != 0 ? "pixels stored for an empty array"
                                                                  : nullptr;
    if (!IsValidFormat(stored.format) || IsCrunched(stored.format))
        return "invalid texture format";
    if (stored.mipCount < 1 || stored.mipCount > MipLevelCount(stored.width, stored.height))
        return "mip count out of range";
    const int64_t faceSize = LevelsSize(stored.width, stored.height, stored.format, stored.mipCount);
    if (stored.dataSize != static_cast<uint64_t>(faceSize) * stored.facesPerElement * stored.count)
        return stored.levelsReason;
    if (stored.imageByteCount != 0 && stored.imageByteCount != stored.dataSize)
        return "image data length does not match m_DataSize";
    elementSize = faceSize;
    return nullptr;
}
} // namespace TextureSizes
