#pragma once
// An asynchronous scene unload: nothing happens on the loading thread; its finish on the main thread
// unloads the scene's contents and removes it from the scene list (when the scene still exists).
#include "Runtime/Loading/PreloadManagerOperation.h"

class UnloadSceneOperation : public PreloadManagerOperation
{
  public:
    explicit UnloadSceneOperation(int sceneHandle) : PreloadManagerOperation(kMemDefault), m_SceneHandle(sceneHandle) {}

    void RunOnLoadingThread() override {}
    void FinishOnMainThread() override;

  private:
    int m_SceneHandle;
};
