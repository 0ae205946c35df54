#pragma once
// The load of one scene: its level file ("level0", ...) with the scene's game objects, components and
// level managers, and its shared-assets file ("sharedassets0.assets", ...) whose object 1 lists the assets
// to load first (a PreloadData). The loading thread reads everything; textures, meshes, clips and sounds
// are integrated over several frames; the scene waits while scripts hold its activation; then one
// main-thread step wakes the scene's objects, destroying the previous scenes first in single mode.
//
// A level file that cannot be read is logged, the load completes and activates what it read (an empty
// scene), and the operation reports the failure (HasFailed).
#include <atomic>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Loading/LoadOperation.h"
#include "Runtime/Misc/CallbackArray.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/DeferredAwakeList.h"

// The times of a finished scene load in milliseconds.
struct SceneLoadTimings
{
    int buildIndex;
    float loadingThreadMs;
    float mainThreadFinishMs;
    float integrationMs;
    float totalMs;
};
typedef CallbackArray<void(const SceneLoadTimings& timings, const char* sceneName)> SceneLoadTimingListeners;
// Called with the timings of every finished scene load (the performance reporting registers here).
SceneLoadTimingListeners& GetSceneLoadTimingListeners();

typedef CallbackArray<void(int sceneHandle, int loadMode)> SceneLoadFinishedListeners;
// Called at the end of every scene load's main-thread step, after the scene is marked loaded and scripts
// were told, before the operation completes (the methods run on load register here).
SceneLoadFinishedListeners& GetSceneLoadFinishedListeners();

class LoadSceneOperation : public LoadOperation
{
  public:
    LoadSceneOperation(RuntimeScene& scene, const char* levelFile, LoadSceneMode mode, bool requiresCompletionNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation.store(allow); }
    bool RequiresCompletionNextFrame() const override { return m_RequiresCompletion; }
    void ReportTimings(float performMs, float finishMs, float integrationMs, float totalMs) override;
    void RunOnLoadingThread() override;
    bool IntegrateWithinBudget(int budgetMs) override;
    void FinishOnMainThread() override;

    RuntimeScene& GetScene() const { return *m_Scene; }
    LoadSceneMode GetMode() const { return m_Mode; }

  private:
    // The assets the scene needs first: the shared-assets file's PreloadData list.
    void CollectPreloadList(dynamic_array<int>& preload);
    void WakeSceneObjects();
    void ActivateAdditive();
    void ActivateSingle();
    void DestroyPreviousScenes();

    RuntimeScene* m_Scene;
    core::string m_LevelFile;
    DeferredAwakeList m_AwakeList;
    LoadSceneMode m_Mode;
    std::atomic<bool> m_AllowActivation;
    bool m_IntegrationDelay;
    bool m_RequiresCompletion;
};

// Creates the operation (label File) with the caller's reference, marks the scene loading and queues the
// operation; a single-mode load also queues an unload of unused assets behind it.
LoadSceneOperation* CreateLoadSceneOperation(RuntimeScene& scene, const char* levelFile, LoadSceneMode mode,
                                             bool requiresCompletionNextFrame);
