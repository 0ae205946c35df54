#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "Platform/Host/GL/DisplaySurface.h"
#include "Platform/Host/GL/GlesDisplaySurface.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
// Records which operations ran; the system surface exists once made.
class RecordingSurfaceOps : public DisplaySurfaceOps
{
  public:
    std::string calls;
    bool msaa = true;
    bool system = false;
    void CreateSystemSurface(VelmoDisplaySurfaceBase&) override
    {
        calls += "S";
        system = true;
    }
    void DestroySystemSurface(VelmoDisplaySurfaceBase&) override
    {
        calls += "s";
        system = false;
    }
    void CreateTargetSurface(VelmoDisplaySurfaceBase&) override { calls += "T"; }
    void DestroyTargetSurface(VelmoDisplaySurfaceBase&) override { calls += "t"; }
    void CreateDepthBuffer(VelmoDisplaySurfaceBase&) override { calls += "D"; }
    void DestroyDepthBuffer(VelmoDisplaySurfaceBase&) override { calls += "d"; }
    void CreateEngineBuffers(VelmoDisplaySurfaceBase&) override { calls += "E"; }
    void DestroyEngineBuffers(VelmoDisplaySurfaceBase&) override { calls += "e"; }
    void PreparePresent(VelmoDisplaySurfaceBase&) override {}
    void Present(VelmoDisplaySurfaceBase&) override {}
    bool HasSystemSurface(const VelmoDisplaySurfaceBase&) const override { return system; }
    bool IsMultisampleSupported() const override { return msaa; }
};

TEST(DisplaySurfaceRecreation, RebuildsOnlyWhatChangedInOrder)
{
    RecordingSurfaceOps ops;
    VelmoDisplaySurfaceBase record{};
    struct Step
    {
        const char* what;
        RenderingSurfaceParams params;
        double width, height;
        bool dropSystem; // the system surface went away before the step
        const char* calls;
    };
    RenderingSurfaceParams plain;
    RenderingSurfaceParams srgb = plain;
    srgb.srgb = srgb.wideColor = true;
    RenderingSurfaceParams half = plain;
    half.renderWidth = 320;
    half.renderHeight = 240;
    RenderingSurfaceParams noDepth = half;
    noDepth.noDepthStencil = true;
    RenderingSurfaceParams msaa = noDepth;
    msaa.msaaSamples = 4;
    RenderingSurfaceParams cache = msaa;
    cache.useTextureCache = true;
    const Step steps[] = {
        {"first", plain, 640, 480, false, "STDE"},          {"same", plain, 640, 480, false, ""},
        {"colour space only", srgb, 640, 480, false, ""},   {"system gone", plain, 640, 480, true, "SE"},
        {"screen follows", plain, 800, 600, false, "STDE"}, {"render size", half, 800, 600, false, "TDE"},
        {"depth wish", noDepth, 800, 600, false, "D"},      {"samples", msaa, 800, 600, false, "TDE"},
        {"texture cache", cache, 800, 600, false, "TE"},
    };
    for (const Step& step : steps)
    {
        if (step.dropSystem)
            ops.system = false;
        ops.calls.clear();
        const DisplaySurfaceRebuild rebuilt =
            RecreateDisplaySurface(record, step.params, step.width, step.height, ops);
        EXPECT_EQ(step.calls, ops.calls) << step.what;
        EXPECT_EQ(rebuilt.engine, ops.calls.find('E') != std::string::npos) << step.what;
    }
    EXPECT_EQ(320u, record.targetWidth);
    EXPECT_EQ(800u, record.systemWidth);
    EXPECT_EQ(4, record.msaaSamples);
    EXPECT_EQ(1, record.noDepthStencil);
    ops.calls.clear();
    DestroyDisplaySurface(record, ops);
    EXPECT_EQ("stde", ops.calls);
}

TEST(DisplaySurfaceRecreation, SamplesAreZeroWithoutMultisampling)
{
    RecordingSurfaceOps ops;
    ops.msaa = false;
    VelmoDisplaySurfaceBase record{};
    RenderingSurfaceParams params;
    params.msaaSamples = 4;
    RecreateDisplaySurface(record, params, 64, 64, ops);
    EXPECT_EQ(0, record.msaaSamples);
    ops.calls.clear();
    RecreateDisplaySurface(record, params, 64, 64, ops);
    EXPECT_EQ("", ops.calls);
}

class GlesDisplaySurfaceTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    GlesSurfaceSupport support;
    VelmoDisplaySurfaceGLES record{};

    void SetUp() override
    {
        if (GetGlesTestLevel() == kGLLevelES20)
            GTEST_SKIP() << "scaled presents need OpenGL ES 3";
        ASSERT_TRUE(InitRenderingGLES(apiOpenGLES3, device.GetApi(), support));
        record.base.api = apiOpenGLES3;
    }
    void TearDown() override
    {
        GfxRenderTargetSetup backBuffer;
        backBuffer.color[0] = device.GetBackBufferColorSurface();
        device.SetRenderTargets(backBuffer);
    }
    void Bind(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        device.SetRenderTargets(setup);
    }
    int Count(int width, int height, std::array<uint8_t, 4> rgba)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
        GfxImage image;
        image.data = pixels.data();
        image.width = width;
        image.height = height;
        image.rowBytes = width * 4;
        return device.ReadbackImage(image, 0, 0, width, height, 0, 0) ? CountGlesPixels(pixels, rgba) : -1;
    }
};

TEST_F(GlesDisplaySurfaceTest, ShapesFollowRenderSizeAndSamplesAndPresentFillsTheScreen)
{
    GlesDisplaySurfaceOps ops(device, support);
    struct Case
    {
        const char* what;
        int renderSize, samples;
        bool target, multisampled;
    };
    const std::array<uint8_t, 4> green{0, 255, 0, 255};
    for (const Case& c :
         {Case{"direct", 0, 0, false, false}, Case{"offscreen", 32, 0, true, false},
          Case{"multisampled", 0, 4, false, true}, Case{"multisampled offscreen", 16, 4, true, true}})
    {
        SCOPED_TRACE(c.what);
        RenderingSurfaceParams params;
        params.renderWidth = params.renderHeight = c.renderSize;
        params.msaaSamples = c.samples;
        RecreateDisplaySurface(record.base, params, kGlesTestSize, kGlesTestSize, ops);
        EXPECT_NE(0u, record.systemFB);
        EXPECT_EQ(c.target, record.targetFB != 0);
        EXPECT_EQ(c.multisampled, record.msaaFB != 0);
        EXPECT_EQ(c.target || c.multisampled, record.base.systemColorBuffer != nullptr);
        EXPECT_EQ(c.target && c.multisampled, record.resolvedColorBuffer != nullptr);
        ASSERT_NE(nullptr, record.base.engineColorBuffer);
        // The engine clears its buffers green; after the present the whole screen is green.
        Bind(record.base.engineColorBuffer, record.base.engineDepthBuffer);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
        ops.PreparePresent(record.base);
        ops.Present(record.base);
        device.GetApi().BindFramebuffer(GL_FRAMEBUFFER, record.systemFB);
        EXPECT_EQ(kGlesTestSize * kGlesTestSize, Count(kGlesTestSize, kGlesTestSize, green));
        // Clear the screen for the next shape.
        device.GetApi().ClearColor(0, 0, 0, 1);
        device.GetApi().glClear(GL_COLOR_BUFFER_BIT);
        device.InvalidateState();
    }
    DestroyDisplaySurface(record.base, ops);
    EXPECT_EQ(0u, record.systemFB | record.targetFB | record.msaaFB | record.depthRB | record.systemColorRB);
    EXPECT_EQ(nullptr, record.base.engineColorBuffer);
    EXPECT_EQ(nullptr, record.base.engineDepthBuffer);
}

TEST_F(GlesDisplaySurfaceTest, WithoutDepthTheEngineDepthIsADummy)
{
    GlesDisplaySurfaceOps ops(device, support);
    RenderingSurfaceParams params;
    params.noDepthStencil = true;
    RecreateDisplaySurface(record.base, params, kGlesTestSize, kGlesTestSize, ops);
    EXPECT_EQ(0u, record.depthRB);
    ASSERT_NE(nullptr, record.base.engineDepthBuffer);
    EXPECT_NE(0u, record.base.engineDepthBuffer->flags & kSurfaceCreationFailed);
    // Direct mode: destroying the system surface also takes a depth buffer with it.
    params.noDepthStencil = false;
    RecreateDisplaySurface(record.base, params, kGlesTestSize, kGlesTestSize, ops);
    EXPECT_NE(0u, record.depthRB);
    ops.DestroySystemSurface(record.base);
    EXPECT_EQ(0u, record.depthRB);
    DestroyDisplaySurface(record.base, ops);
}

TEST(GlesDisplaySurfaceInit, OnlyOpenGLESApis)
{
    GlesSurfaceSupport support;
    EXPECT_FALSE(InitRenderingGLES(apiMetal, GetGlesTestDevice().GetApi(), support));
    ASSERT_TRUE(InitRenderingGLES(apiOpenGLES3, GetGlesTestDevice().GetApi(), support));
    EXPECT_TRUE(support.discard && support.msaa && support.packedDepthStencil);
}
} // namespace
