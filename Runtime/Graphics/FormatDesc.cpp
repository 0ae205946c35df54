#include "Runtime/Graphics/FormatDesc.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace
{
using DescTable = std::array<GraphicsFormatDesc, kGraphicsFormatCount>;

// Texture and render-texture formats of the plain group members that have one.
struct GroupStorage
{
    GraphicsFormat format;
    TextureFormat textureFormat;
    RenderTextureFormat renderTextureFormat;
};
constexpr GroupStorage kGroupStorage[] = {
    {kFormatR8_sRGB, kTexFormatR8, kRTFormatR8},
    {kFormatR8_UNorm, kTexFormatR8, kRTFormatR8},
    {kFormatR8G8_sRGB, kTexFormatRG16, kRTFormatRG16},
    {kFormatR8G8_UNorm, kTexFormatRG16, kRTFormatRG16},
    {kFormatR8G8B8_sRGB, kTexFormatRGB24, kRenderTextureFormatCount},
    {kFormatR8G8B8_UNorm, kTexFormatRGB24, kRenderTextureFormatCount},
    {kFormatR8G8B8A8_sRGB, kTexFormatRGBA32, kRTFormatARGB32},
    {kFormatR8G8B8A8_UNorm, kTexFormatRGBA32, kRTFormatARGB32},
    {kFormatR16G16_UNorm, kTexFormatNone, kRTFormatRG32},
    {kFormatR16G16B16A16_UNorm, kTexFormatNone, kRTFormatARGB64},
    {kFormatR16G16B16A16_UInt, kTexFormatNone, kRTFormatRGBAUShort},
    {kFormatR32_SInt, kTexFormatNone, kRTFormatRInt},
    {kFormatR32G32_SInt, kTexFormatNone, kRTFormatRGInt},
    {kFormatR32G32B32A32_SInt, kTexFormatNone, kRTFormatARGBInt},
    {kFormatR16_SFloat, kTexFormatRHalf, kRTFormatRHalf},
    {kFormatR16G16_SFloat, kTexFormatRGHalf, kRTFormatRGHalf},
    {kFormatR16G16B16A16_SFloat, kTexFormatRGBAHalf, kRTFormatARGBHalf},
    {kFormatR32_SFloat, kTexFormatRFloat, kRTFormatRFloat},
    {kFormatR32G32_SFloat, kTexFormatRGFloat, kRTFormatRGFloat},
    {kFormatR32G32B32_SFloat, kTexFormatRGBFloat, kRenderTextureFormatCount},
    {kFormatR32G32B32A32_SFloat, kTexFormatRGBAFloat, kRTFormatARGBFloat},
};

constexpr void AddGroup(DescTable& table, int& next, int bytesPerComponent, uint32_t flags)
{
    const int rgba = next + 3;
    const bool noFallback = rgba == kFormatR32G32B32A32_UInt || rgba == kFormatR32G32B32A32_SInt;
    for (int channels = 1; channels <= 4; ++channels, ++next)
    {
        GraphicsFormatDesc& d = table[next];
        d.blockSize = static_cast<uint8_t>(channels * bytesPerComponent);
        d.blockWidth = d.blockHeight = d.blockDepth = 1;
        for (int c = 0; c < 4; ++c)
            d.swizzle[c] = c < channels ? static_cast<uint32_t>(c)
                                        : static_cast<uint32_t>(c == 3 ? kFormatSwizzle1 : kFormatSwizzle0);
        d.alphaFormat = static_cast<GraphicsFormat>(rgba);
        d.fallbackFormat = (channels == 4 || noFallback) ? kFormatNone : static_cast<GraphicsFormat>(rgba);
        d.textureFormat = kTexFormatNone;
        d.renderTextureFormat = kRenderTextureFormatCount;
        d.colorComponents = static_cast<uint8_t>(channels < 4 ? channels : 3);
        d.alphaComponents = channels == 4 ? 1 : 0;
        d.familyName = "";
        d.flags = flags;
    }
}

constexpr DescTable BuildDescTable()
{
    DescTable table{};
    table[kFormatNone] = {
        0, 0, 0,      0, {4, 4, 4, 5}, kFormatNone, kFormatNone, kTexFormatNone, kRenderTextureFormatCount,
        0, 0, "None", 0};
    int next = 1;
#define VELMO_ADD_GROUP(bits, type, bytes, flags) AddGroup(table, next, bytes, flags);
    VELMO_GRAPHICS_FORMAT_GROUPS(VELMO_ADD_GROUP)
#undef VELMO_ADD_GROUP
    for (const GroupStorage& s : kGroupStorage)
    {
        table[s.format].textureFormat = s.textureFormat;
        table[s.format].renderTextureFormat = s.renderTextureFormat;
    }
    // Half-precision RGBA falls back to full precision.
    table[kFormatR16G16B16A16_SFloat].fallbackFormat = kFormatR32G32B32A32_SFloat;
#define VELMO_ADD_ROW(value, name, bytes, bw, bh, bd, sr, sg, sb, sa, fallback, alpha, tex, rt, colour,      \
                      alphaCount, flags, family)                                                             \
    table[value] = {bytes,                                                                                   \
                    bw,                                                                                      \
                    bh,                                                                                      \
                    bd,                                                                                      \
                    {sr, sg, sb, sa},                                                                        \
                    static_cast<GraphicsFormat>(fallback),                                                   \
                    static_cast<GraphicsFormat>(alpha),                                                      \
                    static_cast<TextureFormat>(tex),                                                         \
                    static_cast<RenderTextureFormat>(rt),                                                    \
                    colour,                                                                                  \
                    alphaCount,                                                                              \
                    family,                                                                                  \
                    flags};
    VELMO_GRAPHICS_FORMAT_ROWS(VELMO_ADD_ROW)
#undef VELMO_ADD_ROW
    return table;
}

