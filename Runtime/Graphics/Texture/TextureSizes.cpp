#include "Runtime/Graphics/Texture/TextureSizes.h"

#include "Runtime/Graphics/FormatDesc.h"

namespace TextureSizes
{
bool IsValidFormat(int format)
{
    return format > 0 && format < kTextureFormatCount && !(format >= 37 && format <= 40);
}

bool IsCompressed(int format)
{
    return IsValidFormat(format) &&
           ((format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
            (format >= kTexFormatBC6H && format <= kTexFormatETCStyle_RGBA8) || format == kTexFormatETC_RGBCrunched ||
            format == kTexFormatETC2_RGBACrunched);
}

bool IsCrunched(int format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched ||
           format == kTexFormatETC_RGBCrunched || format == kTexFormatETC2_RGBACrunched;
}

bool IsHalf(int format)
{
    return format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf;
}

bool IsFloat(int format)
{
    return format == kTexFormatARGBFloat || (format >= kTexFormatRFloat && format <= kTexFormatRGBAFloat) ||
           format == kTexFormatRGBFloat;
}

int SizeAlignment(int format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC4:
    case kTexFormatBC5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatDXT1Crunched:
    case kTexFormatDXT5Crunched:
    case kTexFormatETC_RGB:
    case kTexFormatATC_RGB:
    case kTexFormatATC_RGBA:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_Signed:
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_Signed:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatETC2_RGBA:
    case kTexFormatETC_RGBCrunched:
    case kTexFormatETC2_RGBACrunched:
        return 4;
    default:
        return 1;
    }
}

int BytesPerPixel(int format)
{
    if (!IsValidFormat(format) || IsCompressed(format))
        return 0;
    return static_cast<int>(GetRowBytesFromWidthAndFormat(1, static_cast<TextureFormat>(format)));
}

static int64_t Max(int64_t a, int64_t b)
{
    return a > b ? a : b;
}

int64_t LevelSize(int width, int height, int format)
{
    if (width <= 0 || height <= 0 || !IsValidFormat(format))
        return 0;
    const int64_t w = width, h = height;
    const int64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatATC_RGB:
    case kTexFormatDXT1Crunched:
        return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatBC5:
    case kTexFormatATC_RGBA:
    case kTexFormatASTC_4X4:
    case kTexFormatASTC_RGBA_4X4:
    case kTexFormatDXT5Crunched:
        return blocks * 16;
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
        return (Max(w, 16) * Max(h, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
        return (Max(w, 8) * Max(h, 8) * 4 + 7) / 8;
    case kTexFormatETC_RGB:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_Signed:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatETCStyle_RGB4:
    case kTexFormatETC_RGBCrunched:
        return (Max(w, 4) * Max(h, 4) * 4 + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_Signed:
    case kTexFormatETC2_RGBA:
    case kTexFormatETCStyle_RGBA8:
    case kTexFormatETC2_RGBACrunched:
        return Max(w, 4) * Max(h, 4);
    case kTexFormatASTC_5X5:
    case kTexFormatASTC_RGBA_5X5:
        return ((w + 4) / 5) * ((h + 4) / 5) * 16;
    case kTexFormatASTC_6X6:
    case kTexFormatASTC_RGBA_6X6:
        return ((w + 5) / 6) * ((h + 5) / 6) * 16;
    case kTexFormatASTC_8X8:
    case kTexFormatASTC_RGBA_8X8:
        return ((w + 7) / 8) * ((h + 7) / 8) * 16;
    case kTexFormatASTC_10X10:
    case kTexFormatASTC_RGBA_10X10:
        return ((w + 9) / 10) * ((h + 9) / 10) * 16;
    case kTexFormatASTC_12X12:
    case kTexFormatASTC_RGBA_12X12:
        return ((w + 11) / 12) * ((h + 11) / 12) * 16;
    case kTexFormatYUV422:
        return w * h * 2;
    default:
        return h * w * BytesPerPixel(format);
    }
}

int64_t LevelSizeAt(int width, int height, int format, int level)
{
    if (level < 0 || level > 31)
        return 0;
    return LevelSize(Max(width >> level, 1), Max(height >> level, 1), format);
}

int64_t LevelsSize(int width, int height, int format, int levels)
{
    if (width <= 0 || height <= 0)
        return 0;
    int64_t total = 0;
    for (int level = 0; level < levels && level < 32; ++level)
        total += LevelSizeAt(width, height, format, level);
    return total;
}

int64_t VolumeLevelsSize(int levels, int width, int height, int depth, int format)
{
    int64_t total = 0;
    const int64_t bytes = BytesPerPixel(format);
    for (int level = 0; level < levels && level < 32; ++level)
        total += bytes * Max(width >> level, 1) * Max(height >> level, 1) * Max(depth >> level, 1);
    return total;
}

int MipLevelCount(int width, int height, int depth)
{
    int64_t largest = Max(Max(width, height), depth);
    int count = 0;
    while (largest > 0)
    {
        ++count;
        largest >>= 1;
    }
    return count;
}
} // namespace TextureSizes
