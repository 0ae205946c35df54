#include "PlatformDependent/rUdevoRuzuza/EngineLifecycle.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include "PlatformDependent/rUdevoRuzuza/AssetCatalogFileSystemHandler.h"
#include "PlatformDependent/rUdevoRuzuza/KeyboardBridge.h"
#include "PlatformDependent/rUdevoRuzuza/NativeMessageQueue.h"
#include "PlatformDependent/rUdevoRuzuza/PlatformPlayerSettings.h"
#include "PlatformDependent/rUdevoRuzuza/PlayerPrefs.h"
#include "PlatformDependent/rUdevoRuzuza/ScreenManagerIPhone.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Engine/PlayerStartup.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/InitRuntimeSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
EngineLifecycleHooks gHooks;

// Process-wide state of the entry points, main thread only (the deferred-message flags may be set from
// the shell's callbacks on other threads, hence atomic).
struct LifecycleState
{
    AssetCatalogFileSystemHandler* assetCatalog = nullptr;
    bool firstSceneActive = false;
    bool pauseMessageSentEarly = false;
    bool firstInputFrameDone = false;
    int playerLoopSteps = 0;
    // "-nographics": frames never render, batch mode or not.
    bool noGraphics = false;
    // Stage 1's time base, in clock ticks; the clock's reading at stage 1.
    bool hasTimeBase = false;
    uint64_t timeBaseTicks = 0;
};
LifecycleState gState;

std::atomic<bool> gDisplayListChanged{false};
std::atomic<bool> gCameraAuthorizationChanged{false};
std::atomic<bool> gPauseMessagePending{false};
std::atomic<bool> gResumeMessagePending{false};

// The engine's threads are stopped first; the process then ends without running static destructors, which
// could wait for a thread that a half-done start-up left behind.
void ExitAfterFatalStartupFailure(const char* message)
{
    (void)message;
    PlayerAbortStartup();
    std::fflush(nullptr);
    std::_Exit(1);
}
FatalStartupExitFunction gFatalExit = &ExitAfterFatalStartupFailure;

// The console line of a failed start-up stage, then the exit with status 1.
void FailStartup(const char* message)
{
    PrintConsole("   %s\n", message);
    gFatalExit(message);
}

void Call(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

void SendApplicationPause(bool paused)
{
    MessageData data;
    data.SetBool(paused, kOnApplicationPause.parameterType);
    SendMessageToActiveGameObjects(kOnApplicationPause, data);
}

void DeliverQueuedNativeMessages()
{
    DeliverNativeMessages();
}

// The platform layer's two player-loop slots: the deferred engine messages before the fixed updates, and
// the native message queue after the late updates.
void RegisterPlatformPlayerLoopSlots()
{
    SetPlayerLoopSlot(PlayerLoopSlot::DeferredEngineMessages, &VelmoDeliverDeferredEngineMessages);
    SetPlayerLoopSlot(PlayerLoopSlot::NativeMessages, &DeliverQueuedNativeMessages);
}

void UnregisterPlatformPlayerLoopSlots()
{
    ClearPlayerLoopSlot(PlayerLoopSlot::DeferredEngineMessages, &VelmoDeliverDeferredEngineMessages);
    ClearPlayerLoopSlot(PlayerLoopSlot::NativeMessages, &DeliverQueuedNativeMessages);
}

// Copies the settings that the platform layer reads from the loaded player settings.
void PublishPlatformPlayerSettings()
{
    PlatformPlayerSettings settings;
    settings.defaultScreenOrientation = GetDefaultScreenOrientation();
    settings.allowedAutorotateToPortrait = GetAllowedAutorotateToPortrait();
    settings.allowedAutorotateToPortraitUpsideDown = GetAllowedAutorotateToPortraitUpsideDown();
    settings.allowedAutorotateToLandscapeLeft = GetAllowedAutorotateToLandscapeLeft();
    settings.allowedAutorotateToLandscapeRight = GetAllowedAutorotateToLandscapeRight();
    settings.useOSAutorotation = GetUseOSAutorotation();
    settings.deferSystemGesturesMode = GetDeferSystemGesturesMode();
    settings.hideHomeButton = GetHideHomeButton();
    settings.accelerometerFrequency = GetAccelerometerFrequency();
    SetPlatformPlayerSettings(settings);
}

void RunPlayerLoopOnce()
{
    ++gState.playerLoopSteps;
    PlayerLoop();
}

} // namespace