constexpr DescTable kDescTable = BuildDescTable();

// Rows checked against the published layout facts; a slip in the tables above stops the build.
static_assert(kDescTable[kFormatR8G8B8A8_sRGB].flags == 0x1c &&
              kDescTable[kFormatR8G8B8A8_sRGB].blockSize == 4);
static_assert(kDescTable[kFormatR16G16B16_UInt].blockSize == 6 &&
              kDescTable[kFormatR16G16B16_UInt].fallbackFormat == kFormatR16G16B16A16_UInt);
static_assert(kDescTable[kFormatR32G32_UInt].fallbackFormat == kFormatNone &&
              kDescTable[kFormatR32G32_UInt].alphaFormat == kFormatR32G32B32A32_UInt);
static_assert(kDescTable[kFormatR32G32B32A32_SFloat].blockSize == 16 &&
              kDescTable[kFormatR32G32B32A32_SFloat].fallbackFormat == kFormatNone);
static_assert(kDescTable[kFormatR8G8_UNorm].swizzle[2] == kFormatSwizzle0 &&
              kDescTable[kFormatR8G8_UNorm].swizzle[3] == kFormatSwizzle1);
static_assert(kDescTable[kFormatR8G8B8_UNorm].colorComponents == 3 &&
              kDescTable[kFormatR8G8B8A8_UNorm].alphaComponents == 1);
static_assert(kDescTable[kFormatRGB_Compressed_PVRTC_2BPP_sRGB].blockWidth == 16 &&
              kDescTable[kFormatRGB_Compressed_PVRTC_2BPP_sRGB].blockHeight == 8);
static_assert(kDescTable[kFormatD24_UInt_S8_UInt].flags == 0x342 &&
              kDescTable[kFormatD24_UInt_S8_UInt].colorComponents == 2);
static_assert(kDescTable[kFormatVideoAuto].renderTextureFormat == kRTFormatVideo &&
              kDescTable[kFormatYUV].textureFormat == kTexFormatYUV422);
static_assert(kDescTable[kFormatRGBA_Compressed_ASTC12X12_UNorm].blockWidth == 12 &&
              kDescTable[kFormatRGBA_Compressed_ASTC12X12_UNorm].textureFormat == kTexFormatASTC_12X12);

// Every render-texture format is stored by at least one graphics format.
constexpr bool EveryRenderTextureFormatHasALayout()
{
    for (int rt = 0; rt < kRenderTextureFormatCount; ++rt)
    {
        bool found = false;
        for (const GraphicsFormatDesc& d : kDescTable)
            found = found || d.renderTextureFormat == rt;
        if (!found)
            return false;
    }
    return true;
}
static_assert(EveryRenderTextureFormatHasALayout());

