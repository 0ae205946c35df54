// The base device's shared rules: id counters, state-object caches, the buffer list, index formats, and
// device creation with the recording device standing in for the Metal back end.
#include <gtest/gtest.h>
#include <pthread.h>
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
static_assert(GetPrimitiveCount(6, kGfxPrimitiveQuads) == 2);
static_assert(GetPrimitiveCount(5, kGfxPrimitiveLineStrip) == 4);
static_assert(GetPrimitiveCount(7, kGfxPrimitiveTriangles) == 2);
static_assert(GetPrimitiveCount(5, kGfxPrimitiveTriangleStrip) == 3);
static_assert(GetPrimitiveCount(5, kGfxPrimitiveLines) == 2);
static_assert(GetPrimitiveCount(5, kGfxPrimitivePoints) == 5);
static_assert(GetPrimitiveCount(1, kGfxPrimitiveTriangleStrip) == 0);

TEST(GfxDeviceBase, IdsFromConcurrentCallersAreDistinct)
{
    GfxDeviceRecording device;
    std::vector<std::vector<uint32_t>> ids(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 1000; ++i)
                    ids[t].push_back(t % 2 == 0 ? device.CreateTextureID()
                                                : device.CreateComputeBufferID() + 0x80000000u);
            });
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint32_t> all;
    for (const std::vector<uint32_t>& list : ids)
    {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(4000u, all.size());
    // Texture ids start above 10 and compute buffer ids above 0: 0 is never an id.
    EXPECT_GT(*all.begin(), 10u);
}

TEST(GfxDeviceBase, EqualDescriptorsGiveTheSameStateObject)
{
    GfxDeviceRecording device;
    GfxBlendDesc blend;
    GfxBlendDesc other;
    other.targets[3].writeMask = 7;
    EXPECT_EQ(device.CreateBlendState(blend), device.CreateBlendState(GfxBlendDesc()));
    EXPECT_NE(device.CreateBlendState(blend), device.CreateBlendState(other));
    EXPECT_FALSE(blend.BlendingEnabled());
    other.separateTargets = 1;
    EXPECT_TRUE(other.BlendingEnabled());
    GfxRasterDesc raster;
    raster.depthBias = 2;
    EXPECT_EQ(device.CreateRasterState(raster), device.CreateRasterState(raster));
    EXPECT_EQ(device.CreateStencilState(GfxStencilDesc()), device.CreateStencilState(GfxStencilDesc()));
    EXPECT_EQ(device.CreateDepthState(GfxDepthDesc()), device.CreateDepthState(GfxDepthDesc()));
}

TEST(GfxDeviceBase, BufferListAndIndexFormat)
{
    GfxDeviceRecording device;
    GfxBufferDesc desc;
    desc.size = 12;
    desc.stride = 4;
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* a = device.CreateBuffer(desc, nullptr, 0);
    GfxBuffer* b = device.CreateBuffer(desc, nullptr, 0);
    EXPECT_EQ(b, device.GetBufferList().First());
    EXPECT_EQ(a, device.GetBufferList().Next(b));
    GfxDrawRange range;
    range.indexCount = 3;
    device.DrawBuffersWithIndexBuffer(a, nullptr, 0, &range, 1, nullptr, 1);
    device.DrawBuffersWithIndexBuffer(nullptr, nullptr, 0, &range, 1, nullptr, 1);
    const std::vector<std::string> draws = device.GetDrawLines();
    ASSERT_EQ(4u, draws.size());
    EXPECT_NE(std::string::npos, draws[0].find("indexFormat=4 ")) << draws[0];
    EXPECT_NE(std::string::npos, draws[2].find("indexFormat=2 ")) << draws[2];
    device.DeleteBuffer(b);
    EXPECT_EQ(a, device.GetBufferList().First());
    EXPECT_EQ(nullptr, device.GetBufferList().Next(a));
    device.DeleteBuffer(a);
    EXPECT_EQ(nullptr, device.GetBufferList().First());
}

std::string gPluginThreadName;
void RecordThreadName(int32_t, void*)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    gPluginThreadName = name;
}

