// Reading the render target into textures (on the recording device, whose read-back answers each pixel's
// own coordinates) and textures encoded as PNG, checked by Python's struct and zlib and decoded by Pillow.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/Texture/TextureData.h"
#include "Runtime/Graphics/Texture/TextureScreenRead.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class TextureScreenReadTest : public TextureTest
{
  protected:
    std::vector<ColorRGBA32> Level(Texture2D* texture, int mip, int count)
    {
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(count));
        EXPECT_TRUE(texture->GetPixels32(mip, pixels.data(), count));
        return pixels;
    }
};

TEST_F(TextureScreenReadTest, ReadsTheRectangleAtTheDestinationAndLeavesTheRest)
{
    Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, false);
    const std::vector<ColorRGBA32> before = Level(texture, 0, 64);
    LogCapture log;
    ASSERT_TRUE(ReadScreenPixels(*texture, 20, 30, 4, 2, 1, 5, false));
    EXPECT_EQ(0u, log.Size());
    const std::vector<ColorRGBA32> after = Level(texture, 0, 64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const ColorRGBA32& pixel = after[y * 8 + x];
            if (x >= 1 && x < 5 && y >= 5 && y < 7)
            {
                EXPECT_EQ(20 + x - 1, pixel.r) << x << "," << y;
                EXPECT_EQ(30 + y - 5, pixel.g) << x << "," << y;
                EXPECT_EQ(255, pixel.a);
            }
            else
            {
                EXPECT_EQ(before[y * 8 + x].r, pixel.r) << x << "," << y;
                EXPECT_EQ(before[y * 8 + x].a, pixel.a) << x << "," << y;
            }
        }
    ASSERT_EQ(1u, LinesOf("ReadbackImage").size());
    EXPECT_NE(std::string::npos, LinesOf("ReadbackImage")[0].find("rect=(20,30,4,2)"))
        << LinesOf("ReadbackImage")[0];
}

TEST_F(TextureScreenReadTest, AnRgbTextureDropsAlphaAndMipmapsAreRebuiltOnRequest)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGB24, true);
    const std::vector<ColorRGBA32> smallBefore = Level(texture, 1, 4);
    ASSERT_TRUE(ReadScreenPixels(*texture, 0, 0, 4, 4, 0, 0, false));
    EXPECT_EQ(smallBefore[0].r, Level(texture, 1, 4)[0].r) << "no rebuild without the request";
    ASSERT_TRUE(ReadScreenPixels(*texture, 0, 0, 4, 4, 0, 0, true));
    // Level 1's first pixel is the box average of the 2x2 block of read values (red = x, green = y).
    const ColorRGBA32 small = Level(texture, 1, 4)[0];
    EXPECT_NEAR(0.5, small.r, 1.0);
    EXPECT_NEAR(0.5, small.g, 1.0);
    EXPECT_EQ(255, small.a);
    const ColorRGBA32 last = Level(texture, 1, 4)[3];
    EXPECT_NEAR(2.5, last.r, 1.0);
    EXPECT_NEAR(2.5, last.g, 1.0);
}