// A fallback chain always ends (no cycles).
constexpr bool FallbackChainsEnd()
{
    for (int f = 0; f < kGraphicsFormatCount; ++f)
    {
        int at = f;
        for (int steps = 0; at != kFormatNone; ++steps)
        {
            if (steps > kGraphicsFormatCount)
                return false;
            at = kDescTable[at].fallbackFormat;
        }
    }
    return true;
}
static_assert(FallbackChainsEnd());

// Per texture format: bytes per pixel (0: block-compressed or no format), the plain and the sRGB device
// format (0: none).
struct TextureFormatRow
{
    uint8_t bytesPerPixel;
    uint8_t plain;
    uint8_t srgb;
};
constexpr TextureFormatRow kTextureFormatRows[] = {
    {0, 0, 0},     // 0
    {1, 61, 0},    // 1
    {2, 75, 0},    // 2
    {3, 7, 3},     // 3
    {4, 8, 4},     // 4
    {4, 85, 84},   // 5
    {16, 86, 0},   // 6
    {2, 53, 0},    // 7
    {3, 65, 63},   // 8
    {2, 62, 0},    // 9
    {0, 94, 93},   // 10
    {0, 96, 95},   // 11
    {0, 98, 97},   // 12
    {2, 55, 0},    // 13
    {4, 66, 64},   // 14
    {2, 45, 0},    // 15
    {4, 46, 0},    // 16
    {8, 48, 0},    // 17
    {4, 49, 0},    // 18
    {8, 50, 0},    // 19
    {16, 52, 0},   // 20
    {2, 140, 0},   // 21
    {4, 59, 0},    // 22
    {12, 51, 0},   // 23
    {0, 103, 0},   // 24
    {0, 106, 105}, // 25
    {0, 99, 0},    // 26
    {0, 101, 0},   // 27
    {0, 94, 93},   // 28
    {0, 98, 97},   // 29
    {0, 108, 107}, // 30
    {0, 112, 111}, // 31
    {0, 110, 109}, // 32
    {0, 114, 113}, // 33
    {0, 117, 118}, // 34
    {0, 115, 0},   // 35
    {0, 116, 0},   // 36
    {0, 0, 0},     // 37
    {0, 0, 0},     // 38
    {0, 0, 0},     // 39
    {0, 0, 0},     // 40
    {0, 124, 0},   // 41
    {0, 125, 0},   // 42
    {0, 126, 0},   // 43
    {0, 127, 0},   // 44
    {0, 119, 118}, // 45
    {0, 121, 120}, // 46
    {0, 123, 122}, // 47
    {0, 129, 128}, // 48
    {0, 131, 130}, // 49
    {0, 133, 132}, // 50
    {0, 135, 134}, // 51
    {0, 137, 136}, // 52
    {0, 139, 138}, // 53
    {0, 129, 128}, // 54
    {0, 131, 130}, // 55
    {0, 133, 132}, // 56
    {0, 135, 134}, // 57
    {0, 137, 136}, // 58
    {0, 139, 138}, // 59
    {0, 117, 0},   // 60
    {0, 123, 0},   // 61
    {2, 6, 6},     // 62
    {1, 5, 5},     // 63
    {0, 117, 118}, // 64
    {0, 123, 122}, // 65
};
static_assert(std::size(kTextureFormatRows) == kTextureFormatCount, "one row per texture format");

bool IsSizedByBits(GraphicsFormat format)
{
    return (format >= kFormatRGB_Compressed_PVRTC_2BPP_sRGB &&
            format <= kFormatRGBA_Compressed_PVRTC_4BPP_UNorm) ||
           (format >= kFormatRGB_Compressed_ETC_UNorm && format <= kFormatRG_Compressed_EAC_SNorm);
}
} // namespace

const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format)
{
    return kDescTable[format];
}

bool IsGfxFormatAlphaOnly(GraphicsFormat format)
{
    const GraphicsFormatDesc& d = kDescTable[format];
    return d.alphaComponents == 1 && d.colorComponents == 0;
}

