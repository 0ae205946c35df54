#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr TextureID kBlitSource = 964301;
constexpr TextureID kBlitGrey = 964302;
using Rgba = std::array<uint8_t, 4>;

// Texels bottom row first: red, green / blue, white with half alpha.
constexpr uint8_t kQuadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

class GlesTextureBlitterTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();

    void SetUp() override
    {
        device.UploadTexture2D(kBlitSource, 2, kQuadrants, sizeof(kQuadrants), 2, 2, 8, 1, 0, 0);
        GlesSamplingState point;
        point.filter = 0;
        point.wrapU = point.wrapV = 1;
        ASSERT_TRUE(device.SetTextureSampling(kBlitSource, point));
        device.SetViewport(GfxRect{0, 0, kGlesTestSize, kGlesTestSize});
    }
    void TearDown() override
    {
        device.DeleteTexture(kBlitSource);
        device.DeleteTexture(kBlitGrey);
    }
    int Count(const Rgba& c) { return CountGlesPixels(ReadBackBuffer(device), c); }
};

TEST_F(GlesTextureBlitterTest, BlitCoversTheViewportWithTheTextureOpaqueOrWithItsAlpha)
{
    struct Case
    {
        int opacity;
        uint8_t whiteAlpha;
    };
    for (const Case& c : {Case{0, 255}, Case{1, 128}})
    {
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        ASSERT_TRUE(device.BlitTexture(kBlitSource, c.opacity, false)) << c.opacity;
        EXPECT_EQ(1024, Count({255, 0, 0, 255})) << c.opacity;
        EXPECT_EQ(1024, Count({0, 255, 0, 255})) << c.opacity;
        EXPECT_EQ(1024, Count({0, 0, 255, 255})) << c.opacity;
        EXPECT_EQ(1024, Count({255, 255, 255, c.whiteAlpha})) << c.opacity;
    }
    // Unknown textures draw nothing.
    EXPECT_FALSE(device.BlitTexture(964399, 0, false));
}

TEST_F(GlesTextureBlitterTest, SrgbBlitEncodesLinearColour)
{
    const uint8_t grey[4] = {128, 64, 8, 255};
    device.UploadTexture2D(kBlitGrey, 2, grey, sizeof(grey), 1, 1, 8, 1, 0, 0);
    ASSERT_TRUE(device.BlitTexture(kBlitGrey, 0, true));
    const std::vector<uint8_t> pixels = ReadBackBuffer(device);
    // The sRGB encoding of each channel, computed here in double precision.
    for (int channel = 0; channel < 3; ++channel)
    {
        const double linear = grey[channel] / 255.0;
        const double encoded = linear < 0.00313 ? linear * 12.92 : std::pow(linear, 0.41666) * 1.055 - 0.055;
        EXPECT_NEAR(encoded * 255.0, pixels[static_cast<size_t>(channel)], 1.5) << channel;
    }
    EXPECT_EQ(255, pixels[3]);
}

TEST_F(GlesTextureBlitterTest, RectBlitCopiesOneTexelIntoTheRectangleAndRestoresViewportAndScissor)
{
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    const GfxRect scissor{1, 2, 30, 40};
    device.SetScissorRect(scissor);
    const GfxRect viewport = device.GetViewport();
    ASSERT_TRUE(
        device.BlitTextureRect(kBlitSource, 0, false, 2, 2, GfxRect{1, 1, 1, 1}, GfxRect{8, 8, 16, 16}));
    const std::vector<uint8_t> pixels = ReadBackBuffer(device);
    EXPECT_EQ(256, CountGlesPixels(pixels, {255, 255, 255, 255}));
    EXPECT_EQ(4096 - 256, CountGlesPixels(pixels, {0, 0, 0, 255}));
    const uint8_t* inside = &pixels[(10 * kGlesTestSize + 10) * 4];
    EXPECT_EQ(255, inside[0]);
    const GfxRect after = device.GetViewport();
    EXPECT_EQ(viewport.x, after.x);
    EXPECT_EQ(viewport.width, after.width);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(scissor.width, device.GetScissorRect().width);
    EXPECT_EQ(scissor.y, device.GetScissorRect().y);
    device.DisableScissor();
}

TEST(GlesTextureBlitterSource, VersionLinesFollowTheLevel)
{
    EXPECT_EQ('\n', GlesTextureBlitter::VertexSource(kGLLevelES20)[0]);
    EXPECT_EQ(0u, GlesTextureBlitter::FragmentSource(kGLLevelES30, 1, true).rfind("#version 300 es\n", 0));
    EXPECT_EQ(0u, GlesTextureBlitter::VertexSource(kGLLevelGL45).rfind("#version 150\n", 0));
    EXPECT_NE(
        std::string::npos,
        GlesTextureBlitter::FragmentSource(kGLLevelES20, 0, false).find("FRAG_COLOR = vec4(c.rgb, 1.0);"));
    EXPECT_NE(std::string::npos,
              GlesTextureBlitter::FragmentSource(kGLLevelES31, 1, true).find("LinearToSRGB(c.rgb), c.a)"));
}
} // namespace