TEST_F(TextureScreenReadTest, RefusalsAndCutRectanglesAreReported)
{
    struct Case
    {
        const char* name;
        int format;
        bool readable;
        int x, y, width, height, destinationX, destinationY;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"inside", kTexFormatRGBA32, true, 0, 0, 8, 8, 0, 0, true, nullptr},
        {"cut at the texture's corner", kTexFormatARGB32, true, 0, 0, 6, 6, 4, 4, true, "reaches outside"},
        {"empty", kTexFormatRGBA32, true, 0, 0, 0, 4, 0, 0, false, "ReadPixels: cannot read"},
        {"negative source", kTexFormatRGBA32, true, -1, 0, 2, 2, 0, 0, false, "ReadPixels: cannot read"},
        {"destination outside", kTexFormatRGBA32, true, 0, 0, 2, 2, 8, 0, false, "ReadPixels: cannot read"},
        {"compressed", kTexFormatDXT1, true, 0, 0, 4, 4, 0, 0, false, "cannot hold pixels read"},
        {"16-bit colour", kTexFormatRGB565, true, 0, 0, 4, 4, 0, 0, false, "cannot hold pixels read"},
        {"not readable", kTexFormatRGBA32, false, 0, 0, 4, 4, 0, 0, false, "is not readable"},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(8, 8, c.format, false);
        if (!c.readable)
        {
            texture->SetIsReadable(false);
            texture->ReleaseTextureData();
        }
        LogCapture log;
        EXPECT_EQ(c.ok, ReadScreenPixels(*texture, c.x, c.y, c.width, c.height, c.destinationX,
                                         c.destinationY, false))
            << c.name;
        if (c.message == nullptr)
            EXPECT_EQ(0u, log.Size()) << c.name;
        else
            EXPECT_EQ(1, log.Count(c.message)) << c.name;
    }
    // The cut read wrote the 4x4 corner only.
    Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, false);
    LogCapture log;
    ASSERT_TRUE(ReadScreenPixels(*texture, 10, 10, 6, 6, 4, 4, false));
    EXPECT_EQ(1, log.Count("reading (10, 10, 4, 4)"));
    EXPECT_EQ(13, Level(texture, 0, 64)[7 * 8 + 7].r);
}

// The PNG's pixels against what each format's stored bytes hold, as Pillow decodes them.
TEST_F(TextureScreenReadTest, EncodedPngsDecodeToTheTexturesPixelsTopDown)
{
    struct Case
    {
        int format;
        const char* mode;
        int channels;
        // The stored pixel's bytes as RGBA (ARGB32 keeps alpha first, Alpha8 is white with alpha).
        std::vector<int> (*rgba)(const uint8_t* pixel);
        int pixelBytes;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, "RGBA", 4,
         [](const uint8_t* p) {
             return std::vector<int>{p[0], p[1], p[2], p[3]};
         },
         4},
        {kTexFormatARGB32, "RGBA", 4,
         [](const uint8_t* p) {
             return std::vector<int>{p[1], p[2], p[3], p[0]};
         },
         4},
        {kTexFormatRGB24, "RGB", 3,
         [](const uint8_t* p) {
             return std::vector<int>{p[0], p[1], p[2]};
         },
         3},
        {kTexFormatAlpha8, "RGBA", 4,
         [](const uint8_t* p) {
             return std::vector<int>{255, 255, 255, p[0]};
         },
         1},
    };
    constexpr int kWidth = 5, kHeight = 3;
    for (const Case& c : cases)
    {
        Texture2D* texture = MakeTexture(kWidth, kHeight, c.format, false);
        const uint8_t* stored = texture->GetTextureData()->GetData();
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodeToPNG(*texture, png)) << c.format;
        const auto [header, pixels] = DecodePngWithPillow(m_Folder, png);
        EXPECT_EQ(std::string(c.mode) + " 5 3", header) << c.format;
        ASSERT_EQ(size_t(kWidth * kHeight * c.channels), pixels.size()) << c.format;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                // The PNG's first row is the texture's top row.
                const int textureRow = kHeight - 1 - row;
                const std::vector<int> want = c.rgba(stored + (textureRow * kWidth + x) * c.pixelBytes);
                for (int channel = 0; channel < c.channels; ++channel)
                    EXPECT_EQ(want[channel], pixels[(row * kWidth + x) * c.channels + channel])
                        << c.format << " at " << x << "," << row << " channel " << channel;
            }
    }
}

TEST_F(TextureScreenReadTest, ATextureWithoutPixelsEncodesNothing)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    texture->SetIsReadable(false);
    texture->ReleaseTextureData();
    std::vector<uint8_t> png{1, 2, 3};
    LogCapture log;
    EXPECT_FALSE(EncodeToPNG(*texture, png));
    EXPECT_TRUE(png.empty());
    EXPECT_EQ(1, log.Count("is not readable"));
}
} // namespace
