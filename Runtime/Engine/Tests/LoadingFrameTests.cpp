// Loading frames: nothing before the engine is initialised; the end-of-frame drain and frame
// maintenance always; a device frame only with rendering on, and none on a lost device.
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Engine/EngineMessages.h"
#include "Runtime/Engine/PlayerStartup.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/PlayerLoop/EndOfFrameCallbacks.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/CommandLine.h"

namespace LoadingFrameTestsInternals
{
int gDeferredRuns = 0;
class CountingCallback : public EndOfFrameCallback
{
  public:
    void Run() override
    {
        ++gDeferredRuns;
        delete this;
    }
};

// A device that answers whether it can render as told.
bool gDeviceValid = true;
class LosableDevice : public GfxDevice
{
  public:
    LosableDevice() : GfxDevice(kMemGfxDevice) { m_Renderer = kGfxRendererOpenGLES3x; }
    bool IsValidState() override { return gDeviceValid; }
};

const GfxDeviceSetupHooks kLosableDeviceHooks = [] {
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    hooks.createRealDevice = [](GfxDeviceRenderer) -> GfxDevice* { return VELMO_NEW(LosableDevice, kMemGfxDevice)(); };
    return hooks;
}();

class LoadingFrameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gDeferredRuns = 0;
        gDeviceValid = true;
        ResetPlayerStateForTests();
        m_Batchmode = IsBatchmode();
        m_Rendering = IsRenderingEnabled();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetNoRenderFrameEnd(nullptr);
        SetGfxDeviceSetupHooks(nullptr);
        SetBatchmode(m_Batchmode);
        SetRenderingEnabled(m_Rendering);
        ResetPlayerStateForTests();
    }
    bool m_Batchmode = false;
    bool m_Rendering = true;
};

TEST_F(LoadingFrameTest, DrainsDeferredWorkOnlyOnceTheEngineIsInitialized)
{
    SetRenderingEnabled(false);
    ExecuteAtEndOfFrame(new CountingCallback, 0);
    const unsigned drains = GetEndOfFrameDrainCount();
    RenderLoadingFrame(false);
    EXPECT_EQ(drains, GetEndOfFrameDrainCount());
    EXPECT_EQ(0, gDeferredRuns);

    SetEngineInitialized(true);
    RenderLoadingFrame(false);
    EXPECT_EQ(drains + 1, GetEndOfFrameDrainCount());
    EXPECT_EQ(1, gDeferredRuns);
}

TEST_F(LoadingFrameTest, RendersAndPresentsOnAValidDeviceAndSkipsALostOne)
{
    SetGfxDeviceSetupHooks(&kLosableDeviceHooks);
    SetBatchmode(false);
    SetGfxThreadingModeSetting(kGfxThreadingModeDirect);
    ASSERT_NE(nullptr, InitializeGfxDevice());
    SetGfxThreadingModeSetting(kGfxThreadingModeAutomatic);
    SetEngineInitialized(true);
    SetRenderingEnabled(true);

    RenderLoadingFrame(true);
    RenderLoadingFrame(false);
    EXPECT_EQ(1u, GetGfxDevice().GetPresentCount());
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());

    gDeviceValid = false;
    ExecuteAtEndOfFrame(new CountingCallback, 0);
    LogCapture log;
    RenderLoadingFrame(true);
    EXPECT_EQ(1, log.Count(kDeviceLostSkippedFrame));
    EXPECT_EQ(1u, GetGfxDevice().GetPresentCount());
    EXPECT_EQ(0, gDeferredRuns) << "a skipped frame does nothing else";
    gDeviceValid = true;
    RenderLoadingFrame(false);
    EXPECT_EQ(1, gDeferredRuns);
}
} // namespace LoadingFrameTestsInternals
