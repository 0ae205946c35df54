// Render surfaces, render-target checks and the render-pass emulation of the base device, and surfaces
// whose creation fails behind a threaded client.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceMessages.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
struct PassFixture
{
    GfxDeviceRecording device;
    std::vector<RenderSurfaceBase*> surfaces;
    RenderSurfaceBase* Color(int width, int height, int samples = 1)
    {
        surfaces.push_back(device.CreateRenderColorSurface(20, width, height, samples, 1, 2, 0, 0));
        return surfaces.back();
    }
    RenderSurfaceBase* Depth(int width, int height)
    {
        surfaces.push_back(device.CreateRenderDepthSurface(21, width, height, 1, 1, 2, 0, 0));
        return surfaces.back();
    }
    ~PassFixture()
    {
        for (RenderSurfaceBase*& surface : surfaces)
            device.DestroyRenderSurface(surface);
    }
    // The SetRenderTargetsImpl lines the pass produced.
    std::vector<std::string> TargetLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device.GetLines())
            if (line.rfind("10071 ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

GfxRenderPassDesc TwoSubPasses(RenderSurfaceBase* a, RenderSurfaceBase* b)
{
    GfxRenderPassDesc pass;
    pass.attachmentCount = 2;
    pass.attachments[0].surface = a;
    pass.attachments[1].surface = b;
    pass.subPassCount = 2;
    pass.subPasses[0].colorCount = 1;
    pass.subPasses[1].colorCount = 1;
    return pass;
}

TEST(GfxRenderPass, InvalidPassesAreRefusedWithTheirMessage)
{
    PassFixture f;
    RenderSurfaceBase* big = f.Color(256, 256);
    RenderSurfaceBase* small = f.Color(128, 128);
    RenderSurfaceBase* empty = f.Color(0, 0);
    RenderSurfaceBase* depth = f.Depth(256, 256);
    RenderSurfaceBase* antialiased = f.Color(256, 256, 4);
    struct Row
    {
        const char* expected;
        GfxRenderPassDesc pass;
    };
    std::vector<Row> rows;
    rows.push_back({kBeginRenderPassNoAttachments, GfxRenderPassDesc()});
    GfxRenderPassDesc noSubPasses = TwoSubPasses(big, big);
    noSubPasses.subPassCount = 0;
    rows.push_back({kBeginRenderPassNoSubpasses, noSubPasses});
    rows.push_back({kBeginRenderPassNullSurface, TwoSubPasses(big, nullptr)});
    rows.push_back(
        {"BeginRenderPass: Attachment resolutions must match: (256x256) vs (128x128) in attachment 1",
         TwoSubPasses(big, small)});
    // An attachment without a size takes none: the reference comes from the next one.
    rows.push_back(
        {"BeginRenderPass: Attachment resolutions must match: (128x128) vs (256x256) in attachment 2", [&]
         {
             GfxRenderPassDesc pass = TwoSubPasses(empty, small);
             pass.attachmentCount = 3;
             pass.attachments[2].surface = big;
             return pass;
         }()});
    rows.push_back({kBeginRenderPassSampleCountsMustMatch, TwoSubPasses(big, antialiased)});
    GfxRenderPassDesc colorAsDepth = TwoSubPasses(big, big);
    colorAsDepth.depthAttachment = 1;
    rows.push_back({kBeginRenderPassColorAsDepth, colorAsDepth});
    GfxRenderPassDesc depthAsColor = TwoSubPasses(big, depth);
    depthAsColor.subPasses[1].colors[0] = 1;
    rows.push_back({kBeginRenderPassDepthAsColor, depthAsColor});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.expected);
        LogCapture capture;
        f.device.BeginRenderPass(row.pass);
        EXPECT_TRUE(capture.Has(row.expected, kLogModeError)) << capture.Messages();
        EXPECT_FALSE(f.device.IsInRenderPass());
    }
    EXPECT_TRUE(f.TargetLines().empty());
}

