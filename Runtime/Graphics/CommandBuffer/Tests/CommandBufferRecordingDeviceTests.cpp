// Execution on the recording device (run with VELMO_CMDBUF_TEST_LEVEL=0): every command reaches the device
// as one call, in stream order, and what execution restores is set again at the end.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/recording/GfxDeviceRecording.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Texture/GPUFencePool.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
GfxDeviceRecording* Recording()
{
    return dynamic_cast<GfxDeviceRecording*>(GetUncheckedRealGfxDevice());
}

int gEvents = 0;
void CountEvent(int32_t, void*)
{
    ++gEvents;
}

// The operations of interest among the lines logged from `first` on, in order.
std::vector<std::string> Operations(const std::vector<std::string>& lines, size_t first,
                                    const std::vector<std::string>& names)
{
    std::vector<std::string> found;
    for (size_t i = first; i < lines.size(); ++i)
        for (const std::string& name : names)
            if (lines[i].find(" " + name) != std::string::npos || lines[i].rfind(name, 0) == 0)
            {
                found.push_back(name);
                break;
            }
    return found;
}

TEST(CommandBufferOnRecordingDevice, CommandsReachTheDeviceInOrder)
{
    GfxDeviceRecording* device = Recording();
    if (device == nullptr)
        GTEST_SKIP() << "runs on the recording device (VELMO_CMDBUF_TEST_LEVEL=0)";
    device->SetLogEnabled(true);
    device->SetGlobalDepthBias(0.0f, 0.0f);
    RenderingCommandBuffer* buffer = VELMO_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    buffer->SetViewport(1, 2, 30, 40);
    buffer->SetGlobalDepthBias(1.0f, 2.0f);
    GPUFenceRecord* fence = buffer->CreateGPUFence(2);
    ASSERT_NE(nullptr, fence);
    buffer->WaitOnGPUFence(fence, 1);
    buffer->IssuePluginEvent(&CountEvent, 7);
    buffer->ClearRandomWriteTargets();
    ShaderPassContext context;
    RenderNodeQueue queue(*device);
    gEvents = 0;
    for (int run = 0; run < 2; ++run)
    {
        const size_t first = device->GetLines().size();
        buffer->Execute(context, queue);
        const std::vector<std::string> names = {"SetViewport",      "SetGlobalDepthBias",
                                                "CreateGPUFence",   "WaitOnGPUFence",
                                                "IssuePluginEvent", "ClearRandomWriteTargets"};
        // The bias is put back last.
        EXPECT_EQ(
            (std::vector<std::string>{"SetViewport", "SetGlobalDepthBias", "CreateGPUFence", "WaitOnGPUFence",
                                      "IssuePluginEvent", "ClearRandomWriteTargets", "SetGlobalDepthBias"}),
            Operations(device->GetLines(), first, names));
    }
    EXPECT_EQ(2, gEvents);
    EXPECT_TRUE(device->GetViewport() == (GfxRect{1, 2, 30, 40}));
    float bias = -1.0f, slope = -1.0f;
    device->GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(0.0f, bias);
    buffer->ReleaseExecutionState();
    buffer->Release();
}
} // namespace
