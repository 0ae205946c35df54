// The graphics format descriptions: descriptive names of every row (which read the swizzle, flag, component
// and family columns), level sizes, fallback chains and the class queries.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/FormatDesc.h"

namespace
{
// The descriptive name of every graphics format, by value.
const char* const kExpectedNames[kGraphicsFormatCount] = {"None",
                                                          "R8 sRGB",
                                                          "RG8 sRGB",
                                                          "RGB8 sRGB",
                                                          "RGBA8 sRGB",
                                                          "R8 UNorm",
                                                          "RG8 UNorm",
                                                          "RGB8 UNorm",
                                                          "RGBA8 UNorm",
                                                          "R8 SNorm",
                                                          "RG8 SNorm",
                                                          "RGB8 SNorm",
                                                          "RGBA8 SNorm",
                                                          "R8 UInt",
                                                          "RG8 UInt",
                                                          "RGB8 UInt",
                                                          "RGBA8 UInt",
                                                          "R8 SInt",
                                                          "RG8 SInt",
                                                          "RGB8 SInt",
                                                          "RGBA8 SInt",
                                                          "R16 UNorm",
                                                          "RG16 UNorm",
                                                          "RGB16 UNorm",
                                                          "RGBA16 UNorm",
                                                          "R16 SNorm",
                                                          "RG16 SNorm",
                                                          "RGB16 SNorm",
                                                          "RGBA16 SNorm",
                                                          "R16 UInt",
                                                          "RG16 UInt",
                                                          "RGB16 UInt",
                                                          "RGBA16 UInt",
                                                          "R16 SInt",
                                                          "RG16 SInt",
                                                          "RGB16 SInt",
                                                          "RGBA16 SInt",
                                                          "R32 UInt",
                                                          "RG32 UInt",
                                                          "RGB32 UInt",
                                                          "RGBA32 UInt",
                                                          "R32 SInt",
                                                          "RG32 SInt",
                                                          "RGB32 SInt",
                                                          "RGBA32 SInt",
                                                          "R16 SFloat",
                                                          "RG16 SFloat",
                                                          "RGB16 SFloat",
                                                          "RGBA16 SFloat",
                                                          "R32 SFloat",
                                                          "RG32 SFloat",
                                                          "RGB32 SFloat",
                                                          "RGBA32 SFloat",
                                                          "R5G6B5 UNorm",
                                                          "RGB5A1 UNorm",
                                                          "RGBA4 UNorm",
                                                          "RGB10A2 UNorm",
                                                          "RGB10A2 UInt",
                                                          "RGB10A2 SInt",
                                                          "RGB9E5 UFloat",
                                                          "RG11B10 UFloat",
                                                          "Alpha8 UNorm",
                                                          "Alpha16 UNorm",
                                                          "BGR8 sRGB",
                                                          "BGRA8 sRGB",
                                                          "BGR8 UNorm",
                                                          "BGRA8 UNorm",
                                                          "BGR8 SNorm",
                                                          "BGRA8 SNorm",
                                                          "BGR8 UInt",
                                                          "BGRA8 UInt",
                                                          "BGR8 SInt",
                                                          "BGRA8 SInt",
                                                          "B5G6B5 UNorm",
                                                          "BGR5A1 UNorm",
                                                          "BGRA4 UNorm",
                                                          "BGR10A2 UNorm",
                                                          "BGR10A2 UInt",
                                                          "BGR10A2XR sRGB",
                                                          "BGR10A2XR UNorm",
                                                          "BGR10XR sRGB",
                                                          "BGR10XR UNorm",
                                                          "BGRA10XR sRGB",
                                                          "BGRA10XR UNorm",
                                                          "ARGB8 sRGB",
                                                          "ARGB8 UNorm",
                                                          "ARGB32 SFloat",
                                                          "D16 UInt",
                                                          "D24 UInt",
                                                          "D24 UInt S8 UInt",
                                                          "D32 SFloat",
                                                          "D32 SFloat S8 UInt",
                                                          "S8 UInt",
                                                          "RGB Compressed DXT1 sRGB",
                                                          "RGB Compressed DXT1 UNorm",
                                                          "RGBA Compressed DXT3 sRGB",
                                                          "RGBA Compressed DXT3 UNorm",
                                                          "RGBA Compressed DXT5 sRGB",
                                                          "RGBA Compressed DXT5 UNorm",
                                                          "R Compressed BC4 UNorm",
                                                          "R Compressed BC4 SNorm",
                                                          "RG Compressed BC5 UNorm",
                                                          "RG Compressed BC5 SNorm",
                                                          "RGB Compressed BC6H UFloat",
                                                          "RGB Compressed BC6H SFloat",
                                                          "RGBA Compressed BC7 sRGB",
                                                          "RGBA Compressed BC7 UNorm",
                                                          "RGB Compressed PVRTC 2BPP sRGB",
                                                          "RGB Compressed PVRTC 2BPP UNorm",
                                                          "RGB Compressed PVRTC 4BPP sRGB",
                                                          "RGB Compressed PVRTC 4BPP UNorm",
                                                          "RGBA Compressed PVRTC 2BPP sRGB",
                                                          "RGBA Compressed PVRTC 2BPP UNorm",
                                                          "RGBA Compressed PVRTC 4BPP sRGB",
                                                          "RGBA Compressed PVRTC 4BPP UNorm",
                                                          "RGB Compressed ATC UNorm",
                                                          "RGBA Compressed ATC UNorm",
                                                          "RGB Compressed ETC UNorm",
                                                          "RGB Compressed ETC2 sRGB",
                                                          "RGB Compressed ETC2 UNorm",
                                                          "RGBA Compressed ETC2 punchthrough sRGB",
                                                          "RGBA Compressed ETC2 punchthrough UNorm",
                                                          "RGBA Compressed ETC2 sRGB",
                                                          "RGBA Compressed ETC2 UNorm",
                                                          "R Compressed EAC UNorm",
                                                          "R Compressed EAC SNorm",
                                                          "RG Compressed EAC UNorm",
                                                          "RG Compressed EAC SNorm",
                                                          "RGBA Compressed ASTC4X4 sRGB",
                                                          "RGBA Compressed ASTC4X4 UNorm",
                                                          "RGBA Compressed ASTC5X5 sRGB",
                                                          "RGBA Compressed ASTC5X5 UNorm",
                                                          "RGBA Compressed ASTC6X6 sRGB",
                                                          "RGBA Compressed ASTC6X6 UNorm",
                                                          "RGBA Compressed ASTC8X8 sRGB",
                                                          "RGBA Compressed ASTC8X8 UNorm",
                                                          "RGBA Compressed ASTC10X10 sRGB",
                                                          "RGBA Compressed ASTC10X10 UNorm",
                                                          "RGBA Compressed ASTC12X12 sRGB",
                                                          "RGBA Compressed ASTC12X12 UNorm",
                                                          "YUV",
                                                          "RGBA4 UNorm",
                                                          "RGBA4 UNorm",
                                                          "RGBA4",
                                                          "RGBA4",
                                                          "YUV"};

TEST(GraphicsFormatDesc, EveryFormatHasItsDescriptiveName)
{
    for (int f = 0; f < kGraphicsFormatCount; ++f)
        EXPECT_STREQ(kExpectedNames[f], GetGfxFormatName(static_cast<GraphicsFormat>(f)).c_str())
            << "format " << f;
}

struct LevelSizeCase
{
    int width;
    int height;
    GraphicsFormat format;
    int64_t bytes;
};

TEST(GraphicsFormatDesc, LevelSizes)
{
    const LevelSizeCase cases[] = {
        {0, 4, kFormatR8G8B8A8_UNorm, 0},
        {4, -1, kFormatR8G8B8A8_UNorm, 0},
        {3, 5, kFormatR8G8B8A8_UNorm, 60},
        {7, 3, kFormatR32G32B32_SFloat, 252},
        {1, 1, kFormatRGB_Compressed_PVRTC_2BPP_sRGB, 64}, // raised to 16x16 first
        {17, 9, kFormatRGB_Compressed_PVRTC_2BPP_sRGB, 68},
        {1, 1, kFormatRGB_Compressed_PVRTC_4BPP_UNorm, 32},
        {1, 1, kFormatRGB_Compressed_ETC_UNorm, 8},
        {5, 5, kFormatRGB_Compressed_ETC_UNorm, 13}, // not a whole number of blocks
        {5, 5, kFormatRGB_Compressed_DXT1_UNorm, 32},
        {100, 50, kFormatRGBA_Compressed_ASTC5X5_UNorm, 3200},
        {64, 64, kFormatRGBA_Compressed_ASTC12X12_sRGB, 576},
        {8, 8, kFormatDefaultColor, 128}, // sized as RGBA4
    };
    for (const LevelSizeCase& c : cases)
        EXPECT_EQ(c.bytes, GetGfxFormatLevelSize(c.width, c.height, c.format))
            << c.width << "x" << c.height << " of " << GetGfxFormatName(c.format).c_str();
    EXPECT_EQ(3 * 60, GetGfxFormatVolumeLevelSize(3, 5, 3, kFormatR8G8B8A8_UNorm));
}

std::vector<int> FallbackChain(GraphicsFormat format)
{
    std::vector<int> chain;
    for (GraphicsFormat at = GetGfxFormatFallback(format); at != kFormatNone; at = GetGfxFormatFallback(at))
        chain.push_back(at);
    return chain;
}

TEST(GraphicsFormatDesc, FallbackChains)
{
    EXPECT_EQ((std::vector<int>{4}), FallbackChain(kFormatRGB_Compressed_PVRTC_2BPP_sRGB));
    EXPECT_EQ((std::vector<int>{52}), FallbackChain(kFormatR16G16B16A16_SFloat));
    EXPECT_EQ((std::vector<int>{61, 8}), FallbackChain(kFormatAlpha16_UNorm));
    EXPECT_EQ((std::vector<int>{47, 48, 52}), FallbackChain(kFormatRG11B10_UFloat));
    EXPECT_TRUE(FallbackChain(kFormatR32G32_SInt).empty());
    EXPECT_EQ((std::vector<int>{8}), FallbackChain(kFormatR8G8B8_UNorm));
}

TEST(GraphicsFormatDesc, ClassQueries)
{
    EXPECT_TRUE(IsGfxFormatAlphaOnly(kFormatAlpha8_UNorm));
    EXPECT_FALSE(IsGfxFormatAlphaOnly(kFormatR8_UNorm));
    EXPECT_TRUE(IsGfxFormatHalf(kFormatR16G16_SFloat));
    EXPECT_FALSE(IsGfxFormatHalf(kFormatR32G32_SFloat));
    EXPECT_TRUE(IsGfxFormatFloat32(kFormatR32G32_SFloat));
    EXPECT_TRUE(IsGfxFormatFloat32(kFormatARGB32_SFloat));
    EXPECT_FALSE(IsGfxFormatFloat32(kFormatRGB9E5_UFloat)); // packed: 4 bytes over 3 components
    EXPECT_TRUE(IsGfxFormatInteger(kFormatR8_UInt));
    EXPECT_TRUE(IsGfxFormatInteger(kFormatR16_SFloat)); // not normalised
    EXPECT_FALSE(IsGfxFormatInteger(kFormatR8_UNorm));
    EXPECT_TRUE(IsGfxFormatDepth(kFormatD32_SFloat_S8_UInt) && IsGfxFormatStencil(kFormatD32_SFloat_S8_UInt));
    EXPECT_FALSE(IsGfxFormatDepth(kFormatS8_UInt));
    EXPECT_TRUE(IsGfxFormatCompressed(kFormatRGBA_Compressed_BC7_sRGB) &&
                IsGfxFormatSRGB(kFormatRGBA_Compressed_BC7_sRGB));
    EXPECT_EQ(16u, GetGfxFormatMinimumDimension(kFormatRGBA_Compressed_PVRTC_2BPP_UNorm));
    EXPECT_EQ(4u, GetGfxFormatMinimumDimension(kFormatRG_Compressed_EAC_SNorm));
    EXPECT_EQ(1u, GetGfxFormatMinimumDimension(kFormatRGBA_Compressed_ASTC12X12_UNorm));
    EXPECT_EQ(kTexFormatRGBA32, GetGfxFormatTextureFormat(kFormatR8G8B8A8_sRGB));
}

// Each render-texture format names the layouts that render into it.
TEST(GraphicsFormatDesc, RenderTextureFormatsMapToTheirLayouts)
{
    const std::vector<int> expected[kRenderTextureFormatCount] = {
        {4, 8}, {143}, {48},   {144}, {53}, {55}, {54},     {141}, {56}, {142}, {24}, {52},   {50}, {46},
        {49},   {45},  {1, 5}, {44},  {42}, {41}, {64, 66}, {145}, {60}, {22},  {32}, {2, 6}, {83}, {81}};
    for (int rt = 0; rt < kRenderTextureFormatCount; ++rt)
    {
        std::vector<int> found;
        for (int f = 0; f < kGraphicsFormatCount; ++f)
            if (GetGraphicsFormatDesc(static_cast<GraphicsFormat>(f)).renderTextureFormat == rt)
                found.push_back(f);
        EXPECT_EQ(expected[rt], found) << "render texture format " << rt;
    }
}
} // namespace

