#include "Runtime/Engine/PlayerStartup.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/GlobalManagerLoading.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/Engine/EngineMessages.h"
#include "Runtime/Engine/PlayerState.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ApplicationServices.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/PlayerLoop/EndOfFrameCallbacks.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Resources/DefaultResourcesPaths.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Shaders/GPUSupportCheck.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace PlayerStartupInternals
{
bool gRuntimeSupport = false;
// InitializeEngine succeeded and CleanupEngine has not run yet.
bool gEngineStarted = false;
bool gFirstSceneFailed = false;

// The engine's and the persistent manager's part of the clean-up, shared by PlayerCleanup and the
// abort of a failed start-up.
void TearDownEngine()
{
    DestroyPreloadManager();
    if (gEngineStarted)
        CleanupEngine();
    gEngineStarted = false;
    DestroyPersistentManager();
    SetPlayerLoopEnabled(false);
    SetEngineInitialized(false);
}
} // namespace PlayerStartupInternals

using namespace PlayerStartupInternals;

void InitRuntimeSupport()
{
    if (gRuntimeSupport)
        return;
    CurrentThread::RecordAsMainThread();
    GetMemoryManager().EnsureMainThreadAllocator();
    CreateEngineFileSystem();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    gRuntimeSupport = true;
}

bool PlayerInitEngineNoGraphics(const char* dataPath, const char* applicationPath)
{
    (void)applicationPath;
    gFirstSceneFailed = false;
    if (dataPath == nullptr)
        dataPath = "";
    PathNamePersistentManager* persistent = CreatePersistentManager();
    GetFileSystem().SetCurrentDirectory(dataPath);
    // The managed application class reaches the player's frame rate, quit request and loading priority.
    ApplicationServices::PlayerHooks hooks;
    hooks.setTargetFrameRate = &SetTargetFrameRate;
    hooks.getTargetFrameRate = &GetTargetFrameRate;
    // A script's quit sets the input manager's stop and quit requests; the frame step acts on them after
    // the frame (engine shut-down, then the shell's quit).
    hooks.quit = []
    {
        if (InputManager* input = GetInputManagerIfExists())
            input->Quit();
    };
    hooks.setLoadingPriority = [](int priority) { GetPreloadManager().SetLoadingPriority(priority); };
    ApplicationServices::InstallPlayerHooks(hooks);
    RemapDefaultResourcesPaths(*persistent, dataPath);

    if (!InitializeEngine())
    {
        PrintConsole("%s", kInitializeEngineFailed);
        return false;
    }
    gEngineStarted = true;

    const core::string failure = LoadEarlyGlobalManagers(kGlobalGameManagersFile);
    if (!failure.empty())
    {
        PrintConsole("%s\n", failure.c_str());
        return false;
    }
    GlobalCallbacks::Get().engineStartNoGraphics.Invoke();
    if (DidBuildSettingsVersionCheckFail())
        return false;
    WaitForNativeDebuggerIfRequested();

    SetEngineInitialized(true);
    SetPlayerLoopEnabled(true);
    return true;
}

bool PlayerInitEngineGraphics(bool)
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("%s", kInitializeEngineGraphicsFailed);
        return false;
    }
    // A device that cannot run the project (linear colour space, OpenGL version) fails the start-up.
    const core::string unsupported =
        CheckGPUSupport(GetGraphicsCaps(), IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull,
                        GetActiveColorSpace());
    if (!unsupported.empty())
    {
        PrintConsole(kGPUNotSupported, unsupported.c_str());
        return false;
    }
    const core::string failure =
        LoadAllGlobalManagers(kGlobalGameManagersFile, kGlobalGameManagersAssetsFile, 0xFFFFFFFFu);
    if (!failure.empty())
    {
        PrintConsole("%s\n", failure.c_str());
        return false;
    }
    GlobalCallbacks::Get().engineStartWithGraphics.Invoke();
    return true;
}

bool DidFirstSceneFail()
{
    return gFirstSceneFailed;
}

LoadSceneOperation* LoadFirstScene(bool background)
{
    if (TimeManager* time = GetTimeManagerIfExists())
        time->ResetTime();
    RuntimeSceneManager* scenes = GetSceneManager();
    if (scenes == nullptr)
        return nullptr; // the engine has not started
    scenes->SetActiveScene(scenes->CreateScene());
    GlobalCallbacks::Get().beforeFirstSceneLoad.Invoke();
    scenes->DetachDontDestroyOnLoadRoots();

    // A missing first level would otherwise activate an empty scene and count as a successful load.
    gFirstSceneFailed = !IsFileCreated(kFirstLevelFile);
    if (gFirstSceneFailed)
        ErrorString(kFirstSceneNotFound);

    const core::string path = GetScenePathAt(0);
    if (background)
        return scenes->StartSceneLoad(path.c_str(), kFirstLevelFile, kFirstSharedAssetsFile, 0,
                                      kLoadSceneFirstLevel, false);
    if (!scenes->LoadSceneAndWait(path.c_str(), kFirstLevelFile, kFirstSharedAssetsFile, 0, kLoadSceneFirstLevel))
        gFirstSceneFailed = true;
    return nullptr;
}

void RenderLoadingFrame(bool present)
{
    if (!IsEngineInitialized())
        return;
    if (IsRenderingEnabled() && IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.IsValidState())
        {
            ErrorString(kDeviceLostSkippedFrame);
            return;
        }
        device.BeginFrame();
        device.EndFrame();
        device.EndGeometryJobFrame();
        if (present)
            device.PresentFrame();
    }
    // Loading frames keep the frame rules of the player loop: deferred work runs and the temporary
    // allocators are recycled.
    DrainEndOfFrameCallbacks();
    GetMemoryManager().RunFrameMaintenance(false);
}

bool PlayerCleanup(bool quitting)
{
    if (!IsEngineInitialized())
        return false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerShutdown.Invoke();
    SetPlayerRunState(kPlayerQuitting);
    if (quitting)
    {
        MessageData data;
        SendMessageToActiveGameObjects(kOnApplicationQuit, data);
    }
    callbacks.shutdownReleaseCaches.Invoke();
    callbacks.shutdownDestroyData.Invoke();
    callbacks.shutdownFinal.Invoke();
    TearDownEngine();
    ResetInputState();
    SetPlayerRunState(kPlayerStopped);
    return true;
}

void PlayerAbortStartup()
{
    TearDownEngine();
    ResetInputState();
    SetPlayerRunState(kPlayerStopped);
}

void PlayerReset()
{
    GetPreloadManager().StopLoadingThread();
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->UnloadLoadingScenes();
}

void PlayerShutdownRuntime()
{
    if (!gRuntimeSupport)
        return;
    gRuntimeSupport = false;
    // The file layer lets go of its open files while the allocators that hold their records still run.
    GetAsyncReadManager().CloseAllCachedFiles();
    CleanupJobSystem();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    GetMemoryManager().RunFrameMaintenance(true);
    GetMemoryManager().CleanupThreadAllocator();
}
