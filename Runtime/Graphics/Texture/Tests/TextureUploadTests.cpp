#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Platform/Kits/Crunch/CrunchKit.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Tools/DataWriter/Textures/TextureDataWriter.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureSizes.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
struct SkipRow
{
    int requested, width, height, mips, reduce, maxSize;
    int skipped, topWidth, topHeight;
    bool fits;
};

TEST(SkipMipLevels, MasterLimitAndDeviceMaximum)
{
    const SkipRow rows[] = {
        {2, 256, 256, 9, 0, 16384, 2, 64, 64, true},
        {2, 16, 16, 5, 0, 16384, 1, 8, 8, true},   // 4x4 would fall below 8
        {2, 4, 4, 3, 0, 16384, 0, 4, 4, true},     // every level is small: nothing skipped
        {-3, 256, 256, 9, 0, 16384, 0, 256, 256, true},
        {2, 256, 256, 9, 1, 16384, 1, 128, 128, true}, // reduce: one level fewer
        {5, 256, 256, 3, 0, 16384, 2, 64, 64, true},   // never more than the chain has
        {0, 16384, 16384, 15, 0, 4096, 2, 4096, 4096, true},
        {0, 16384, 16384, 1, 0, 4096, 0, 16384, 16384, false},
    };
    GraphicsCaps saved = GetGraphicsCaps();
    for (const SkipRow& row : rows)
    {
        GetGraphicsCaps().maxTextureSize = row.maxSize;
        uint64_t offset = 0;
        int width = row.width, height = row.height, skipped = -1;
        const bool fits = SkipMipLevels(row.requested, kTexFormatRGBA32, row.mips, offset, width, height, skipped,
                                        row.reduce);
        EXPECT_EQ(row.fits, fits);
        EXPECT_EQ(row.skipped, skipped) << row.width << " request " << row.requested;
        EXPECT_EQ(row.topWidth, width);
        EXPECT_EQ(row.topHeight, height);
        EXPECT_EQ(static_cast<uint64_t>(TextureSizes::LevelsSize(row.width, row.height, kTexFormatRGBA32, skipped)),
                  offset);
    }
    GetGraphicsCaps() = saved;
}

class TextureUploadTest : public TextureTest
{
  protected:
    UploadDescription Describe(const std::vector<uint8_t>& bytes, int width, int height, int mips, int format)
    {
        UploadDescription d;
        d.textureID = 956001;
        d.data = bytes.empty() ? nullptr : bytes.data();
        d.size = bytes.size();
        d.width = width;
        d.height = height;
        d.mipCount = mips;
        d.format = format;
        d.device = &GetGfxDevice();
        return d;
    }
};

TEST_F(TextureUploadTest, MasterLimitUploadsFromTheFirstKeptLevel)
{
    std::vector<uint8_t> bytes(TextureSizes::LevelsSize(256, 256, kTexFormatRGBA32, 9));
    UploadDescription d = Describe(bytes, 256, 256, 9, kTexFormatRGBA32);
    d.mipLimit = 2;
    ASSERT_TRUE(UploadTexture2DFromDescription(d));
    const GfxRecordingTexture* texture = Recording().FindTexture(956001);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(64u, texture->width);
    EXPECT_EQ(7u, texture->mipCount);
    EXPECT_EQ(static_cast<uint32_t>(TextureSizes::LevelsSize(64, 64, kTexFormatRGBA32, 7)), texture->size);
    EXPECT_EQ(static_cast<uint32_t>(GetGfxFormatForTextureFormat(kTexFormatRGBA32, 0)), texture->format);
}

TEST_F(TextureUploadTest, ColourSpaceSelectsTheSRGBDeviceFormat)
{
    std::vector<uint8_t> bytes(64);
    UploadDescription d = Describe(bytes, 4, 4, 1, kTexFormatRGBA32);
    d.colorSpace = 1;
    ASSERT_TRUE(UploadTexture2DFromDescription(d));
    EXPECT_EQ(static_cast<uint32_t>(GetGfxFormatForTextureFormat(kTexFormatRGBA32, 1)),
              Recording().FindTexture(956001)->format);
    EXPECT_NE(GetGfxFormatForTextureFormat(kTexFormatRGBA32, 1), GetGfxFormatForTextureFormat(kTexFormatRGBA32, 0));
}

// Data shorter than the chain it describes, missing data and too large single levels never reach the
// device: the 1x1 substitute does.
TEST_F(TextureUploadTest, UnfitDataUploadsTheSubstituteTexel)
{
    struct Row
    {
        size_t bytes;
        int width, height, mips, maxSize;
        bool result;
        const char* warning;
    } rows[] = {
        {63, 4, 4, 1, 16384, false, "needs 64 bytes but has 63"},
        {64, 4, 4, 2, 16384, false, "needs 80 bytes"},
        {0, 4, 4, 1, 16384, false, "needs 64 bytes but has 0"},
        {64 * 64 * 4, 64, 64, 1, 32, true, nullptr},
    };
    for (const Row& row : rows)
    {
        GetGraphicsCaps().maxTextureSize = row.maxSize;
        LogCapture log;
        std::vector<uint8_t> bytes(row.bytes);
        EXPECT_EQ(row.result, UploadTexture2DFromDescription(Describe(bytes, row.width, row.height, row.mips,
                                                                      kTexFormatRGBA32)));
        const GfxRecordingTexture* texture = Recording().FindTexture(956001);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(1u, texture->width);
        EXPECT_EQ(1u, texture->mipCount);
        EXPECT_EQ(4u, texture->size);
        EXPECT_EQ(static_cast<uint32_t>(GetGfxFormatForTextureFormat(kTexFormatARGB32, 0)), texture->format);
        if (row.warning != nullptr)
        {
            EXPECT_EQ(1, log.Count(row.warning)) << log.Messages();
        }
    }
}

