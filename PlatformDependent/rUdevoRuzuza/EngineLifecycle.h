#pragma once
// The engine's entry points for the application shell: the five start-up stages, the frame step with its
// loading phase and quit handling, focus, pause and resume with their deferred script messages, the memory
// warning and the clean-up. Every entry point runs on the main thread.

extern "C" {
// Stage 1: fixes the engine's time base (GetTimeSinceStartup answers 0 here).
void VelmoInitStartTime();
// Stage 2: boot configuration and command line, the graphics threading mode, the runtime support.
void VelmoInitRuntime(int argc, const char* const* argv);
// Stage 3: scripting runtime, the "res:" file system, the engine without graphics, the default orientation.
void VelmoInitApplicationNoGraphics(const char* bundlePath);
// Stage 4: the graphics device and the engine's graphics start-up.
void VelmoInitApplicationGraphics();
// Stage 5: the display list to scripts and the first scene.
void VelmoLoadApplication();

void VelmoInputProcess();
void VelmoPlayerLoop();
void VelmoPlayerLoopStep(bool batchMode);
void VelmoDeliverDeferredUIRequests();
void VelmoSetPlayerFocus(int focus);
void VelmoPause(int pause);
bool VelmoIsPaused();
void VelmoWillPause();
void VelmoWillResume();
void VelmoCheckPauseThread();
void VelmoDidReceiveMemoryWarning();
bool VelmoRunInBackground();
int VelmoGetTargetFrameRate();
void VelmoCleanup();

// Seconds since stage 1, from the engine's clock (monotonic, or virtual in tests and batch runs).
double GetTimeSinceStartup();

// Deferred engine messages: each flag is set here and acted on once per frame from the player loop.
void VelmoMarkDisplayListChanged();
void VelmoMarkCameraAuthorizationChanged();
void VelmoQueuePauseMessage();
void VelmoQueueResumeMessage();
bool VelmoIsPauseMessageQueued();
bool VelmoIsResumeMessageQueued();
void VelmoDeliverDeferredEngineMessages();
}

// What the engine asks of the shell and of the areas that are not built yet. Null members do nothing
// (or answer "no"). The process installs them before stage 1.
struct EngineLifecycleHooks
{
    // The shell's bundle folder (the one that holds "Data").
    const char* (*bundlePath)() = nullptr;
    // The shell: quit the process after a quit request; stop the frame source after an unload request.
    void (*performQuit)() = nullptr;
    void (*stopDisplayLink)() = nullptr;
    void (*destroyDisplayBuffers)() = nullptr;
    void (*startMotionSensors)() = nullptr;
    void (*updateMotionSensors)() = nullptr;
    void (*updateGameControllers)() = nullptr;
    // The scripting runtime: started in stage 3 (false ends the process); answers whether it is ready; the
    // managed display list and low-memory calls.
    bool (*initializeScriptingRuntime)(const char* managedPath) = nullptr;
    bool (*isScriptingRuntimeReady)() = nullptr;
    void (*sendDisplayListToScripts)() = nullptr;
    void (*sendDisplaysUpdated)() = nullptr;
    void (*deliverCameraAuthorization)() = nullptr;
};
void SetEngineLifecycleHooks(const EngineLifecycleHooks& hooks);
const EngineLifecycleHooks& GetEngineLifecycleHooks();

// The first scene is active: every frame step runs the player loop.
bool IsFirstSceneActive();
// How many player-loop frames the frame step ran (the run report's frame count).
int GetPlayerLoopStepCount();

// The console line of a fatal start-up failure ("   %s\n") and the process exit with status 1. Tests
// replace the exit so that the failure path can be observed.
typedef void (*FatalStartupExitFunction)(const char* message);
FatalStartupExitFunction SetFatalStartupExitFunction(FatalStartupExitFunction function);

// Back to the state at process start, for another run in the same process.
void ResetEngineLifecycle();
