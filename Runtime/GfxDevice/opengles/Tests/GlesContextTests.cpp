#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Host/GL/GlesContextFunctions.h"
#include "Runtime/GfxDevice/opengles/GlslProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GlesTestDevice.h"

namespace
{
constexpr uint32_t kContextSurfaceFormat = 8;

class GlesContextTest : public ::testing::Test
{
  protected:
    GfxDeviceGLES& device = GetGlesTestDevice();
    void* shared = nullptr;

    void SetUp() override
    {
        std::string error;
        shared = device.CreateSharedContext(&error);
        ASSERT_NE(nullptr, shared) << error;
        ASSERT_EQ(device.GetActiveContext(), GetMainContext());
    }
    void TearDown() override { device.SetActiveContext(GfxDeviceGLES::kGlesMainContext); }
    void* GetMainContext()
    {
        void* current = device.GetActiveContext();
        device.SetActiveContext(GfxDeviceGLES::kGlesMainContext);
        void* main = device.GetActiveContext();
        device.SetActiveContext(current);
        return main;
    }
    void Bind(RenderSurfaceBase* color)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        device.SetRenderTargets(setup);
    }
    int RedPixels() { return CountGlesPixels(ReadBackBuffer(device), {255, 0, 0, 255}); }
};

TEST_F(GlesContextTest, ASharedContextDrawsWithTheMainContextsProgramsIntoTheSameBackBuffer)
{
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(0, RedPixels());

    device.SetActiveContext(shared);
    EXPECT_EQ(shared, device.GetActiveContext());
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, RedPixels());
    // Back in the main context the back buffer holds what the other context drew.
    device.SetActiveContext(GfxDeviceGLES::kGlesMainContext);
    EXPECT_NE(shared, device.GetActiveContext());
    EXPECT_EQ(kGlesTrianglePixels, RedPixels());
    DrawTriangle(device, &program);
    EXPECT_EQ(kGlesTrianglePixels, RedPixels());
}

TEST_F(GlesContextTest, EachContextKeepsItsOwnFramebuffersAndDropsThoseOfDestroyedSurfaces)
{
    GlslProgramGLES program(device.GetApi());
    ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
    RenderSurfaceBase* color =
        device.CreateRenderColorSurface(0, kGlesTestSize, kGlesTestSize, 1, 1, 2, kContextSurfaceFormat, 0);
    ASSERT_EQ(0u, color->flags & kSurfaceCreationFailed);
    const size_t mainBefore = device.GetFramebufferCount();
    Bind(color);
    DrawTriangle(device, &program);
    EXPECT_EQ(mainBefore + 1, device.GetFramebufferCount());

    // The other context never binds the main context's framebuffer: the bound surface gets one of its own.
    device.SetActiveContext(shared);
    EXPECT_EQ(1u, device.GetFramebufferCount());
    Bind(color);
    EXPECT_EQ(1u, device.GetFramebufferCount());
    EXPECT_EQ(kGlesTrianglePixels, RedPixels()); // the surface's texture is shared
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(0, RedPixels());

    // Destroyed while the other context is current: its framebuffer goes at once, the main context's
    // when that context is current again.
    Bind(nullptr);
    device.DestroyRenderSurface(color);
    EXPECT_EQ(0u, device.GetFramebufferCount());
    device.SetActiveContext(GfxDeviceGLES::kGlesMainContext);
    EXPECT_EQ(mainBefore, device.GetFramebufferCount());
}

TEST_F(GlesContextTest, AnUnknownContextChangesNothing)
{
    void* main = device.GetActiveContext();
    static int notAContext = 0;
    device.SetActiveContext(&notAContext);
    EXPECT_EQ(main, device.GetActiveContext());
    // The same context again only resets the state.
    device.SetActiveContext(main);
    EXPECT_EQ(main, device.GetActiveContext());
}

TEST_F(GlesContextTest, ScopedContextSwitchesForItsScopeAndTellsTheDevice)
{
    void* main = device.GetActiveContext();
    ASSERT_EQ(main, GetCurrentContextGLES());
    {
        ScopedContextGLES scope(static_cast<HostGLContext*>(shared), &device);
        EXPECT_EQ(shared, GetCurrentContextGLES());
        EXPECT_EQ(shared, device.GetActiveContext());
        GlslProgramGLES program(device.GetApi());
        ASSERT_TRUE(program.Create(ReadSolidRedShader().c_str(), "SolidRed"));
        DrawTriangle(device, &program);
        EXPECT_EQ(kGlesTrianglePixels, RedPixels());
        // Nested on the same context: nothing switches.
        ScopedContextGLES same(static_cast<HostGLContext*>(shared), &device);
        EXPECT_EQ(shared, GetCurrentContextGLES());
    }
    EXPECT_EQ(main, GetCurrentContextGLES());
    EXPECT_EQ(main, device.GetActiveContext());
    // A Metal record switches nothing.
    VelmoDisplaySurfaceGLES record{};
    record.base.api = apiMetal;
    record.context = shared;
    {
        ScopedContextGLES metal(record, &device);
        EXPECT_EQ(main, GetCurrentContextGLES());
    }
}

TEST_F(GlesContextTest, SharedContextsLeaveTheCurrentContext)
{
    HostGLContext* main = GetCurrentContextGLES();
    HostGLContext* context = CreateSharedContextGLES(main, apiOpenGLES3);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(main, GetCurrentContextGLES());
    ASSERT_TRUE(SetCurrentContextGLES(context));
    EXPECT_EQ(context, GetCurrentContextGLES());
    ASSERT_TRUE(SetCurrentContextGLES(main));
    DestroyHostGLContext(context);
    EXPECT_EQ(main, GetCurrentContextGLES());
}
} // namespace
