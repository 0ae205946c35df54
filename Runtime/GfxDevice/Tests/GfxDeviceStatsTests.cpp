// Frame statistics: draws counted with the primitive rule of their topology, instanced draws, saving and
// restoring, and the threaded client taking the rendering thread's copy.
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
void Draw(GfxDevice& device, int32_t topology, uint32_t indexCount, uint32_t vertexCount, uint32_t instances)
{
    GfxDrawRange range;
    range.topology = topology;
    range.indexCount = indexCount;
    range.vertexCount = vertexCount;
    range.instanceCount = instances;
    device.DrawBuffers(nullptr, 2, nullptr, 0, &range, 1, nullptr, 1);
}

TEST(GfxFrameStats, DrawsCountPrimitivesByTopology)
{
    struct Row
    {
        int32_t topology;
        uint32_t indexCount, vertexCount, instances;
        uint32_t triangles, vertices, instancedDraws;
    } rows[] = {
        {kGfxPrimitiveTriangles, 7, 0, 0, 2, 7, 0},      // 0 instances mean 1
        {kGfxPrimitiveTriangleStrip, 0, 5, 1, 3, 5, 0},  // non-indexed: the vertex count
        {kGfxPrimitiveQuads, 6, 0, 1, 2, 6, 0},
        {kGfxPrimitiveLineStrip, 5, 0, 1, 4, 5, 0},
        {kGfxPrimitivePoints, 0, 9, 3, 27, 27, 1},       // instanced: three times
    };
    for (const Row& row : rows)
    {
        GfxDeviceRecording device;
        Draw(device, row.topology, row.indexCount, row.vertexCount, row.instances);
        const GfxFrameStats& stats = device.GetFrameStats();
        EXPECT_EQ(1u, stats.drawCalls) << row.topology;
        EXPECT_EQ(row.triangles, stats.triangles) << row.topology;
        EXPECT_EQ(row.vertices, stats.vertices) << row.topology;
        EXPECT_EQ(row.instancedDraws, stats.instancedDraws) << row.topology;
    }
}

TEST(GfxFrameStats, SaveRestoreAndReset)
{
    GfxDeviceRecording device;
    Draw(device, kGfxPrimitiveTriangles, 3, 0, 1);
    device.AddSetPassCall();
    device.SaveDrawStats();
    Draw(device, kGfxPrimitiveTriangles, 6, 0, 1);
    EXPECT_EQ(3u, device.GetFrameStats().triangles);
    device.RestoreDrawStats();
    EXPECT_EQ(1u, device.GetFrameStats().drawCalls);
    EXPECT_EQ(1u, device.GetFrameStats().batches);
    EXPECT_EQ(1u, device.GetFrameStats().setPassCalls);
    device.ResetFrameStats();
    EXPECT_EQ(GfxFrameStats(), device.GetFrameStats());
}

TEST(GfxFrameStats, RenderingTimeSumsTheTimedSpans)
{
    VirtualClock clock;
    ScopedClock scope(clock);
    GfxDeviceRecording device;
    device.BeginFrameStats();
    EXPECT_TRUE(device.IsTimingFrameStats());
    clock.AdvanceMilliseconds(250);
    device.EndFrameStats();
    device.ResetFrameStats();
    device.BeginFrameStats();
    clock.AdvanceMilliseconds(500);
    device.EndFrameStats();
    EXPECT_FALSE(device.IsTimingFrameStats());
    EXPECT_NEAR(0.75f, device.GetRenderingTime(), 1e-5f);
}

TEST(GfxFrameStats, ThreadedClientTakesTheRenderingThreadsCopy)
{
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, true, 4096);
    client.InitFromRealDevice(&recording);
    client.BeginFrame();
    Draw(client, kGfxPrimitiveTriangles, 30, 0, 2);
    client.EndFrame();
    client.PresentFrame();
    // The next frame starts once the present has run: the copy is that frame's.
    client.BeginFrame();
    client.SynchronizeStats();
    EXPECT_EQ(1u, client.GetFrameStats().drawCalls);
    EXPECT_EQ(20u, client.GetFrameStats().triangles);
    EXPECT_EQ(1u, client.GetFrameStats().frames);
    client.EndFrame();
}
} // namespace

namespace
{
// The rendering thread's time blocked on an empty ring is taken out of its rendering time.
TEST(GfxFrameStats, RenderThreadWaitIsNoRenderingTime)
{
    VirtualClock clock(0, 1000);
    ScopedClock scope(clock);
    GfxDeviceRecording recording;
    GfxDeviceClient client(kMemGfxDevice, 0, true, 4096);
    client.InitFromRealDevice(&recording);
    const uint32_t waitsBefore = GetRenderThreadWaitCount();
    client.BeginFrameStats();
    client.Flush();
    // Once the rendering thread blocks for more commands, a second passes.
    while (GetRenderThreadWaitCount() == waitsBefore)
        std::this_thread::yield();
    clock.AdvanceMilliseconds(1000);
    client.EndFrameStats();
    client.FinishRendering();
    EXPECT_NEAR(0.0f, recording.GetRenderingTime(), 1e-4f);
}
} // namespace
