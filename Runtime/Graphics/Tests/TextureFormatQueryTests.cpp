// Texture-format sizes, mip counts and chain sums, the class predicates, and the block-row operations that
// uploads and texture arrays use.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/FormatDesc.h"

namespace
{
TextureFormat Tex(int value)
{
    return static_cast<TextureFormat>(value);
}

TEST(TextureFormatSizes, LevelSizes)
{
    const struct
    {
        int width, height, format;
        int64_t bytes;
    } cases[] = {
        {-1, 4, 4, 0},   {4, 0, 4, 0},        {3, 5, 4, 60},     {1, 1, 30, 32}, // PVRTC 2 bpp: 16x8
        {1, 1, 32, 32},  {17, 9, 31, 39},     {5, 5, 34, 13},    {5, 5, 10, 32},
        {5, 5, 12, 64},  {100, 50, 49, 3200}, {64, 64, 53, 576}, {64, 64, 59, 576},
        {4, 4, 48, 16},  {1, 1, 47, 16},      {7, 7, 43, 49},    {16, 16, 28, 0}, // crunched
        {16, 16, 37, 0}, {3, 2, 21, 12},      {10, 1, 1001, 10}, {10, 1, 1002, 20},
        {3, 3, 23, 108}, {2, 2, 63, 4},       {9, 9, 26, 72},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, GetTextureLevelSize(c.width, c.height, Tex(c.format)))
            << c.width << "x" << c.height << " of " << c.format;
}

TEST(TextureFormatSizes, MipCountsAndChains)
{
    const struct
    {
        int w, h, d, levels;
    } counts[] = {{0, 0, 0, 0},     {1, 1, 1, 1},        {3, 1, 1, 2},      {4, 4, 1, 3},
                  {1000, 1, 1, 10}, {1024, 1024, 1, 11}, {65536, 1, 1, 17}, {1, 1, 512, 10}};
    for (const auto& c : counts)
        EXPECT_EQ(c.levels, GetMipLevelCount(c.w, c.h, c.d)) << c.w << "x" << c.h << "x" << c.d;

    EXPECT_EQ(84, GetTextureFullChainSize(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(56, GetTextureFullChainSize(8, 8, kTexFormatDXT1));
    EXPECT_EQ(64 + 16, GetTextureLevelsSize(4, 4, kTexFormatRGBA32, 2));
    EXPECT_EQ(0, GetTextureLevelsSize(0, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(4, GetTextureLevelSizeAt(8, 2, kTexFormatRGBA32, 3)); // 1x1
    EXPECT_EQ(8 * 2 * 4, GetTextureLevelSizeAt(16, 4, kTexFormatRGBA32, 1));
}

TEST(TextureFormatSizes, AlignmentAndMinimumLevel)
{
    const struct
    {
        int format, alignment, minimum;
    } cases[] = {{4, 1, 1},  {10, 4, 4}, {27, 4, 4}, {28, 4, 1}, {29, 4, 1}, {30, 1, 16},
                 {33, 1, 8}, {34, 4, 4}, {36, 4, 4}, {44, 4, 4}, {47, 4, 4}, {48, 1, 1},
                 {59, 1, 1}, {60, 1, 8}, {61, 1, 8}, {64, 4, 4}, {65, 4, 4}, {63, 1, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.alignment, GetTextureFormatSizeAlignment(Tex(c.format))) << c.format;
        EXPECT_EQ(c.minimum, GetTextureFormatMinimumLevelSize(Tex(c.format))) << c.format;
    }
}

TEST(TextureFormatClasses, Predicates)
{
    std::vector<int> alpha, half, floats, hdr;
    for (int f = 0; f < kTextureFormatCount; ++f)
    {
        if (TextureFormatHasAlpha(Tex(f)))
            alpha.push_back(f);
        if (IsHalfTextureFormat(Tex(f)))
            half.push_back(f);
        if (IsFloatTextureFormat(Tex(f)))
            floats.push_back(f);
        if (IsHDRTextureFormat(Tex(f)))
            hdr.push_back(f);
    }
    EXPECT_EQ((std::vector<int>{1,  2,  4,  5,  6,  9,  11, 12, 13, 14, 17, 20, 25, 29,
                                31, 33, 36, 46, 47, 54, 55, 56, 57, 58, 59, 61, 65}),
              alpha);
    EXPECT_EQ((std::vector<int>{15, 16, 17}), half);
    EXPECT_EQ((std::vector<int>{6, 18, 19, 20, 23}), floats);
    EXPECT_EQ((std::vector<int>{6, 15, 16, 17, 18, 19, 20, 22, 23, 24}), hdr);

    EXPECT_TRUE(IsReadableTextureFormat(kTexFormatAlpha8, 16));
    EXPECT_TRUE(IsReadableTextureFormat(kTexFormatAlpha8, 11));
    EXPECT_FALSE(IsReadableTextureFormat(kTexFormatAlpha8, 17));
    EXPECT_TRUE(IsReadableTextureFormat(kTexFormatRGBAHalf, 17));
    EXPECT_FALSE(IsReadableTextureFormat(kTexFormatBGRA32, 8));

    std::vector<int> depth, hdrRT;
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
    {
        if (IsDepthRenderTextureFormat(static_cast<RenderTextureFormat>(f)))
            depth.push_back(f);
        if (IsHDRRenderTextureFormat(static_cast<RenderTextureFormat>(f)))
            hdrRT.push_back(f);
    }
    EXPECT_EQ((std::vector<int>{1, 3}), depth);
    EXPECT_EQ((std::vector<int>{2, 11, 12, 13, 14, 15, 22}), hdrRT);

    EXPECT_EQ(16, GetImageBufferSlack());
    EXPECT_EQ(6u, GetRenderUsageEntry(2).capabilityBit);
    EXPECT_EQ(8u, GetRenderUsageEntry(3).value);
}

TEST(BlockRows, CopyBlockRowsPaddedWidensRowsAndClearsTheRest)
{
    // 8x4 DXT1 source (2 blocks of 8 bytes in one block row) into 16x8 (4 blocks across, 2 block rows).
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> destination(64, 0xEE);
    CopyBlockRowsPadded(kTexFormatDXT1, source.data(), 8, 4, destination.data(), 16, 8, true);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(source[i], destination[i]);
    for (size_t i = 16; i < 64; ++i)
        ASSERT_EQ(0, destination[i]) << i;

    // Without zero fill only the copied bytes change; ASTC 5x5 uses 5-pixel blocks (10x5 = 2 blocks).
    std::vector<uint8_t> astc(32, 7), wide(3 * 16 * 2, 0xEE);
    CopyBlockRowsPadded(kTexFormatASTC_5X5, astc.data(), 10, 5, wide.data(), 15, 10, false);
    EXPECT_EQ(7, wide[31]);
    EXPECT_EQ(0xEE, wide[32]);
    EXPECT_EQ(0xEE, wide[48]);
}

TEST(BlockRows, ExpandDXT1ToDXT5)
{
    // 8x8: four DXT1 blocks, into a destination 12 pixels wide (three 16-byte blocks a row).
    std::vector<uint8_t> source(32);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> destination(2 * 48, 0x11);
    ExpandDXT1BlocksToDXT5(source.data(), 8, 8, destination.data(), 12);
    for (int row = 0; row < 2; ++row)
        for (int block = 0; block < 2; ++block)
        {
            const uint8_t* out = destination.data() + row * 48 + block * 16;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(0xFF, out[i]);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(source[(row * 2 + block) * 8 + i], out[8 + i]);
        }
    EXPECT_EQ(0x11, destination[32]); // the third block of a row is not written
}
} // namespace