static bool FloatOfComponentSize(GraphicsFormat format, uint32_t bytes)
{
    const GraphicsFormatDesc& d = kDescTable[format];
    const uint32_t components = d.colorComponents + d.alphaComponents;
    return (d.flags & kFormatFlagFloat) != 0 && components != 0 && d.blockSize / components == bytes;
}

bool IsGfxFormatFloat32(GraphicsFormat format)
{
    return FloatOfComponentSize(format, 4);
}
bool IsGfxFormatHalf(GraphicsFormat format)
{
    return FloatOfComponentSize(format, 2);
}

bool IsGfxFormatInteger(GraphicsFormat format)
{
    const uint32_t flags = kDescTable[format].flags;
    return (flags & kFormatFlagNormalized) == 0 || (flags & kFormatFlagInteger) != 0;
}

uint32_t GetGfxFormatMinimumDimension(GraphicsFormat format)
{
    const GraphicsFormatDesc& d = kDescTable[format];
    if ((d.flags & kFormatFlagMinimumSizeByBits) == 0)
        return 1;
    uint32_t largest = d.blockWidth > d.blockHeight ? d.blockWidth : d.blockHeight;
    return largest > d.blockDepth ? largest : d.blockDepth;
}

int64_t GetGfxFormatLevelSize(int width, int height, GraphicsFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const GraphicsFormatDesc& d = kDescTable[format];
    const int64_t minimum = GetGfxFormatMinimumDimension(format);
    int64_t w = width < minimum ? minimum : width;
    int64_t h = height < minimum ? minimum : height;
    if (IsSizedByBits(format))
    {
        const int64_t bitsPerPixel = d.blockSize * 8 / d.blockWidth / d.blockHeight;
        const int64_t bw = w > d.blockWidth ? w : d.blockWidth;
        const int64_t bh = h > d.blockHeight ? h : d.blockHeight;
        return (bitsPerPixel * bw * bh + 7) / 8;
    }
    if ((d.flags & kFormatFlagCompressed) != 0)
        return ((h + d.blockHeight - 1) / d.blockHeight) * ((w + d.blockWidth - 1) / d.blockWidth) *
               d.blockSize;
    return w * h * d.blockSize;
}

int64_t GetGfxFormatVolumeLevelSize(int width, int height, int depth, GraphicsFormat format)
{
    return GetGfxFormatLevelSize(width, height, format) * depth;
}

GraphicsFormat GetGfxFormatForTextureFormat(TextureFormat format, int colorSpace)
{
    if (format < 0 || format >= kTextureFormatCount)
        return kFormatNone;
    const TextureFormatRow& row = kTextureFormatRows[format];
    return static_cast<GraphicsFormat>(colorSpace == 1 && row.srgb != 0 ? row.srgb : row.plain);
}

uint32_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    uint32_t bytesPerPixel = 0;
    if (format >= 0 && format < kTextureFormatCount)
        bytesPerPixel = kTextureFormatRows[format].bytesPerPixel;
    else if (format == kTexFormatInternalColor32)
        bytesPerPixel = 4;
    else if (format == kTexFormatInternalLuminance8)
        bytesPerPixel = 1;
    else if (format == kTexFormatInternalColor16)
        bytesPerPixel = 2;
    return width > 0 ? static_cast<uint32_t>(width) * bytesPerPixel : 0;
}

