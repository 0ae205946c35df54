#include "Runtime/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"

void UnloadUnusedAssetsOperation::RunOnLoadingThread()
{
    if (PathNamePersistentManager* manager = GetPathNamePersistentManager())
        manager->UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::FinishOnMainThread()
{
    UnloadUnusedAssets(m_IncludeManagedReferences);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeManagedReferences)
{
    UnloadUnusedAssetsOperation* operation =
        VELMO_NEW(UnloadUnusedAssetsOperation, kMemDefault)(includeManagedReferences);
    GetPreloadManager().QueueOperation(*operation);
    return operation;
}