TEST(GfxDeviceCreation, MetalKindRunsOnTheRecordingDeviceInEveryMode)
{
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    const GfxDeviceSetupHooks* previous = SetGfxDeviceSetupHooks(&hooks);
    const int previousSetting = GetGfxThreadingModeSetting();
    struct Row
    {
        int setting;
        bool client, threaded;
    } rows[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.setting);
        SetGfxThreadingModeSetting(row.setting);
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(nullptr, device);
        EXPECT_NE(nullptr, GetFrameTimingManager());
        EXPECT_EQ(row.setting, GetGfxThreadingMode());
        EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
        GfxDeviceRecording* recording = dynamic_cast<GfxDeviceRecording*>(&GetRealGfxDevice());
        ASSERT_NE(nullptr, recording);
        EXPECT_EQ(row.client, device != recording);
        gPluginThreadName.clear();
        device->IssuePluginEvent(&RecordThreadName, 1);
        device->FinishRendering();
        // The system keeps the first 15 characters of "VelmoGfxDeviceWorker".
        EXPECT_EQ(row.threaded, gPluginThreadName == std::string("VelmoGfxDeviceWorker").substr(0, 15))
            << gPluginThreadName;
        DestroyGfxDevice();
        EXPECT_EQ(nullptr, GetFrameTimingManager());
    }
    SetGfxThreadingModeSetting(previousSetting);
    SetGfxDeviceSetupHooks(previous);
}

TEST(GfxDeviceCreation, RecordingCapsComeFromTheMetalFill)
{
    const GraphicsCaps saved = GetGraphicsCaps();
    MetalDeviceCapsAnswers answers;
    answers.deviceName = "Recording GPU";
    answers.featureSetGPUFamily3v1 = true;
    answers.supportsSampleCount[1] = answers.supportsSampleCount[4] = true;
    GfxDeviceRecording::InitCaps(answers);
    EXPECT_EQ("Recording GPU", std::string(GetGraphicsCaps().rendererString.c_str()));
    EXPECT_GE(GetGraphicsCaps().maxTextureSize, 4096);
    GetGraphicsCaps() = saved;
}
} // namespace

namespace
{
TEST(GfxDeviceBase, DefaultVertexBuffersGrowByPowersOfTwo)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.hasStaticDefaultVertexBuffers;
    caps.hasStaticDefaultVertexBuffers = false;
    GfxDeviceRecording device;
    uint32_t stride = 0;
    GfxBuffer* first = device.GetDefaultVertexBuffer(1, 100, &stride);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(28u, stride);
    EXPECT_EQ(128u * 28u, first->GetDesc().size);
    EXPECT_EQ(1u, first->GetDesc().defaultBuffer);
    // The elements: a normal along -z and the tangent (1, 0, 0) with sign -1.
    const float expected[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(0, memcmp(expected, static_cast<GfxRecordingBuffer*>(first)->bytes.data() + 127 * 28,
                        sizeof(expected)));
    EXPECT_EQ(first, device.GetDefaultVertexBuffer(1, 90, &stride));
    GfxBuffer* grown = device.GetDefaultVertexBuffer(1, 200, &stride);
    EXPECT_EQ(256u * 28u, grown->GetDesc().size);
    GfxBuffer* colors = device.GetDefaultVertexBuffer(0, 0, &stride);
    EXPECT_EQ(16u, stride);
    EXPECT_EQ(16u, colors->GetDesc().size);
    EXPECT_EQ(255, static_cast<GfxRecordingBuffer*>(colors)->bytes[2]);

    // With zero strides allowed one element serves any count.
    caps.hasStaticDefaultVertexBuffers = true;
    GfxDeviceRecording zeroStride;
    zeroStride.GetDefaultVertexBuffer(1, 500, &stride);
    EXPECT_EQ(0u, stride);
    EXPECT_EQ(28u, zeroStride.GetDefaultVertexBuffer(1, 5000, &stride)->GetDesc().size);
    caps.hasStaticDefaultVertexBuffers = saved;
}
} // namespace
