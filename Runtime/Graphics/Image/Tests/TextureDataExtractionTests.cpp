// Images out of a texture's pixel store: level choice, conversion and edge repetition, decoding of
// compressed and crunched stores, block copies between stores, and stores too short for their levels.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Kits/Crunch/CrunchKit.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/TextureDataExtraction.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
TextureDataView Store(std::vector<uint8_t>& bytes, int w, int h, TextureFormat format, int mips, int images)
{
    TextureDataView v;
    v.width = w, v.height = h, v.format = format, v.mipCount = mips, v.imageCount = images;
    v.bytesPerImage = GetTextureLevelsSize(w, h, format, mips);
    bytes.resize(size_t(v.bytesPerImage) * images);
    v.data = bytes.data();
    v.dataSize = bytes.size();
    return v;
}

TEST(TextureDataExtraction, LevelChoiceConversionAndEdges)
{
    EXPECT_EQ(2, TextureLevelDistance(16, 8, 4, 4));
    EXPECT_EQ(0, TextureLevelDistance(4, 4, 16, 16));

    // 4x4 RGBA32 with two levels and two images: image 1, level 1 is a 2x2 of (9, 8, 7, 6).
    std::vector<uint8_t> bytes;
    TextureDataView store = Store(bytes, 4, 4, kTexFormatRGBA32, 2, 2);
    for (int p = 0; p < 4; ++p)
        std::memcpy(bytes.data() + store.bytesPerImage + 64 + 4 * p, "\x09\x08\x07\x06", 4);
    uint8_t out[3 * 3 * 3];
    std::memset(out, 0xEE, sizeof(out));
    ASSERT_TRUE(ExtractTextureDataImage(store, ImageReference(3, 3, 9, kTexFormatRGB24, out), 0, true, 1));
    // The 2x2 level (picked for a 3x3 destination) is converted and its last column and row repeated.
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(9, out[3 * i]) << i;
        EXPECT_EQ(7, out[3 * i + 2]) << i;
    }
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(ExtractTextureDataImage(store, ImageReference(3, 3, 9, kTexFormatRGB24, out), 0, true, 2));
    TextureDataView shortStore = store;
    shortStore.dataSize = 100;
    EXPECT_FALSE(
        ExtractTextureDataImage(shortStore, ImageReference(3, 3, 9, kTexFormatRGB24, out), 0, true, 1));
    EXPECT_TRUE(capture.Has("Texture data is smaller than its level", kLogModeError));
}

TEST(TextureDataExtraction, CompressedAndCrunchedStores)
{
    // One grey ETC block (individual mode, bases 8 x 17, modifier +2) for a 4x4 level.
    std::vector<uint8_t> bytes;
    TextureDataView store = Store(bytes, 4, 4, kTexFormatETC_RGB, 1, 1);
    const uint8_t block[8] = {0x88, 0x88, 0x88, 0, 0, 0, 0, 0};
    std::memcpy(bytes.data(), block, 8);
    uint8_t rgba[2 * 2 * 4] = {};
    ASSERT_TRUE(ExtractTextureDataImage(store, ImageReference(2, 2, 8, kTexFormatRGBA32, rgba), 2, false, 0));
    EXPECT_EQ(138, rgba[0]);
    EXPECT_EQ(255, rgba[3]);

    // The same block crunched: decoded through the kit first.
    const uint8_t* levels[1] = {block};
    const crunch::EncodeInput input{4, 4, 1, 1, crunch::kFormatETC1, 1, levels};
    std::vector<uint8_t> container(crunch::GetEncodeBound(input));
    container.resize(crunch::EncodeContainer(input, container.data(), container.size()));
    TextureDataView crunched;
    crunched.width = crunched.height = 4;
    crunched.format = kTexFormatETC_RGBCrunched;
    crunched.mipCount = crunched.imageCount = 1;
    crunched.data = container.data();
    crunched.dataSize = container.size();
    std::memset(rgba, 0, sizeof(rgba));
    ASSERT_TRUE(
        ExtractTextureDataImage(crunched, ImageReference(2, 2, 8, kTexFormatRGBA32, rgba), 2, false, 0));
    EXPECT_EQ(138, rgba[4]);
    LogCapture capture(LogCapture::kCaptureConsole);
    container[0] = 'X';
    EXPECT_FALSE(
        ExtractTextureDataImage(crunched, ImageReference(2, 2, 8, kTexFormatRGBA32, rgba), 2, false, 0));
    EXPECT_TRUE(capture.Has("Decrunching failed.", kLogModeError));
}

TEST(TextureDataExtraction, BlockCopiesBetweenStores)
{
    // 8x8 DXT1 source (2 levels) into level 0 of a 12x8 DXT1 target: rows padded, the rest cleared.
    std::vector<uint8_t> sourceBytes, targetBytes;
    TextureDataView source = Store(sourceBytes, 8, 8, kTexFormatDXT1, 2, 1);
    for (size_t i = 0; i < sourceBytes.size(); ++i)
        sourceBytes[i] = uint8_t(i + 1);
    TextureDataView target = Store(targetBytes, 12, 8, kTexFormatDXT1, 1, 1);
    std::memset(targetBytes.data(), 0xEE, targetBytes.size());
    ASSERT_TRUE(FillTextureDataLevel(source, target, 0, 0, true, false));
    EXPECT_EQ(0, std::memcmp(targetBytes.data(), sourceBytes.data(), 16));
    EXPECT_EQ(0, targetBytes[16]); // third block of the first row cleared
    EXPECT_EQ(sourceBytes[16], targetBytes[24]);
    // A source level larger than the destination is refused rather than overrunning its rows.
    std::vector<uint8_t> small(8);
    TextureDataView oneLevel = source;
    oneLevel.mipCount = 1;
    EXPECT_FALSE(CopyTextureDataBlocks(oneLevel, small.data(), 4, 4, 0));
    EXPECT_TRUE(CopyTextureDataBlocks(source, small.data(), 4, 4, 0)); // level 1 is 4x4
    EXPECT_EQ(sourceBytes[32], small[0]);
}
} // namespace
