#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class Texture2DPixelsTest : public TextureTest
{
};

TEST_F(Texture2DPixelsTest, MissingPixelsAnswerWhiteAndAreReportedOnce)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    texture->SetName("Lost");
    texture->SetIsReadable(false);
    texture->ReleaseTextureData();
    LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        const ColorRGBAf color = texture->GetPixel(0, 1, 1);
        EXPECT_EQ(1.0f, color.r);
        EXPECT_EQ(1.0f, color.a);
    }
    EXPECT_EQ(1, log.Count("Texture 'Lost' is not readable, the texture memory can not be accessed from scripts."));
    texture->SetPixels(0, 0, 0, 4, 0, nullptr, 0, 0);
    EXPECT_EQ(1u, log.Size()) << "an empty block does nothing, even without pixels";
}

TEST_F(Texture2DPixelsTest, PixelsRoundTripAndBlocksStayInsideTheirLevel)
{
    Texture2D* texture = MakeTexture(8, 4, kTexFormatRGBA32, true);
    texture->SetPixel(0, 2, 1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const ColorRGBAf red = texture->GetPixel(0, 2, 1);
    EXPECT_EQ(1.0f, red.r);
    EXPECT_EQ(0.0f, red.g);

    std::vector<ColorRGBA32> block(8 * 4, ColorRGBA32(10, 20, 30, 40));
    LogCapture log;
    texture->SetPixels32Block(4, 0, 4, 4, 0, block.data()); // x + width equals the level width
    EXPECT_EQ(0u, log.Size());
    texture->SetPixels32Block(5, 0, 4, 4, 0, block.data());
    EXPECT_EQ(1, log.Count("SetPixels32 called with invalid number of pixels in the array"));
    std::vector<ColorRGBA32> level(32);
    ASSERT_TRUE(texture->GetPixels32(0, level.data(), 32));
    EXPECT_EQ(10, level[7].r);
    EXPECT_EQ(40, level[3 * 8 + 4].a);
    texture->SetPixels32(1, block.data(), 7);
    EXPECT_EQ(2, log.Count("SetPixels32 called with invalid number of pixels in the array"));
}

TEST_F(Texture2DPixelsTest, GetPixels32NeedsRoomForTheWholeLevel)
{
    Texture2D* texture = MakeTexture(100, 60, kTexFormatRGBA32, true);
    std::vector<ColorRGBA32> pixels(84);
    LogCapture log;
    EXPECT_FALSE(texture->GetPixels32(3, pixels.data(), 83));
    EXPECT_EQ(1, log.Count("insufficent pixel buffer size (83), must be at least 12 x 7"));
    EXPECT_TRUE(texture->GetPixels32(3, pixels.data(), 84));

    // A 2x2 level of a 4x4-block format is read as one whole block of 16 pixels.
    Texture2D* etc = MakeTexture(4, 4, kTexFormatETC2_RGBA, true);
    std::vector<ColorRGBA32> block(16, ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(etc->GetPixels32(1, block.data(), 15));
    EXPECT_TRUE(etc->GetPixels32(1, block.data(), 16));
    // Formats no decoder reads answer false.
    Texture2D* atc = MakeTexture(4, 4, kTexFormatATC_RGBA, false);
    EXPECT_FALSE(atc->GetPixels32(0, block.data(), 16));
}

TEST_F(Texture2DPixelsTest, ApplyResizeAndRawBytes)
{
    Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, false);
    std::vector<uint8_t> raw(8 * 8 * 4, 0x5A);
    EXPECT_FALSE(texture->LoadRawTextureData(raw.data(), raw.size() - 1));
    ASSERT_TRUE(texture->LoadRawTextureData(raw.data(), raw.size()));
    EXPECT_EQ(0x5A, texture->GetTextureData()->GetData()[255]);
    LogCapture log;
    EXPECT_FALSE(texture->Resize(16, 16, kTexFormatDXT5, false));
    EXPECT_EQ(1, log.Count("Can't resize to a compressed texture format"));
    ASSERT_TRUE(texture->Resize(64, 64, kTexFormatRGBA32, true));
    EXPECT_EQ(7, texture->CountMipmaps());
    texture->Apply(true, true);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(nullptr, texture->GetTextureData()) << "no longer readable: the CPU copy went with the upload";
    EXPECT_FALSE(texture->CanReload());
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatRGBA32, false));
    EXPECT_EQ(1, log.Count("Texture is not readable."));
}
} // namespace