core::string GetGfxFormatName(GraphicsFormat format)
{
    if (format == kFormatNone)
        return core::string("None");
    if (format == kFormatYUV || format == kFormatVideoAuto)
        return core::string("YUV");
    const GraphicsFormatDesc& d = kDescTable[format];
    core::string name;
    if ((d.flags & kFormatFlagPacked) != 0)
        name += d.familyName;
    else if (IsGfxFormatAlphaOnly(format))
        name += "Alpha";
    else
        for (uint32_t source : d.swizzle)
            if (source <= kFormatSwizzleA)
                name += "RGBA"[source];
    if ((d.flags & kFormatFlagCompressed) != 0)
    {
        name += " Compressed ";
        name += d.familyName;
    }
    else if ((d.flags & kFormatFlagPacked) == 0)
    {
        char bits[16];
        std::snprintf(bits, sizeof(bits), "%u", d.blockSize * 8u / (d.colorComponents + d.alphaComponents));
        name += bits;
    }
    if ((d.flags & (kFormatFlagDepth | kFormatFlagStencil)) != 0)
        return name;
    const uint32_t f = d.flags;
    const bool isUnsigned = (f & kFormatFlagUnsigned) != 0, isSigned = (f & kFormatFlagSigned) != 0;
    if ((f & kFormatFlagSRGB) != 0)
        name += " sRGB";
    else if ((f & kFormatFlagFloat) != 0 && (isUnsigned || isSigned))
        name += isUnsigned ? " UFloat" : " SFloat";
    else if ((f & kFormatFlagNormalized) != 0 && (isUnsigned || isSigned))
        name += isUnsigned ? " UNorm" : " SNorm";
    else if (IsGfxFormatInteger(format) && (isUnsigned || isSigned))
        name += isUnsigned ? " UInt" : " SInt";
    return name;
}

namespace
{
int64_t CeilDiv(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}
} // namespace

int64_t GetTextureLevelSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t w = width, h = height;
    const int64_t blocks = CeilDiv(w, 4) * CeilDiv(h, 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatATC_RGB:
        return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatBC6H:
    case kTexFormatBC7:
    case kTexFormatBC5:
    case kTexFormatATC_RGBA:
    case kTexFormatASTC_4X4:
    case kTexFormatASTC_RGBA_4X4:
        return blocks * 16;
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
        return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
        return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
    case kTexFormatETC_RGB:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_Signed:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatETCStyle_RGB4:
        return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_Signed:
    case kTexFormatETC2_RGBA:
    case kTexFormatETCStyle_RGBA8:
        return std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4);
    case kTexFormatYUV422:
        return w * h * 2;
    default:
        break;
    }
    if (IsASTCTextureFormat(format))
    {
        const int edge = GetTextureFormatBlockEdge(format);
        return CeilDiv(w, edge) * CeilDiv(h, edge) * 16;
    }
    return h * static_cast<int64_t>(GetRowBytesFromWidthAndFormat(width, format));
}

bool IsASTCTextureFormat(TextureFormat format)
{
    return format >= kTexFormatASTC_4X4 && format <= kTexFormatASTC_RGBA_12X12;
}

int GetTextureFormatBlockEdge(TextureFormat format)
{
    static constexpr int kEdges[] = {4, 5, 6, 8, 10, 12};
    return IsASTCTextureFormat(format) ? kEdges[(format - kTexFormatASTC_4X4) % 6] : 4;
}

int GetMipLevelCount(int width, int height, int depth)
{
    const uint32_t largest = static_cast<uint32_t>(std::max({width, height, depth, 0}));
    return std::bit_width(largest);
}

int64_t GetTextureLevelsSize(int width, int height, TextureFormat format, int levelCount)
{
    if (width == 0 || height == 0)
        return 0;
    int64_t total = 0;
    for (int level = 0; level < levelCount; ++level)
        total += GetTextureLevelSizeAt(width, height, format, level);
    return total;
}

int64_t GetTextureFullChainSize(int width, int height, TextureFormat format)
{
    return GetTextureLevelsSize(width, height, format, GetMipLevelCount(width, height, 1));
}

int64_t GetTextureLevelSizeAt(int width, int height, TextureFormat format, int level)
{
    // Shifts of 31 or more leave a single pixel (and keep the shift defined).
    const int shift = std::clamp(level, 0, 31);
    return GetTextureLevelSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
}

int GetTextureFormatSizeAlignment(TextureFormat format)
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

int GetTextureFormatMinimumLevelSize(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatPVRTC_RGB_2BPP:
    case kTexFormatPVRTC_RGBA_2BPP:
        return 16;
    case kTexFormatPVRTC_RGB_4BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
    case kTexFormatETCStyle_RGB4:
    case kTexFormatETCStyle_RGBA8:
        return 8;
    case kTexFormatDXT1Crunched:
    case kTexFormatDXT5Crunched:
        return 1;
    default:
        return GetTextureFormatSizeAlignment(format) == 4 ? 4 : 1;
    }
}