TEST(GfxRenderPass, LoadAndStoreActionsPerSubPass)
{
    PassFixture f;
    RenderSurfaceBase* a = f.Color(64, 64);
    RenderSurfaceBase* b = f.Color(64, 64);
    GfxRenderPassDesc pass = TwoSubPasses(a, b);
    // Attachment 0 is cleared and written by both subpasses: cleared in 0, loaded in 1. Attachment 1 is
    // "don't care" after subpass 0 but read by subpass 1: stored both times.
    pass.attachments[0].loadAction = kGfxLoadClear;
    pass.attachments[0].storeAction = kGfxStoreDontCare;
    pass.attachments[1].storeAction = kGfxStoreDontCare;
    pass.subPasses[0].colorCount = 2;
    pass.subPasses[0].colors[1] = 1;
    pass.subPasses[1].inputCount = 1;
    pass.subPasses[1].inputs[0] = 1;
    f.device.BeginRenderPass(pass);
    f.device.NextSubPass();
    {
        LogCapture capture;
        f.device.NextSubPass();
        EXPECT_TRUE(capture.Has(kNextSubPassAtLast, kLogModeError));
        EXPECT_EQ(1, f.device.GetCurrentSubPass());
    }
    f.device.EndRenderPass();
    const std::vector<std::string> lines = f.TargetLines();
    ASSERT_EQ(2u, lines.size());
    // a: clear, stored after 0 (used again by 1); b: load, stored (an input of 1).
    EXPECT_NE(std::string::npos, lines[0].find("{#1:1/0 #2:0/0 ")) << lines[0];
    // a in subpass 1: loaded, and its last use: don't care.
    EXPECT_NE(std::string::npos, lines[1].find("{#1:0/3 ")) << lines[1];
    EXPECT_NE(std::string::npos, lines[0].find("flags=32}")) << lines[0];
    // One clear for subpass 0 only.
    int clears = 0;
    for (const std::string& line : f.device.GetLines())
        clears += line.rfind("10003 Clear clearFlags=1 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(1, clears);
    LogCapture capture;
    f.device.EndRenderPass();
    EXPECT_TRUE(capture.Has(kEndRenderPassNotInPass, kLogModeError));
}

TEST(GfxRenderPass, ResolveOfASingleSampleSurfaceIsRefused)
{
    PassFixture f;
    RenderSurfaceBase* a = f.Color(64, 64);
    RenderSurfaceBase* target = f.Color(64, 64);
    a->resolveSurface = target;
    GfxRenderPassDesc pass = TwoSubPasses(a, a);
    pass.attachmentCount = 1;
    pass.attachments[0].storeAction = kGfxStoreResolve;
    LogCapture capture;
    f.device.BeginRenderPass(pass);
    f.device.EndRenderPass();
    EXPECT_TRUE(capture.Has(kResolveNotAntialiased, kLogModeError));
    for (const std::string& line : f.device.GetLines())
        EXPECT_EQ(std::string::npos, line.find("ResolveColorSurface"));
}

TEST(GfxRenderTargets, ChecksAndSurfaceDefaults)
{
    PassFixture f;
    RenderSurfaceBase* color = f.Color(32, 16);
    RenderSurfaceBase* depth = f.Depth(32, 16);
    GfxRenderTargetSetup setup;
    setup.color[0] = depth;
    {
        LogCapture capture;
        f.device.SetRenderTargets(setup);
        EXPECT_TRUE(capture.Has(kSetRenderTargetsDepthAsColor, kLogModeError));
    }
    setup.color[0] = color;
    setup.depth = color;
    {
        LogCapture capture;
        f.device.SetRenderTargets(setup);
        EXPECT_TRUE(capture.Has(kSetRenderTargetsColorAsDepth, kLogModeError));
    }
    EXPECT_EQ(nullptr, f.device.GetActiveRenderColorSurface(0));
    setup.depth = depth;
    f.device.SetRenderTargets(setup);
    EXPECT_EQ(32, f.device.GetCurrentTargetWidth());
    EXPECT_EQ(16, f.device.GetCurrentTargetHeight());

    // A memoryless surface on hardware that has them neither loads nor stores.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.hasMemorylessRenderTextures;
    caps.hasMemorylessRenderTextures = true;
    RenderSurfaceBase* memoryless =
        f.device.CreateRenderDepthSurface(22, 8, 8, 1, 1, 2, 0, kSurfaceMemoryless);
    caps.hasMemorylessRenderTextures = saved;
    EXPECT_EQ(kGfxLoadDontCare, memoryless->loadAction);
    EXPECT_EQ(kGfxStoreDontCare, memoryless->storeAction);
    f.device.DestroyRenderSurface(memoryless);
}

// The threaded client answers a surface's creation before the rendering thread knows it failed: readback
// and grabs of that surface must then read nothing instead of reading a surface that does not exist.
TEST(GfxRenderTargets, ReadbackOfASurfaceWhoseCreationFailedReadsNothing)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "client without thread");
        GfxDeviceRecording recording;
        recording.SetFailSurfaceCreation(true);
        GfxDeviceClient client(kMemGfxDevice, 0, threaded, 4096);
        client.InitFromRealDevice(&recording);
        RenderSurfaceBase* color = client.CreateRenderColorSurface(30, 16, 16, 1, 1, 2, 0, 0);
        // Only the client without a thread knows at once.
        EXPECT_EQ(!threaded, (color->flags & kSurfaceCreationFailed) != 0);
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        client.SetRenderTargets(setup);
        uint8_t pixels[16] = {7, 7, 7, 7};
        GfxImage image{pixels, 2, 2, 8};
        EXPECT_FALSE(client.ReadbackImage(image, 0, 0, 2, 2, 0, 0));
        EXPECT_EQ(7, pixels[0]);
        client.GrabIntoRenderTexture(color, nullptr, 0, 0, 4, 4);
        client.DestroyRenderSurface(color);
        client.FinishRendering();
        for (const std::string& line : recording.GetLines())
        {
            EXPECT_EQ(std::string::npos, line.find("ReadbackImage")) << line;
            EXPECT_EQ(std::string::npos, line.find("GrabIntoRenderTexture")) << line;
        }
    }
}
} // namespace

namespace
{
TEST(GfxRenderTargets, SizeSupportFollowsTheLargestRenderTexture)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t saved = caps.maxRenderTextureSize;
    caps.maxRenderTextureSize = 2048;
    GfxDeviceRecording device;
    GfxDeviceClient client(kMemGfxDevice, 0, false);
    client.InitFromRealDevice(&device);
    struct Row
    {
        int32_t width, height;
        bool supported;
    } rows[] = {{2048, 2048, true}, {2049, 16, false}, {16, 2049, false}, {1, 1, true}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.supported, device.IsRenderTargetSizeSupported(row.width, row.height))
            << row.width << "x" << row.height;
        EXPECT_EQ(row.supported, client.IsRenderTargetSizeSupported(row.width, row.height))
            << row.width << "x" << row.height;
    }
    EXPECT_EQ(0, client.GetDefaultRTFormat());
    EXPECT_EQ(2, client.GetDefaultHDRRTFormat());
    caps.maxRenderTextureSize = saved;
}
} // namespace
