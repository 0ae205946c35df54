#include "Runtime/Graphics/Image/PixelLayout.h"

namespace
{
constexpr PixelChannelLayout kNone{0, 0, 0};

constexpr PixelChannelLayout Packed(uint32_t bits, uint32_t shift)
{
    return {bits, shift, ((1u << bits) - 1u) << shift};
}
constexpr PixelChannelLayout Component(uint32_t index)
{
    return {1, index, 1u << index};
}

// A, R, G, B in packed bit fields.
constexpr PixelLayoutDescriptor PackedLayout(uint32_t bytes, PixelChannelLayout a, PixelChannelLayout r,
                                             PixelChannelLayout g, PixelChannelLayout b)
{
    return {1, 0, 0, bytes, kNone, a, r, g, b};
}
constexpr PixelLayoutDescriptor FloatLayout(bool half, uint32_t bytes, PixelChannelLayout a,
                                            PixelChannelLayout r, PixelChannelLayout g, PixelChannelLayout b)
{
    return {0, static_cast<uint8_t>(half ? 0 : 1), static_cast<uint8_t>(half ? 1 : 0), bytes, kNone, a, r, g,
            b};
}

constexpr PixelLayoutDescriptor kRGBA32 =
    PackedLayout(4, Packed(8, 24), Packed(8, 0), Packed(8, 8), Packed(8, 16));

constexpr PixelLayoutDescriptor LayoutOf(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return PackedLayout(1, Packed(8, 0), kNone, kNone, kNone);
    case kTexFormatARGB4444:
        return PackedLayout(2, Packed(4, 12), Packed(4, 8), Packed(4, 4), Packed(4, 0));
    case kTexFormatRGB24:
        return PackedLayout(3, kNone, Packed(8, 0), Packed(8, 8), Packed(8, 16));
    case kTexFormatARGB32:
        return PackedLayout(4, Packed(8, 0), Packed(8, 8), Packed(8, 16), Packed(8, 24));
    case kTexFormatARGBFloat:
        return FloatLayout(false, 16, Component(0), Component(1), Component(2), Component(3));
    case kTexFormatRGB565:
        return PackedLayout(2, kNone, Packed(5, 11), Packed(6, 5), Packed(5, 0));
    case kTexFormatBGR24:
        return PackedLayout(3, kNone, Packed(8, 16), Packed(8, 8), Packed(8, 0));
    case kTexFormatRGBA4444:
        return PackedLayout(2, Packed(4, 0), Packed(4, 12), Packed(4, 8), Packed(4, 4));
    case kTexFormatBGRA32:
        return PackedLayout(4, Packed(8, 24), Packed(8, 16), Packed(8, 8), Packed(8, 0));
    case kTexFormatRHalf:
        return FloatLayout(true, 2, kNone, Component(0), kNone, kNone);
    case kTexFormatRGHalf:
        return FloatLayout(true, 4, kNone, Component(0), Component(1), kNone);
    case kTexFormatRGBAHalf:
        return FloatLayout(true, 8, Component(3), Component(0), Component(1), Component(2));
    case kTexFormatRFloat:
        return FloatLayout(false, 4, kNone, Component(0), kNone, kNone);
    case kTexFormatRGFloat:
        return FloatLayout(false, 8, kNone, Component(0), Component(1), kNone);
    case kTexFormatRGBAFloat:
        return FloatLayout(false, 16, Component(3), Component(0), Component(1), Component(2));
    case kTexFormatYUV422:
    case kTexFormatRG16:
        return PackedLayout(2, kNone, Packed(8, 8), Packed(8, 0), kNone);
    case kTexFormatRGBFloat:
        return FloatLayout(false, 12, kNone, Component(0), Component(1), Component(2));
    case kTexFormatR8:
        return PackedLayout(1, kNone, Packed(8, 0), kNone, kNone);
    case kTexFormatInternalColor32:
        return PackedLayout(4, Packed(8, 0), Packed(8, 24), Packed(8, 16), Packed(8, 8));
    case kTexFormatInternalColor16:
        return PackedLayout(2, Packed(1, 15), Packed(5, 10), Packed(5, 5), Packed(5, 0));
    default:
        return kRGBA32;
    }
}

struct LayoutTable
{
    PixelLayoutDescriptor rows[kTextureFormatCount];
    PixelLayoutDescriptor internal[3]; // 1000, 1001, 1002
};

constexpr LayoutTable BuildLayoutTable()
{
    LayoutTable table{};
    for (int f = 0; f < kTextureFormatCount; ++f)
        table.rows[f] = LayoutOf(f);
    for (int i = 0; i < 3; ++i)
        table.internal[i] = LayoutOf(kTexFormatInternalColor32 + i);
    return table;
}

constexpr LayoutTable kLayouts = BuildLayoutTable();
static_assert(kLayouts.rows[kTexFormatRGB565].green.mask == 0x7e0);
static_assert(kLayouts.internal[2].alpha.mask == 0x8000 && kLayouts.internal[1].bytesPerPixel == 4);
static_assert(kLayouts.rows[kTexFormatARGBFloat].blue.mask == 8 && kLayouts.rows[kTexFormatRGBAHalf].isHalf);
} // namespace

const PixelLayoutDescriptor& GetPixelLayoutDescriptor(TextureFormat format)
{
    if (format >= 0 && format < kTextureFormatCount)
        return kLayouts.rows[format];
    if (format >= kTexFormatInternalColor32 && format <= kTexFormatInternalColor16)
        return kLayouts.internal[format - kTexFormatInternalColor32];
    return kRGBA32;
}

bool IsValidImageFormat(TextureFormat format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) ||
           (format >= kTexFormatRGBA4444 && format <= kTexFormatRGBFloat) || format == kTexFormatRG16 ||
           format == kTexFormatR8 || format == kTexFormatInternalColor32 ||
           format == kTexFormatInternalColor16;
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatBC6H && format <= kTexFormatATC_RGBA) ||
           (format >= kTexFormatEAC_R && format <= kTexFormatASTC_RGBA_12X12) ||
           format == kTexFormatETC_RGBCrunched || format == kTexFormatETC2_RGBACrunched;
}

bool IsBlockDecodableFormat(TextureFormat format)
{
    return format == kTexFormatETC_RGB || format == kTexFormatETC2_RGB ||
           format == kTexFormatETC2_RGBA_Punchthrough || format == kTexFormatETC2_RGBA ||
           (format >= kTexFormatASTC_4X4 && format <= kTexFormatASTC_RGBA_12X12) ||
           format == kTexFormatETC_RGBCrunched || format == kTexFormatETC2_RGBACrunched;
}
