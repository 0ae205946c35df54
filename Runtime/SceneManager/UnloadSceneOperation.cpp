#include "Runtime/SceneManager/UnloadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

void UnloadSceneOperation::FinishOnMainThread()
{
    if (RuntimeSceneManager* manager = GetSceneManager())
        if (RuntimeScene* scene = manager->GetSceneByHandle(m_SceneHandle))
        {
            manager->UnloadSceneContents(*scene);
            manager->RemoveScene(*scene);
        }
    SetProgress(1.0f);
    m_SceneHandle = 0;
}
