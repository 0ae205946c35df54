#pragma once
// The scene's navigation settings (level manager slot 27): the baked NavMeshData of the scene. The class
// also starts and stops the navigation runtime: its class initialisation makes the nav mesh manager and
// hooks the scene events through which each scene's data is loaded and unloaded.
#include "Modules/AI/Components/NavMeshData.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

class DeferredAwakeList;
class GenericSlowGarbageCollector;

namespace Nav
{

class NavMeshSettings : public LevelGameManager
{
    VELMO_DECLARE_OBJECT(NavMeshSettings, LevelGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    NavMeshSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~NavMeshSettings() override {}

    static void InitializeClass();
    static void CleanupClass();

    // The scene event hooks.
    static void OnSceneLoaded(int sceneHandle, DeferredAwakeList* objects, int loadMode);
    static void OnSceneUnloading(int sceneHandle);
    static void OnScenesMerged(int sourceScene, int destinationScene);
    static void OnCollectUnusedAssets(GenericSlowGarbageCollector* collector);

    PPtr<NavMeshData> m_NavMeshData;
};

} // namespace Nav