namespace
{
TEST(TextureFormatTable, DeviceFormatsAndRowBytes)
{
    const struct
    {
        TextureFormat format;
        GraphicsFormat linear;
        GraphicsFormat srgb;
    } cases[] = {
        {kTexFormatRGBA32, kFormatR8G8B8A8_UNorm, kFormatR8G8B8A8_sRGB},
        {kTexFormatAlpha8, kFormatAlpha8_UNorm, kFormatAlpha8_UNorm}, // no sRGB entry: the plain one
        {kTexFormatETC_RGB, kFormatRGB_Compressed_ETC_UNorm, kFormatRGB_Compressed_ETC2_sRGB},
        {kTexFormatR8, kFormatR8_UNorm, kFormatR8_UNorm},
        {kTexFormatETCStyle_RGBA8, kFormatRGBA_Compressed_ETC2_UNorm, kFormatRGBA_Compressed_ETC2_UNorm},
        {kTexFormatDXT5Crunched, kFormatRGBA_Compressed_DXT5_UNorm, kFormatRGBA_Compressed_DXT5_sRGB},
        {static_cast<TextureFormat>(38), kFormatNone, kFormatNone},
        {static_cast<TextureFormat>(66), kFormatNone, kFormatNone},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.linear, GetGfxFormatForTextureFormat(c.format, 0)) << c.format;
        EXPECT_EQ(c.srgb, GetGfxFormatForTextureFormat(c.format, 1)) << c.format;
    }
    // The two tables agree: a texture format's device format names it back, except for the formats kept
    // in another format's layout (crunched, the RGBA ASTC twins, the ETC-style formats).
    for (int f = 1; f < kTextureFormatCount; ++f)
    {
        const GraphicsFormat device = GetGfxFormatForTextureFormat(static_cast<TextureFormat>(f), 0);
        const bool keptElsewhere = f == 28 || f == 29 || (f >= 54 && f <= 61) || f == 64 || f == 65;
        if (device != kFormatNone && !keptElsewhere)
        {
            EXPECT_EQ(f, GetGfxFormatTextureFormat(device)) << "texture format " << f;
        }
    }
    EXPECT_EQ(10u, GetRowBytesFromWidthAndFormat(10, kTexFormatInternalLuminance8));
    EXPECT_EQ(20u, GetRowBytesFromWidthAndFormat(10, kTexFormatInternalColor16));
    EXPECT_EQ(0u, GetRowBytesFromWidthAndFormat(10, static_cast<TextureFormat>(37)));
    EXPECT_EQ(0u, GetRowBytesFromWidthAndFormat(16, kTexFormatDXT1));
    EXPECT_EQ(120u, GetRowBytesFromWidthAndFormat(10, kTexFormatRGBFloat));
    EXPECT_EQ(0u, GetRowBytesFromWidthAndFormat(-4, kTexFormatRGBA32));
}
} // namespace
