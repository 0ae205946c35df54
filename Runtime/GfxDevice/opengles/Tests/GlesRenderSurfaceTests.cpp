#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr uint32_t kSurfaceFormatRGBA8 = 8;
constexpr TextureID kSurfaceTexture = 956910;

struct Counts
{
    int red = 0, blue = 0, mixed = 0, mixedOffDiagonal = 0;
};

class GlesRenderSurfaceTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20)
            GTEST_SKIP() << "multisample render targets need OpenGL ES 3";
    }

    // The triangle frame into the surface (or the back buffer for null).
    void DrawInto(RenderSurfaceBase* color)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color != nullptr ? color : device.GetBackBufferColorSurface();
        device.SetRenderTargets(setup);
        GlslProgramGLES program(device.GetApi());
        ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
        DrawTriangle(device, &program);
    }

    Counts ReadCounts(RenderSurfaceBase* color)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        device.SetRenderTargets(setup);
        const std::vector<uint8_t> pixels = ReadBackBuffer(device);
        Counts counts;
        for (int y = 0; y < kGlesTestSize; ++y)
            for (int x = 0; x < kGlesTestSize; ++x)
            {
                const uint8_t* p = &pixels[(y * kGlesTestSize + x) * 4];
                if (p[0] == 255 && p[2] == 0)
                    ++counts.red;
                else if (p[0] == 0 && p[2] == 255)
                    ++counts.blue;
                else
                {
                    ++counts.mixed;
                    counts.mixedOffDiagonal += x + y != kGlesTestSize - 1;
                }
            }
        return counts;
    }
};

TEST_F(GlesRenderSurfaceTest, SingleSampleSurfaceRendersAndSamplesThroughItsTextureId)
{
    RenderSurfaceBase* color = device.CreateRenderColorSurface(kSurfaceTexture, kGlesTestSize, kGlesTestSize,
                                                               1, 1, 2, kSurfaceFormatRGBA8, 0);
    ASSERT_EQ(0u, color->flags & kSurfaceCreationFailed);
    ASSERT_NE(nullptr, device.GetTextureRecord(kSurfaceTexture));
    DrawInto(color);
    const Counts counts = ReadCounts(color);
    EXPECT_EQ(2016, counts.red);
    EXPECT_EQ(2080, counts.blue);
    EXPECT_EQ(0, counts.mixed);
    device.SetRenderTargets(GfxRenderTargetSetup{});
    device.DestroyRenderSurface(color);
    EXPECT_EQ(nullptr, device.GetTextureRecord(kSurfaceTexture));
}

// Four samples: the pixels whose centres lie on the hypotenuse get two of their four samples, so they
// resolve to an even mix, and only they do.
TEST_F(GlesRenderSurfaceTest, MultisampleSurfaceResolvesTheHypotenuseOnly)
{
    RenderSurfaceBase* msaa =
        device.CreateRenderColorSurface(0, kGlesTestSize, kGlesTestSize, 4, 1, 2, kSurfaceFormatRGBA8, 0);
    RenderSurfaceBase* resolved =
        device.CreateRenderColorSurface(0, kGlesTestSize, kGlesTestSize, 1, 1, 2, kSurfaceFormatRGBA8, 0);
    ASSERT_EQ(0u, msaa->flags & kSurfaceCreationFailed);
    DrawInto(msaa);
    device.ResolveColorSurface(msaa, resolved);
    const Counts counts = ReadCounts(resolved);
    EXPECT_EQ(2016, counts.red);
    EXPECT_EQ(2016, counts.blue);
    EXPECT_EQ(64, counts.mixed);
    EXPECT_EQ(0, counts.mixedOffDiagonal);
    const size_t framebuffers = device.GetFramebufferCount();
    device.SetRenderTargets(GfxRenderTargetSetup{});
    device.DestroyRenderSurface(msaa);
    device.DestroyRenderSurface(resolved);
    EXPECT_LT(device.GetFramebufferCount(), framebuffers);
}

TEST_F(GlesRenderSurfaceTest, GrabCopiesTheBoundTargetIntoASurface)
{
    RenderSurfaceBase* grab =
        device.CreateRenderColorSurface(0, kGlesTestSize, kGlesTestSize, 1, 1, 2, kSurfaceFormatRGBA8, 0);
    DrawInto(nullptr);
    device.GrabIntoRenderTexture(grab, nullptr, 0, 0, kGlesTestSize, kGlesTestSize);
    const Counts whole = ReadCounts(grab);
    EXPECT_EQ(2016, whole.red);
    EXPECT_EQ(2080, whole.blue);
    // The top-right quarter (all blue) grabbed to the surface's origin covers the lower-left quarter, which
    // was all red (x + y <= 62 there), and leaves the rest of the earlier grab.
    DrawInto(nullptr);
    device.GrabIntoRenderTexture(grab, nullptr, 32, 32, 32, 32);
    const Counts quarter = ReadCounts(grab);
    EXPECT_EQ(2016 - 1024, quarter.red);
    EXPECT_EQ(2080 + 1024, quarter.blue);
    device.SetRenderTargets(GfxRenderTargetSetup{});
    device.DestroyRenderSurface(grab);
}

TEST_F(GlesRenderSurfaceTest, DiscardsAndDontCareStoresInvalidateTheirAttachments)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        GTEST_SKIP() << "no framebuffer invalidation";
    RenderSurfaceBase* color =
        device.CreateRenderColorSurface(0, kGlesTestSize, kGlesTestSize, 1, 1, 2, kSurfaceFormatRGBA8, 0);
    const uint32_t before = device.GetInvalidateCallCount();
    device.DiscardContents(device.GetBackBufferDepthSurface());
    device.DiscardContents(color);
    device.DiscardContents(nullptr);
    EXPECT_EQ(before + 2, device.GetInvalidateCallCount());

    GfxRenderTargetSetup keep;
    keep.color[0] = color;
    GfxRenderTargetSetup dontCare = keep;
    dontCare.colorStore[0] = kGfxStoreDontCare;
    GfxRenderTargetSetup backBuffer;
    backBuffer.color[0] = device.GetBackBufferColorSurface();
    const GfxRenderTargetSetup* const order[] = {&keep, &backBuffer, &dontCare, &backBuffer};
    for (const GfxRenderTargetSetup* setup : order)
        device.SetRenderTargets(*setup);
    // Only leaving the don't-care set-up discarded anything.
    EXPECT_EQ(before + 3, device.GetInvalidateCallCount());
    // Discarding keeps the surface usable.
    DrawInto(color);
    EXPECT_EQ(2016, ReadCounts(color).red);
    device.SetRenderTargets(backBuffer);
    device.DestroyRenderSurface(color);
}

TEST_F(GlesRenderSurfaceTest, UnsupportedSurfacesFailCreation)
{
    const int tooMany = GetGraphicsCaps().gles.maxAASamples * 2;
    RenderSurfaceBase* samples =
        device.CreateRenderColorSurface(0, 16, 16, tooMany, 1, 2, kSurfaceFormatRGBA8, 0);
    RenderSurfaceBase* format = device.CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
    RenderSurfaceBase* size = device.CreateRenderColorSurface(0, 0, 16, 1, 1, 2, kSurfaceFormatRGBA8, 0);
    for (RenderSurfaceBase* surface : {samples, format, size})
    {
        EXPECT_NE(0u, surface->flags & kSurfaceCreationFailed);
        device.DestroyRenderSurface(surface);
    }
}
} // namespace
