#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/CommandLine.h"

namespace GfxDeviceSetupTestsInternals
{
// A back end that records its creation and destruction.
int gRealDevicesAlive = 0;
class FakeRealDevice : public GfxDevice
{
  public:
    explicit FakeRealDevice(GfxDeviceRenderer kind) : GfxDevice(kMemGfxDevice)
    {
        m_Renderer = kind;
        m_MaxBufferedFrames = 3;
        ++gRealDevicesAlive;
    }
    ~FakeRealDevice() override { --gRealDevicesAlive; }
};

struct SetupState
{
    int api = 0;
    bool backEnd = false;
    int notified = 0;
};
SetupState gState;

const GfxDeviceSetupHooks kHooks = [] {
    GfxDeviceSetupHooks hooks;
    hooks.selectedRenderingAPI = [] { return gState.api; };
    hooks.createRealDevice = [](GfxDeviceRenderer kind) -> GfxDevice* {
        return gState.backEnd ? VELMO_NEW(FakeRealDevice, kMemGfxDevice)(kind) : nullptr;
    };
    hooks.notifyGfxInitialized = [] { ++gState.notified; };
    return hooks;
}();

class GfxDeviceSetupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gState = SetupState();
        m_Previous = SetGfxDeviceSetupHooks(&kHooks);
        m_Batchmode = IsBatchmode();
        SetGfxThreadingModeSetting(kGfxThreadingModeAutomatic);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetNoRenderFrameEnd(nullptr);
        EXPECT_EQ(0, gRealDevicesAlive);
        SetGfxDeviceSetupHooks(m_Previous);
        SetBatchmode(m_Batchmode);
        SetGfxThreadingModeSetting(kGfxThreadingModeAutomatic);
        SaveCommandLine(0, nullptr);
    }
    const GfxDeviceSetupHooks* m_Previous = nullptr;
    bool m_Batchmode = false;
};