void SetEngineLifecycleHooks(const EngineLifecycleHooks& hooks)
{
    gHooks = hooks;
}

const EngineLifecycleHooks& GetEngineLifecycleHooks()
{
    return gHooks;
}

FatalStartupExitFunction SetFatalStartupExitFunction(FatalStartupExitFunction function)
{
    FatalStartupExitFunction previous = gFatalExit;
    gFatalExit = function != nullptr ? function : &ExitAfterFatalStartupFailure;
    return previous;
}

bool IsFirstSceneActive()
{
    return gState.firstSceneActive;
}

int GetPlayerLoopStepCount()
{
    return gState.playerLoopSteps;
}

void ResetEngineLifecycle()
{
    gState = LifecycleState();
    gDisplayListChanged = false;
    gCameraAuthorizationChanged = false;
    gPauseMessagePending = false;
    gResumeMessagePending = false;
}

double GetTimeSinceStartup()
{
    // The engine clock is monotonic (or virtual), so the time never runs backwards; the first call fixes
    // the base and answers 0.
    Clock& clock = GetClock();
    const uint64_t ticks = clock.GetTicks();
    if (!gState.hasTimeBase)
    {
        gState.hasTimeBase = true;
        gState.timeBaseTicks = ticks;
        return 0.0;
    }
    const ClockTimebase timebase = clock.GetTimebase();
    if (timebase.denominator == 0 || ticks <= gState.timeBaseTicks)
        return 0.0;
    const double nanoseconds = static_cast<double>(ticks - gState.timeBaseTicks) * timebase.numerator /
                               timebase.denominator;
    return nanoseconds * 1e-9;
}

