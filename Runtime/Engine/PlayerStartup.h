#pragma once
// The player's start-up and shut-down, called by the platform layer's start-up stages and its
// clean-up. Every function runs on the main thread; the order of their steps is the contract.
//
// Start-up: InitRuntimeSupport, PlayerInitEngineNoGraphics, (the graphics device), PlayerInitEngineGraphics,
// LoadFirstScene; while the first scene loads in the background the frame step runs RenderLoadingFrame.
// Shut-down: PlayerCleanup, then PlayerShutdownRuntime.
class LoadSceneOperation;

// Once per process run (until PlayerShutdownRuntime): records the calling thread as the main thread,
// prepares its allocator, creates the engine file system and runs the runtime initialisations.
void InitRuntimeSupport();
inline void PlayerEarlyInitialize()
{
    InitRuntimeSupport();
}

// Makes the player's persistent manager, reads the player data from dataPath (the file system's
// current directory from now on) with the default resources remapped into it, runs InitializeEngine,
// loads the early global managers of "globalgamemanagers" and runs the engine-start callbacks (the
// build settings' version check). False, after its message, when a step fails.
bool PlayerInitEngineNoGraphics(const char* dataPath, const char* applicationPath);

// InitializeEngineGraphics, then every global manager of "globalgamemanagers" with the preload data of
// "globalgamemanagers.assets", then the engine-start-with-graphics callbacks. False, after its message,
// when a step fails. The argument has no effect.
bool PlayerInitEngineGraphics(bool unused = false);

// Resets the time, makes an empty active scene, runs the before-first-scene callbacks and loads
// "level0" with "sharedassets0.assets": in the background (the operation is returned with one reference
// for the caller) or at once (null is returned). A "level0" missing from the player data is logged as
// an error and remembered (DidFirstSceneFail); the load then activates an empty scene.
LoadSceneOperation* LoadFirstScene(bool background);
// Whether the last LoadFirstScene found no "level0". A batch run ends with status 1 then.
bool DidFirstSceneFail();

// One frame while the player loop does not run (the loading phase): without rendering only the
// end-of-frame drain and the allocators' frame maintenance; with rendering also an empty device frame,
// presented when asked. Nothing before the engine is initialised.
void RenderLoadingFrame(bool present);

// The player's clean-up: the shut-down callbacks, "OnApplicationQuit" to every active game object when
// quitting, the preload manager, CleanupEngine, the persistent manager and the input state. False, and
// nothing done, when the engine is not initialised (a second call).
bool PlayerCleanup(bool quitting);
// Undoes a start-up that failed after InitializeEngine (nothing when the engine did not start); the
// shell ends the process afterwards.
void PlayerAbortStartup();
// Stops the loading thread and unloads the scenes being loaded.
void PlayerReset();
// The file layer's cached files, the runtime clean-ups in reverse order, then the allocators. Nothing
// unless InitRuntimeSupport ran, and nothing the second time.
void PlayerShutdownRuntime();
inline void PlayerFinalCleanup()
{
    PlayerShutdownRuntime();
}
