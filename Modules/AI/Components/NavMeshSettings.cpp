#include "Modules/AI/Components/NavMeshSettings.h"

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Nav
{
namespace
{
// The additive scene load modes: the scene brings its own settings object.
bool IsAdditiveLoad(int loadMode)
{
    return loadMode == 1 || loadMode == 5;
}
} // namespace

void NavMeshSettings::InitializeClass()
{
    InitializeNavMeshManager();
    SetAgentSettingsLookup(&FindAgentSettings);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneUnloaded.Register(&OnSceneUnloading);
    callbacks.afterSceneAwake.Register(&OnSceneLoaded);
    callbacks.unusedAssetRoots.Register(&OnCollectUnusedAssets);
    callbacks.scenesMerged.Register(&OnScenesMerged);
}

void NavMeshSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloading);
    callbacks.afterSceneAwake.Unregister(&OnSceneLoaded);
    callbacks.unusedAssetRoots.Unregister(&OnCollectUnusedAssets);
    callbacks.scenesMerged.Unregister(&OnScenesMerged);
    SetAgentSettingsLookup(nullptr);
    CleanupNavMeshManager();
}

void NavMeshSettings::OnSceneLoaded(int sceneHandle, DeferredAwakeList* objects, int loadMode)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return;
    NavMeshSettings* settings = nullptr;
    if (IsAdditiveLoad(loadMode))
    {
        if (objects)
            objects->ForEach(
                [&settings](Object& object)
                {
                    if (!settings)
                        settings = ObjectDynamicCast<NavMeshSettings>(&object);
                });
    }
    else
        settings = ObjectDynamicCast<NavMeshSettings>(
            GameManagerTable::GetManagerIfExists(kManagerSlotNavMeshSettings));
    if (!settings)
        return;
    NavMeshData* data = settings->m_NavMeshData;
    if (data)
        manager->LoadSceneData(sceneHandle, data);
}

void NavMeshSettings::OnSceneUnloading(int sceneHandle)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnloadSceneData(sceneHandle);
}

void NavMeshSettings::OnScenesMerged(int sourceScene, int destinationScene)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemapSceneHandle(sourceScene, destinationScene);
}

void NavMeshSettings::OnCollectUnusedAssets(GenericSlowGarbageCollector* collector)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager || !collector)
        return;
    for (int32_t i = 0; i < manager->GetSurfaceCount(); ++i)
        if (NavMeshData* data = manager->GetSurfaceData(i))
            collector->MarkInstanceID(data->GetInstanceID());
}

template <class TransferFunction> void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)

} // namespace Nav
