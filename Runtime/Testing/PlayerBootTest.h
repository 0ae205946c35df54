#pragma once
// Tests that boot the whole player from a data folder the data writer made: the start-up without a display,
// the first scene's load run to its end, and the shut-down that leaves the process ready for the next boot.
// Only test binaries that link the player core include this.
#include <thread>
#include "Runtime/Engine/PlayerStartup.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/PreloadManagerOperation.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"

// Runtime support, the engine over the folder, the graphics device (the device-less client in batch mode)
// and the engine's graphics part; false when a step failed.
inline bool BootPlayerForTest(const char* dataFolder)
{
    InitRuntimeSupport();
    return PlayerInitEngineNoGraphics(dataFolder, dataFolder) && InitializeGfxDevice() != nullptr &&
           PlayerInitEngineGraphics(false);
}

// Loads the build's first scene in the background and runs loading frames until the load is done (at most
// 100 frames after its loading-thread half); false when it did not finish.
inline bool LoadFirstSceneForTest()
{
    LoadSceneOperation* operation = LoadFirstScene(true);
    if (operation == nullptr)
        return false;
    GetPreloadManager().IntegratePerFrame();
    RenderLoadingFrame(false);
    while (operation->GetState() < kPreloadOperationPerformed)
        std::this_thread::yield();
    for (int frames = 0; !operation->IsDone() && frames < 100; ++frames)
    {
        GetPreloadManager().IntegratePerFrame();
        RenderLoadingFrame(false);
    }
    const bool done = operation->IsDone();
    operation->Release();
    return done;
}

// The player's clean-up (or the aborted start-up's), the device and the runtime support go; the player's
// state is reset for the next boot.
inline void ShutdownPlayerForTest()
{
    if (!PlayerCleanup(true))
        PlayerAbortStartup();
    DestroyGfxDevice();
    PlayerShutdownRuntime();
    ResetPlayerStateForTests();
}
