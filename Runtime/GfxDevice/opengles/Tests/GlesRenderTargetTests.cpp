#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr uint32_t kTargetFormatRGBA8 = 8;
using Rgba = std::array<uint8_t, 4>;

class GlesRenderTargetTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();

    void TearDown() override
    {
        GfxRenderTargetSetup backBuffer;
        backBuffer.color[0] = device.GetBackBufferColorSurface();
        device.SetRenderTargets(backBuffer);
    }
    void Bind(RenderSurfaceBase* surface, int32_t mip = 0, int32_t face = -1, int32_t slice = 0)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = surface;
        setup.mipLevel = mip;
        setup.cubeFace = face;
        setup.depthSlice = slice;
        device.SetRenderTargets(setup);
    }
    void ClearTo(const Rgba& c)
    {
        device.Clear(kGfxClearColor, ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f),
                     1.0f, 0);
    }
    // How many of the bound target's size x size pixels have the colour (read back by GL).
    int CountPixels(int size, const Rgba& c)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4));
        GfxImage image;
        image.data = pixels.data();
        image.width = image.height = size;
        image.rowBytes = size * 4;
        if (!device.ReadbackImage(image, 0, 0, size, size, 0, 0))
            return -1;
        return CountGlesPixels(pixels, c);
    }
};

TEST_F(GlesRenderTargetTest, EachMipLevelIsItsOwnTargetAndMipsCanBeRebuilt)
{
    if (!GetGraphicsCaps().gles.hasRenderToMipLevels)
        GTEST_SKIP() << "no rendering to mip levels";
    RenderSurfaceBase* surface =
        device.CreateRenderColorSurface(0, 64, 64, 1, 1, 2, kTargetFormatRGBA8, kGlesSurfaceMipMaps);
    ASSERT_EQ(0u, surface->flags & kSurfaceCreationFailed);
    EXPECT_EQ(7, static_cast<GlesRenderSurface*>(surface)->levels);
    const Rgba blue{0, 0, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
    const size_t framebuffers = device.GetFramebufferCount();
    Bind(surface, 0);
    ClearTo(blue);
    Bind(surface, 1);
    ClearTo(red);
    // Beyond the chain: the last level (1x1).
    Bind(surface, 99);
    ClearTo(green);
    // Set-ups that differ only in the level have framebuffers of their own.
    EXPECT_EQ(framebuffers + 3, device.GetFramebufferCount());

    Bind(surface, 0);
    EXPECT_EQ(64 * 64, CountPixels(64, blue));
    Bind(surface, 1);
    EXPECT_EQ(32 * 32, CountPixels(32, red));
    Bind(surface, 6);
    EXPECT_EQ(1, CountPixels(1, green));

    // The chain rebuilt from level 0.
    device.GenerateMips(surface);
    for (int level : {1, 3, 6})
    {
        Bind(surface, level);
        EXPECT_EQ((64 >> level) * (64 >> level), CountPixels(64 >> level, blue)) << level;
    }
    Bind(nullptr);
    device.DestroyRenderSurface(surface);
    EXPECT_EQ(framebuffers, device.GetFramebufferCount());
}

TEST_F(GlesRenderTargetTest, CubeFacesAreRenderedOneAtATime)
{
    RenderSurfaceBase* cube = device.CreateRenderColorSurface(0, 16, 16, 1, 1, 4, kTargetFormatRGBA8, 0);
    ASSERT_EQ(0u, cube->flags & kSurfaceCreationFailed);
    auto faceColor = [](int face) { return Rgba{static_cast<uint8_t>(40 * face), 0, 255, 255}; };
    for (int face = 0; face < 6; ++face)
    {
        Bind(cube, 0, face);
        ClearTo(faceColor(face));
    }
    for (int face = 0; face < 6; ++face)
    {
        Bind(cube, 0, face);
        EXPECT_EQ(256, CountPixels(16, faceColor(face))) << face;
    }
    // Faces below 0 are +X, above 5 -Z.
    const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
    Bind(cube, 0, -1);
    ClearTo(white);
    Bind(cube, 0, 9);
    ClearTo(black);
    Bind(cube, 0, 0);
    EXPECT_EQ(256, CountPixels(16, white));
    Bind(cube, 0, 5);
    EXPECT_EQ(256, CountPixels(16, black));
    Bind(nullptr);
    device.DestroyRenderSurface(cube);
}

TEST_F(GlesRenderTargetTest, ArrayAndVolumeLayersAreRenderedOneAtATime)
{
    if (GetGlesTestLevel() == kGLLevelES20)
        GTEST_SKIP() << "array and volume textures need OpenGL ES 3";
    for (int32_t dimension : {5, 3})
    {
        RenderSurfaceBase* layered =
            device.CreateRenderColorSurface(0, 16, 16, 1, 3, dimension, kTargetFormatRGBA8, 0);
        ASSERT_EQ(0u, layered->flags & kSurfaceCreationFailed) << dimension;
        auto layerColor = [](int layer) { return Rgba{0, static_cast<uint8_t>(100 * layer), 0, 255}; };
        for (int layer = 0; layer < 3; ++layer)
        {
            Bind(layered, 0, -1, layer);
            ClearTo(layerColor(layer));
        }
        for (int layer = 0; layer < 3; ++layer)
        {
            Bind(layered, 0, -1, layer);
            EXPECT_EQ(256, CountPixels(16, layerColor(layer))) << dimension << " layer " << layer;
        }
        // A layer beyond the last renders into the last.
        Bind(layered, 0, -1, 7);
        EXPECT_EQ(256, CountPixels(16, layerColor(2))) << dimension;
        Bind(nullptr);
        device.DestroyRenderSurface(layered);
    }
}

TEST_F(GlesRenderTargetTest, SurfacesGLCannotRenderFailCreation)
{
    struct Case
    {
        int32_t width, height, samples, depth, dimension;
        bool es2Only; // fails only on OpenGL ES 2.0
    };
    const Case cases[] = {
        {16, 8, 1, 1, 4, false},  // a cube must be square
        {16, 16, 4, 1, 4, false}, // multisampled cubes
        {16, 16, 4, 3, 5, false}, // multisampled arrays
        {16, 16, 1, 0, 5, false}, // an array without layers
        {16, 16, 1, 1, 6, false}, // cube arrays are not rendered to
        {16, 16, 1, 3, 5, true},  // arrays need OpenGL ES 3
    };
    for (const Case& c : cases)
    {
        RenderSurfaceBase* surface = device.CreateRenderColorSurface(0, c.width, c.height, c.samples, c.depth,
                                                                     c.dimension, kTargetFormatRGBA8, 0);
        const bool fails = !c.es2Only || GetGlesTestLevel() == kGLLevelES20;
        EXPECT_EQ(fails, (surface->flags & kSurfaceCreationFailed) != 0)
            << c.width << "x" << c.height << " samples " << c.samples << " dimension " << c.dimension;
        device.DestroyRenderSurface(surface);
    }
}
} // namespace
