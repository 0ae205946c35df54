#include <gtest/gtest.h>
#include "Runtime/Graphics/Texture/TextureSizes.h"

namespace
{
struct LevelRow
{
    int width, height, format;
    int64_t bytes;
};

TEST(TextureSizes, LevelSizesFollowEachFormatFamily)
{
    const LevelRow rows[] = {
        {4, 4, kTexFormatRGBA32, 64},
        {3, 5, kTexFormatRGB24, 45},
        {7, 3, kTexFormatRGB565, 42},
        {5, 5, kTexFormatDXT1, 32},          // 2x2 blocks of 8 bytes
        {1, 1, kTexFormatDXT5, 16},          // at least one block
        {8, 8, kTexFormatBC7, 64},
        {1, 1, kTexFormatPVRTC_RGB_2BPP, 32}, // 16x8 minimum
        {1, 1, kTexFormatPVRTC_RGBA_4BPP, 32},
        {5, 5, kTexFormatETC_RGB, 13},       // bits per pixel, not whole blocks
        {1, 1, kTexFormatETC2_RGBA, 16},
        {13, 13, kTexFormatASTC_6X6, 144},   // 3x3 blocks
        {12, 12, kTexFormatASTC_RGBA_12X12, 16},
        {4, 2, kTexFormatYUV422, 16},
        {2, 2, kTexFormatRGBAFloat, 64},
        {0, 4, kTexFormatRGBA32, 0},
        {-1, 4, kTexFormatRGBA32, 0},
        {4, 4, 38, 0}, // unused value
    };
    for (const LevelRow& row : rows)
        EXPECT_EQ(row.bytes, TextureSizes::LevelSize(row.width, row.height, row.format))
            << row.width << "x" << row.height << " format " << row.format;
}

TEST(TextureSizes, ChainsAndCounts)
{
    EXPECT_EQ(84, TextureSizes::LevelsSize(4, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(56, TextureSizes::LevelsSize(8, 8, kTexFormatDXT1, 4));
    EXPECT_EQ(0, TextureSizes::LevelsSize(0, 8, kTexFormatDXT1, 4));
    const int counts[][4] = {{1, 1, 1, 1}, {4, 4, 1, 3}, {1000, 1, 1, 10}, {1024, 1024, 1, 11}, {65536, 1, 1, 17},
                             {0, 0, 0, 0}, {2, 2, 8, 4}};
    for (const auto& row : counts)
        EXPECT_EQ(row[3], TextureSizes::MipLevelCount(row[0], row[1], row[2]));
}

TEST(TextureSizes, FormatClasses)
{
    for (int format : {0, 37, 38, 39, 40, 66, -1})
        EXPECT_FALSE(TextureSizes::IsValidFormat(format)) << format;
    for (TextureFormat format : {kTexFormatDXT1, kTexFormatBC6H, kTexFormatPVRTC_RGB_2BPP, kTexFormatEAC_R, kTexFormatASTC_4X4,
                       kTexFormatETCStyle_RGBA8, kTexFormatETC2_RGBACrunched})
        EXPECT_TRUE(TextureSizes::IsCompressed(format)) << format;
    for (int format : {int(kTexFormatRGBA32), int(kTexFormatRHalf), int(kTexFormatRG16), int(kTexFormatR8), 38})
        EXPECT_FALSE(TextureSizes::IsCompressed(format)) << format;
    EXPECT_EQ(4, TextureSizes::SizeAlignment(kTexFormatDXT5));
    EXPECT_EQ(1, TextureSizes::SizeAlignment(kTexFormatASTC_8X8));
    EXPECT_EQ(1, TextureSizes::SizeAlignment(kTexFormatPVRTC_RGB_4BPP));
}
} // namespace