TEST_F(GfxDeviceSetupTest, BatchModeWithoutARenderingAPIGetsAClientWithoutARealDevice)
{
    SetBatchmode(true);
    LogCapture log(LogCapture::kCaptureConsole);
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device, &GetGfxDevice());
    EXPECT_EQ(nullptr, GetUncheckedRealGfxDevice());
    EXPECT_EQ(kGfxThreadingModeNonThreadedClient, GetGfxThreadingMode());
    EXPECT_EQ(kGfxRendererNull, device->GetRenderer());
    EXPECT_EQ(1, device->GetMaxBufferedFrames());
    EXPECT_EQ(0, device->GetFrameBufferIndex());
    EXPECT_TRUE(device->IsValidState());
    EXPECT_EQ(1, gState.notified);
    EXPECT_EQ("GfxDevice: creating device client; threaded=0\n", log.ConsoleText());

    // The no-render frame end leaves a device that ends its frames in the render path alone.
    GfxDeviceNoRenderFrameEnd();
    EXPECT_EQ(0u, device->GetDynamicVBOFrameToken());

    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceSetupTest, CreationByModeAndAPI)
{
    struct Row
    {
        const char* name;
        bool batch;
        int api;
        int multithreaded;
        bool backEnd;
        const char* flag;
        bool created;
        int mode;
        bool client;
        GfxDeviceRenderer renderer;
    } rows[] = {
        {"interactive GLES3, threaded setting on: direct", false, 3, 1, true, nullptr, true, 0, false,
         kGfxRendererOpenGLES3x},
        {"interactive Metal, threaded setting on: threaded client", false, 4, 1, true, nullptr, true, 2, true,
         kGfxRendererMetal},
        {"interactive Metal, setting off: direct", false, 4, 0, true, nullptr, true, 0, false, kGfxRendererMetal},
        {"force-gfx-st with Metal: client without thread", false, 4, 1, true, "-force-gfx-st", true, 1, true,
         kGfxRendererMetal},
        {"interactive, no API: nothing", false, 0, 1, true, nullptr, false, 0, false, kGfxRendererNull},
        {"interactive GLES2, no back end: nothing", false, 2, 1, false, nullptr, false, 0, false,
         kGfxRendererNull},
        {"batch with an API: the real back end through a client", true, 4, -1, true, nullptr, true, 1, true,
         kGfxRendererMetal},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        gState.api = row.api;
        // The player settings of slot 0 with the row's multithreaded-rendering setting (-1: none).
        PlayerSettings* settings = nullptr;
        if (row.multithreaded >= 0)
        {
            settings = static_cast<PlayerSettings*>(Object::CreateObjectOfType(
                TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
            PlayerSettingsValues values;
            values.mtRendering = row.multithreaded == 1;
            settings->SetValues(values);
            GameManagerTable::SetManager(kManagerSlotPlayerSettings, settings);
        }
        struct SettingsScope
        {
            PlayerSettings* settings;
            ~SettingsScope()
            {
                GameManagerTable::SetManager(kManagerSlotPlayerSettings, nullptr);
                Object::DeleteObject(settings);
            }
        } settingsScope{settings};
        gState.backEnd = row.backEnd;
        const char* argv[] = {"player", row.flag};
        SaveCommandLine(row.flag != nullptr ? 2 : 1, argv);
        SetBatchmode(row.batch);
        SetGfxThreadingModeSetting(kGfxThreadingModeAutomatic);
        ParseGfxThreadingModeFlags();
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_EQ(row.created, device != nullptr);
        if (device == nullptr)
        {
            EXPECT_FALSE(IsGfxDevice());
            continue;
        }
        EXPECT_EQ(row.mode, GetGfxThreadingMode());
        EXPECT_EQ(row.client, device != GetUncheckedRealGfxDevice());
        EXPECT_EQ(row.renderer, device->GetRenderer());
        EXPECT_EQ(3, device->GetMaxBufferedFrames()); // copied from the real device
        DestroyGfxDevice();
    }
}

TEST_F(GfxDeviceSetupTest, FailedCreationKeepsThePreviousMode)
{
    SetBatchmode(true);
    ASSERT_NE(nullptr, InitializeGfxDevice());
    DestroyGfxDevice();
    ASSERT_EQ(kGfxThreadingModeNonThreadedClient, GetGfxThreadingMode());
    SetBatchmode(false);
    gState.api = 7;
    EXPECT_EQ(nullptr, InitializeGfxDevice());
    EXPECT_EQ(kGfxThreadingModeNonThreadedClient, GetGfxThreadingMode());
}

TEST(GfxDeviceThreadingTest, FlagsAndRendererAdjustment)
{
    const char* argv[] = {"player", "-force-gfx-mt", "-force-gfx-direct"};
    SaveCommandLine(3, argv);
    SetGfxThreadingModeSetting(kGfxThreadingModeAutomatic);
    ParseGfxThreadingModeFlags();
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingModeSetting());
    SaveCommandLine(0, nullptr);
    SetGfxThreadingModeSetting(kGfxThreadingModeAutomatic);

    struct Row
    {
        int mode, renderer, expected;
    } rows[] = {
        {2, kGfxRendererOpenGLES3x, 0}, {5, kGfxRendererOpenGLES20, 0}, {2, kGfxRendererMetal, 2},
        {4, kGfxRendererMetal, 3},      {4, 13, 4},                      {1, kGfxRendererNull, 1},
        {1, 24, 0},                     {2, 3, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, AdjustThreadingModeForRenderer(row.mode, row.renderer))
            << row.mode << " " << row.renderer;
}

TEST(GfxDeviceTest, FrameFlagsAndPresentCount)
{
    GfxDeviceClient client(kMemGfxDevice, 0);
    client.InitFromRealDevice(nullptr);
    client.EndFrame();
    EXPECT_FALSE(client.IsInsideFrame());
    client.BeginFrame();
    EXPECT_TRUE(client.IsInsideFrame());
    client.EndFrame();
    EXPECT_FALSE(client.IsInsideFrame());
    client.PresentFrame();
    client.PresentFrame();
    EXPECT_EQ(2u, client.GetPresentCount());
    client.RestartFrameStats();
    EXPECT_EQ(0u, client.GetPresentCount());
}
} // namespace GfxDeviceSetupTestsInternals