TEST_F(TextureUploadTest, CrunchedDataWithoutBytesUploadsNothingSilently)
{
    LogCapture log;
    std::vector<uint8_t> none;
    EXPECT_FALSE(UploadTexture2DFromDescription(Describe(none, 4, 4, 1, kTexFormatDXT1Crunched)));
    EXPECT_EQ(nullptr, Recording().FindTexture(956001));
    EXPECT_EQ(0u, log.Size());
}
} // namespace

namespace
{
// Formats the device cannot sample are decoded to RGBA32 level by level; formats without a decoder (and
// levels a decoder refuses) upload the substitute with a warning, never undecoded bytes.
TEST_F(TextureUploadTest, UnsupportedCompressedFormatsAreDecodedOrSubstituted)
{
    std::vector<uint8_t> blocks;
    ASSERT_TRUE(MakeTextureLevels(kTexFormatETC2_RGBA, 8, 8, 2, 5, blocks));
    GetGraphicsCaps().supportsTextureFormat[kTexFormatETC2_RGBA] = false;
    ASSERT_TRUE(UploadTexture2DFromDescription(Describe(blocks, 8, 8, 2, kTexFormatETC2_RGBA)));
    std::vector<uint8_t> expected(8 * 8 * 4 + 4 * 4 * 4);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC2_RGBA, kTexFormatRGBA32, 8, 8, blocks.data(), 8, 8, expected.data()));
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC2_RGBA, kTexFormatRGBA32, 4, 4, blocks.data() + 64, 4, 4,
                                       expected.data() + 256));
    const GfxRecordingTexture* uploaded = Recording().FindTexture(956001);
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(static_cast<uint32_t>(GetGfxFormatForTextureFormat(kTexFormatRGBA32, 0)), uploaded->format);
    EXPECT_EQ(2u, uploaded->mipCount);
    EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);

    struct Row
    {
        int format, width, height;
    } rows[] = {
        {kTexFormatATC_RGBA, 8, 8},          // no decoder anywhere
        {kTexFormatPVRTC_RGBA_4BPP, 12, 8}, // non-power-of-two PVRTC is refused
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.format);
        GetGraphicsCaps().supportsTextureFormat[row.format] = false;
        std::vector<uint8_t> data;
        ASSERT_TRUE(MakeTextureLevels(row.format, row.width, row.height, 1, 9, data));
        LogCapture log(LogCapture::kCaptureConsole);
        EXPECT_FALSE(UploadTexture2DFromDescription(Describe(data, row.width, row.height, 1, row.format)));
        EXPECT_EQ(1, log.Count("could not be decoded for this device; a 1x1 substitute is uploaded")) << log.Messages();
        EXPECT_EQ(4u, Recording().FindTexture(956001)->size);
    }
}
} // namespace

namespace
{
// Crunched data goes up as the block format it stands for; data the kit cannot read uploads nothing.
TEST_F(TextureUploadTest, CrunchedDataIsDecodedThroughTheKit)
{
    std::vector<uint8_t> level0, level1;
    ASSERT_TRUE(MakeTextureLevels(kTexFormatDXT1, 8, 8, 1, 3, level0));
    ASSERT_TRUE(MakeTextureLevels(kTexFormatDXT1, 4, 4, 1, 4, level1));
    const uint8_t* levels[2] = {level0.data(), level1.data()};
    crunch::EncodeInput input{8, 8, 2, 1, crunch::kFormatDXT1, 1, levels};
    std::vector<uint8_t> container(crunch::GetEncodeBound(input));
    container.resize(crunch::EncodeContainer(input, container.data(), container.size()));
    ASSERT_FALSE(container.empty());
    ASSERT_TRUE(UploadTexture2DFromDescription(Describe(container, 8, 8, 2, kTexFormatDXT1Crunched)));
    std::vector<uint8_t> expected = level0;
    expected.insert(expected.end(), level1.begin(), level1.end());
    const GfxRecordingTexture* uploaded = Recording().FindTexture(956001);
    ASSERT_NE(nullptr, uploaded);
    EXPECT_EQ(static_cast<uint32_t>(GetGfxFormatForTextureFormat(kTexFormatDXT1, 0)), uploaded->format);
    EXPECT_EQ(GfxHashBytes(expected.data(), expected.size()), uploaded->hash);

    std::vector<uint8_t> garbage(64, 0x33);
    LogCapture log;
    EXPECT_FALSE(UploadTexture2DFromDescription(Describe(garbage, 8, 8, 1, kTexFormatDXT5Crunched)));
    EXPECT_EQ(1, log.Count("Failed getting crunch texture info."));
    EXPECT_EQ(1, log.Count("Failed to decompress Crunch texture data (size 8x8 format 29 mips 1)"));
}
} // namespace