bool TextureFormatHasAlpha(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatARGB4444:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatAlpha16:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatRGBA4444:
    case kTexFormatBGRA32:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
    case kTexFormatBC7:
    case kTexFormatDXT5Crunched:
    case kTexFormatPVRTC_RGBA_2BPP:
    case kTexFormatPVRTC_RGBA_4BPP:
    case kTexFormatATC_RGBA:
    case kTexFormatETC2_RGBA_Punchthrough:
    case kTexFormatETC2_RGBA:
    case kTexFormatETCStyle_RGBA8:
    case kTexFormatETC2_RGBACrunched:
        return true;
    default:
        return format >= kTexFormatASTC_RGBA_4X4 && format <= kTexFormatASTC_RGBA_12X12;
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return format == kTexFormatRHalf || format == kTexFormatRGHalf || format == kTexFormatRGBAHalf;
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat ||
           format == kTexFormatRGBAFloat || format == kTexFormatRGBFloat;
}

bool IsHDRTextureFormat(TextureFormat format)
{
    return format == kTexFormatARGBFloat || (format >= kTexFormatRHalf && format <= kTexFormatRGBAFloat) ||
           format == kTexFormatRGB9E5Float || format == kTexFormatRGBFloat || format == kTexFormatBC6H;
}

bool IsReadableTextureFormat(TextureFormat format, int rendererType)
{
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat:
        return true;
    case kTexFormatAlpha8:
        return rendererType == 8 || rendererType == 11 || rendererType == 16;
    default:
        return false;
    }
}

bool IsDepthRenderTextureFormat(RenderTextureFormat format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

bool IsHDRRenderTextureFormat(RenderTextureFormat format)
{
    switch (format)
    {
    case kRTFormatARGBHalf:
    case kRTFormatARGBFloat:
    case kRTFormatRGFloat:
    case kRTFormatRGHalf:
    case kRTFormatRFloat:
    case kRTFormatRHalf:
    case kRTFormatRGB111110Float:
        return true;
    default:
        return false;
    }
}

RenderUsageEntry GetRenderUsageEntry(int index)
{
    static constexpr RenderUsageEntry kEntries[] = {{4, 1}, {5, 2}, {6, 4}, {7, 8}};
    if (index < 0 || index >= static_cast<int>(std::size(kEntries)))
        return {0, 0};
    return kEntries[index];
}

void CopyBlockRowsPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                         uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    int64_t blockBytes = 16;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatBC4:
    case kTexFormatETC_RGB:
    case kTexFormatATC_RGB:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_Signed:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA_Punchthrough:
        blockBytes = 8;
        break;
    default:
        break;
    }
    const int edge = GetTextureFormatBlockEdge(format);
    const int64_t sourceRowBytes = CeilDiv(sourceWidth, edge) * blockBytes;
    const int64_t destinationRowBytes = CeilDiv(destinationWidth, edge) * blockBytes;
    const int64_t rows = CeilDiv(sourceHeight, edge);
    for (int64_t row = 0; row < rows; ++row)
    {
        std::memcpy(destination, source, static_cast<size_t>(sourceRowBytes));
        if (zeroFill && destinationRowBytes > sourceRowBytes)
            std::memset(destination + sourceRowBytes, 0,
                        static_cast<size_t>(destinationRowBytes - sourceRowBytes));
        source += sourceRowBytes;
        destination += destinationRowBytes;
    }
    const int64_t restRows = CeilDiv(destinationHeight, edge) - rows;
    if (zeroFill && restRows > 0)
        std::memset(destination, 0, static_cast<size_t>(restRows * destinationRowBytes));
}

void ExpandDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* destination,
                            int destinationWidth)
{
    const int64_t blocksAcross = CeilDiv(width, 4), blockRows = CeilDiv(height, 4);
    const int64_t destinationRowBytes = CeilDiv(destinationWidth, 4) * 16;
    for (int64_t row = 0; row < blockRows; ++row)
    {
        const uint8_t* in = source + row * blocksAcross * 8;
        uint8_t* out = destination + row * destinationRowBytes;
        for (int64_t block = 0; block < blocksAcross; ++block, in += 8, out += 16)
        {
            // Both alpha end points 255: every pixel of the block is opaque whatever its indices.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, in, 8);
        }
    }
}