extern "C" {

void VelmoInitStartTime()
{
    GetTimeSinceStartup();
}

void VelmoInitRuntime(int argc, const char* const* argv)
{
    // "<bundle>/Data/boot.config" and the command line ("no boot config - using default values" when the
    // file is missing), the graphics threading mode flags, then the runtime support.
    const char* bundlePath = gHooks.bundlePath != nullptr ? gHooks.bundlePath() : "";
    InitRuntimeSettings(bundlePath, argc, argv);
    gState.noGraphics = HasCommandLineArgument("nographics");
    ParseGfxThreadingModeFlags();
    InitRuntimeSupport();
}

void VelmoInitApplicationNoGraphics(const char* bundlePath)
{
    const core::string dataPath = AppendPathName(bundlePath, "Data");
    const core::string managedPath = AppendPathName(dataPath, "Managed");
    if (gHooks.initializeScriptingRuntime != nullptr && !gHooks.initializeScriptingRuntime(managedPath.c_str()))
    {
        FailStartup("Korlex intialization failed");
        return;
    }

    // The "res:" blobs of the bundle's resource folder.
    gState.assetCatalog = VELMO_NEW(AssetCatalogFileSystemHandler, kMemPermanent)(
        "res:", AppendPathName(bundlePath, "Resources"));
    GetFileSystem().MountHandler(gState.assetCatalog);

    if (!PlayerInitEngineNoGraphics(dataPath.c_str(), bundlePath))
    {
        FailStartup("engine intialization failed");
        return;
    }

    RegisterPlatformPlayerLoopSlots();
    PublishPlatformPlayerSettings();
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.InitOrientationSettings(GetPlatformPlayerSettings());
    screen.ApplyDefaultOrientation(GetDefaultScreenOrientation());
}

void VelmoInitApplicationGraphics()
{
    if (InitializeGfxDevice() == nullptr)
    {
        FailStartup("gfx device intialization failed");
        return;
    }
    if (!PlayerInitEngineGraphics(false))
    {
        FailStartup("gfx intialization failed");
        return;
    }
    Call(gHooks.startMotionSensors);
    VelmoResetTouches();
}

void VelmoLoadApplication()
{
    // Neither splash ads nor the engine splash screen are shown on this platform, so there is no loading
    // phase: the first scene is loaded before the first frame.
    Call(gHooks.sendDisplayListToScripts);
    LoadFirstScene(false);
    gState.firstSceneActive = true;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->RestartFrameStats();
}

void VelmoPlayerLoopStep(bool batchMode)
{
    SetBatchmode(batchMode);
    SetRenderingEnabled(!batchMode && !gState.noGraphics);
    if (gState.firstSceneActive)
        RunPlayerLoopOnce();
    else
        gState.firstSceneActive = true;

    // Quit handling: a quit request ends the process, an unload request stops the frames.
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    if (input->IsQuitRequested())
    {
        VelmoCleanup();
        Call(gHooks.performQuit);
    }
    else if (input->IsStopRequested())
    {
        VelmoCleanup();
        Call(gHooks.stopDisplayLink);
    }
}

void VelmoPlayerLoop()
{
    // A command-line batch run keeps its flag: the shell's frames run the step with it.
    VelmoPlayerLoopStep(IsBatchmode());
}

void VelmoInputProcess()
{
    if (GetPlayerPause() != 0 || !IsEngineInitialized())
        return;
    if (!gState.firstInputFrameDone)
    {
        VelmoResetTouches();
        gState.firstInputFrameDone = true;
    }
    Call(gHooks.updateMotionSensors);
    VelmoProcessTouches();
    Call(gHooks.updateGameControllers);
}

void VelmoDeliverDeferredUIRequests()
{
    if (ConsumeKeyboardShowRequest())
        Call(GetKeyboardShellHooks().present);
}

void VelmoSetPlayerFocus(int focus)
{
    SetPlayerFocus(focus != 0);
}

void VelmoCheckPauseThread()
{
    if (!CurrentThread::IsMainThread())
    {
        std::fputs("Warning: Calling VelmoPause functions should be done on the main thread!", stdout);
        std::fflush(stdout);
    }
}

void VelmoPause(int pause)
{
    VelmoCheckPauseThread();
    if (!gState.pauseMessageSentEarly)
        SendApplicationPause(pause == 1);
    gState.pauseMessageSentEarly = false;
    SetPlayerPause(pause != 0 ? 2 : 0, true);
    PlayerPrefs::Sync();
}

bool VelmoIsPaused()
{
    return GetPlayerPause() == 2;
}

void VelmoWillPause()
{
    VelmoCheckPauseThread();
    if (VelmoIsPaused() || gResumeMessagePending)
        return;
    gState.pauseMessageSentEarly = true;
    VelmoQueuePauseMessage();
}

void VelmoWillResume()
{
    VelmoCheckPauseThread();
    if (!VelmoIsPaused() || gPauseMessagePending)
        return;
    gState.pauseMessageSentEarly = true;
    VelmoQueueResumeMessage();
}

void VelmoMarkDisplayListChanged()
{
    gDisplayListChanged = true;
}

void VelmoMarkCameraAuthorizationChanged()
{
    gCameraAuthorizationChanged = true;
}

void VelmoQueuePauseMessage()
{
    gPauseMessagePending = true;
}

void VelmoQueueResumeMessage()
{
    gResumeMessagePending = true;
}

bool VelmoIsPauseMessageQueued()
{
    return gPauseMessagePending;
}

bool VelmoIsResumeMessageQueued()
{
    return gResumeMessagePending;
}

void VelmoDeliverDeferredEngineMessages()
{
    if (gDisplayListChanged.exchange(false))
        Call(gHooks.sendDisplaysUpdated);
    if (gCameraAuthorizationChanged.exchange(false))
        Call(gHooks.deliverCameraAuthorization);
    if (gPauseMessagePending.exchange(false))
        SendApplicationPause(true);
    if (gResumeMessagePending.exchange(false))
        SendApplicationPause(false);
}

void VelmoDidReceiveMemoryWarning()
{
    NotifyLowMemory();
}

bool VelmoRunInBackground()
{
    return GetUseCustomAppBackgroundBehavior();
}

int VelmoGetTargetFrameRate()
{
    return GetDisplayLinkTargetFrameRate();
}

void VelmoCleanup()
{
    if (gState.assetCatalog != nullptr)
    {
        GetFileSystem().UnmountHandler(gState.assetCatalog);
        VELMO_DELETE(gState.assetCatalog, kMemPermanent);
        gState.assetCatalog = nullptr;
    }
    // The player's clean-up ends with the preferences written and the touch state reset; both live in this
    // layer, so they follow it here.
    if (PlayerCleanup(true))
    {
        PlayerPrefs::Sync();
        VelmoResetInputState();
    }
    UnregisterPlatformPlayerLoopSlots();
    Call(gHooks.destroyDisplayBuffers);
    DestroyGfxDevice();
    PlayerShutdownRuntime();
}

} // extern "C"
