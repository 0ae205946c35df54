// The device layer's small services: shader levels, aspect fitting, surface flips and the frame-timing
// manager.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"

namespace
{
TEST(GfxDeviceUtilities, ShaderLevelOfFeatureBits)
{
    const struct
    {
        uint32_t bits;
        int level;
    } cases[] = {
        {0x21, 25},    {0, 30}, // level -1 reports as level 2
        {0x1, 20},     {0xE3, 30},    {0xFF7, 35},     {0x1FF7, 40}, {0xCFF7, 45},
        {0x31FF7, 46}, {0x3DFF7, 50}, {1u << 18, 50}, // bit 18 alone
        {0x1 | (1u << 14) | (1u << 17), 50},       {0x1 | (1u << 12), 40}, {0x1 | (1u << 10), 35},
        {0x1 | (1u << 4), 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, GetGraphicsShaderLevel(c.bits)) << std::hex << c.bits;
}

TEST(GfxDeviceUtilities, FitRectPreservingAspect)
{
    EXPECT_EQ((GfxRect{0, 50, 200, 100}), FitRectPreservingAspect(100, 50, 200, 200));
    EXPECT_EQ((GfxRect{50, 0, 100, 200}), FitRectPreservingAspect(50, 100, 200, 200));
    // A zero divisor gives a zero size instead of a division by zero.
    EXPECT_EQ((GfxRect{100, 0, 0, 200}), FitRectPreservingAspect(0, 50, 200, 200));
    EXPECT_EQ((GfxRect{0, 100, 200, 0}), FitRectPreservingAspect(100, 0, 200, 200));
    EXPECT_EQ((GfxRect{0, 100, 200, 0}), FitRectPreservingAspect(0, 0, 200, 200));
}

TEST(GfxDeviceUtilities, FlipRectOnlyForBackBuffersAndFlippedSurfaces)
{
    RenderSurfaceBase surface = {};
    surface.height = 100;
    GfxRect rect{5, 10, 20, 30};
    FlipRectForSurface(&surface, rect);
    EXPECT_EQ((GfxRect{5, 10, 20, 30}), rect);
    surface.flags = 0x8000;
    FlipRectForSurface(&surface, rect);
    EXPECT_EQ((GfxRect{5, 60, 20, 30}), rect);
    surface.flags = 0;
    surface.backBuffer = 1;
    rect = GfxRect{0, -20, 8, 50};
    FlipRectForSurface(&surface, rect);
    EXPECT_EQ((GfxRect{0, 70, 8, 50}), rect);
    // What ends below the surface after the flip is cut at 0.
    rect = GfxRect{0, 90, 8, 200};
    FlipRectForSurface(&surface, rect);
    EXPECT_EQ((GfxRect{0, 0, 8, 10}), rect);
}

TEST(GfxDeviceUtilities, FrameTimingManagerAnswersNothing)
{
    EXPECT_EQ(nullptr, GetFrameTimingManager());
    CreateFrameTimingManager();
    FrameTimingManager* manager = GetFrameTimingManager();
    ASSERT_NE(nullptr, manager);
    FrameTiming timings[2] = {{7, 8}, {9, 10}};
    manager->CaptureFrameTimings();
    EXPECT_EQ(0u, manager->GetLatestTimings(2, timings));
    EXPECT_EQ(7u, timings[0].cpuFrameTime); // untouched
    EXPECT_EQ(0.0f, manager->GetVSyncsPerSecond());
    EXPECT_EQ(0u, manager->GetGpuTimerFrequency());
    EXPECT_EQ(0u, manager->GetCpuTimerFrequency());
    DestroyFrameTimingManager();
    EXPECT_EQ(nullptr, GetFrameTimingManager());
}
} // namespace
