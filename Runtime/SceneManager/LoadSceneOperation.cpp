#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/EngineClassIDs.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/SceneLevelManagers.h"
#include "Runtime/SceneManager/SceneMessages.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
// The asset classes whose objects of a level are integrated before activation instead of waking with it.
class ActivationAssetClasses
{
  public:
    ActivationAssetClasses()
    {
        static const char* const kNames[kCount] = {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"};
        for (size_t i = 0; i < kCount; ++i)
            m_Types[i] = GetTypeRegistry().FindTypeByName(kNames[i]);
    }
    bool WakesBeforeActivation(const RuntimeTypeRecord* type) const
    {
        if (type == nullptr)
            return true;
        for (const RuntimeTypeRecord* asset : m_Types)
            if (asset != nullptr && type->IsDerivedFrom(asset))
                return true;
        return false;
    }

  private:
    static constexpr size_t kCount = 6;
    const RuntimeTypeRecord* m_Types[kCount];
};

class PersistentManagerLock
{
  public:
    explicit PersistentManagerLock(PathNamePersistentManager& manager) : m_Manager(manager) { m_Manager.Lock(); }
    ~PersistentManagerLock() { m_Manager.Unlock(); }
    PersistentManagerLock(const PersistentManagerLock&) = delete;
    PersistentManagerLock& operator=(const PersistentManagerLock&) = delete;

  private:
    PathNamePersistentManager& m_Manager;
};
} // namespace

SceneLoadTimingListeners& GetSceneLoadTimingListeners()
{
    static SceneLoadTimingListeners listeners;
    return listeners;
}

SceneLoadFinishedListeners& GetSceneLoadFinishedListeners()
{
    static SceneLoadFinishedListeners listeners;
    return listeners;
}

LoadSceneOperation::LoadSceneOperation(RuntimeScene& scene, const char* levelFile, LoadSceneMode mode,
                                       bool requiresCompletionNextFrame)
    : LoadOperation(kMemFile), m_Scene(&scene), m_LevelFile(levelFile, kMemString), m_Mode(mode),
      m_AllowActivation(true), m_IntegrationDelay(false), m_RequiresCompletion(requiresCompletionNextFrame)
{
    scene.Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

LoadSceneOperation* CreateLoadSceneOperation(RuntimeScene& scene, const char* levelFile, LoadSceneMode mode,
                                             bool requiresCompletionNextFrame)
{
    LoadSceneOperation* operation =
        VELMO_NEW(LoadSceneOperation, kMemFile)(scene, levelFile, mode, requiresCompletionNextFrame);
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->AddLoadingScene(scene);
    PreloadManager& preload = GetPreloadManager();
    preload.QueueOperation(*operation);
    // Queued behind the scene, it runs after the previous scenes are gone.
    if (mode == kLoadSceneSingle)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    return operation;
}

// Loading thread

void LoadSceneOperation::CollectPreloadList(dynamic_array<int>& preload)
{
    const core::string& shared = m_Scene->GetSharedAssetsFile();
    if (shared.empty())
        return;
    PathNamePersistentManager& manager = GetLoadingManager();
    Object* object = manager.LoadObjectOnLoadingThread(manager.GetInstanceIDFromPathAndFileID(shared.c_str(), 1));
    if (PreloadData* data = ObjectDynamicCast<PreloadData>(object))
    {
        for (const PPtr<Object>& asset : data->m_Assets)
            preload.push_back(asset.GetInstanceID());
        GetAssetBundleManager().CompletePreloadList(data->m_Dependencies, preload);
    }
    // A scene of a bundle: the bundle's container names the scene's run of its preload table.
    else if (AssetBundle* bundle = ObjectDynamicCast<AssetBundle>(object))
    {
        const core::string scenePath = bundle->NormalizeName(m_Scene->GetPath().c_str());
        const std::pair<size_t, size_t> entries = bundle->FindContainerEntries(scenePath.c_str());
        for (size_t i = entries.first; i < entries.second; ++i)
            bundle->GetPreloadRun(bundle->m_Container[i].second, preload);
    }
}

void LoadSceneOperation::RunOnLoadingThread()
{
    PathNamePersistentManager& manager = GetLoadingManager();
    dynamic_array<int> preload(kMemSerialization);
    CollectPreloadList(preload);

    const core::string error = manager.OpenLevelFile(m_LevelFile.c_str());
    if (!error.empty())
    {
        ErrorString(error.c_str());
        SetFailed();
    }

    // The level's objects, global managers left out; the positions of those that wake with the scene.
    dynamic_array<int64_t> levelObjects(kMemSerialization);
    dynamic_array<size_t> wakePositions(kMemSerialization);
    {
        PersistentManagerLock lock(manager);
        dynamic_array<FileObjectInfo> objects(kMemSerialization);
        manager.ListFileObjects(m_LevelFile.c_str(), objects);
        const RuntimeTypeRecord* globalManager = TypeOf<GlobalGameManager>();
        const ActivationAssetClasses assetClasses;
        for (const FileObjectInfo& object : objects)
        {
            if (object.type != nullptr && object.type->IsDerivedFrom(globalManager))
                continue;
            if (!assetClasses.WakesBeforeActivation(object.type))
                wakePositions.push_back(levelObjects.size());
            levelObjects.push_back(object.localID);
        }
    }

    PersistentLoadRequest request;
    PrepareLoadRequest(request, static_cast<float>(preload.size() + levelObjects.size()));
    manager.LoadObjectsThreaded(preload.data(), preload.size(), request, false);
    preload.clear_dealloc();

    const MemLabelId sceneLabel = m_Scene->GetMemoryLabel();
    manager.SetFileObjectLabel(m_LevelFile.c_str(), sceneLabel);
    const core::string& shared = m_Scene->GetSharedAssetsFile();
    if (!shared.empty())
    {
        dynamic_array<int> sharedIDs(kMemSerialization);
        manager.LoadFileObjects(shared.c_str(), nullptr, 0, sharedIDs, kLoadFileObjectsAsAssets, request);
    }
    HandOverIntegrations();

    {
        PersistentManagerLock lock(manager);
        dynamic_array<int> levelIDs(kMemSerialization);
        manager.LoadFileObjects(m_LevelFile.c_str(), levelObjects.data(), levelObjects.size(), levelIDs,
                                kLoadFileObjectsAsSceneObjects, request);
        dynamic_array<int> wakeIDs(kMemSerialization);
        for (size_t position : wakePositions)
            if (levelIDs[position] != 0)
                wakeIDs.push_back(levelIDs[position]);
        manager.FillDeferredAwakeList(wakeIDs.data(), wakeIDs.size(), m_AwakeList);
        HandOverIntegrations();
        if (!manager.IsFileKept(m_LevelFile.c_str()))
            manager.CloseSerializedFile(m_LevelFile.c_str());
        if (!shared.empty() && !manager.IsFileKept(shared.c_str()))
            manager.CloseSerializedFile(shared.c_str());
    }
    SetProgress(kLoadingProgressShare);
}

// Main thread

bool LoadSceneOperation::IntegrateWithinBudget(int budgetMs)
{
    if (!LoadOperation::IntegrateWithinBudget(budgetMs))
        return false;
    // Activation comes one step after the queues have drained.
    if (!m_IntegrationDelay && GetState() == kPreloadOperationPerformed)
    {
        m_IntegrationDelay = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::WakeSceneObjects()
{
    CollectLevelManagers(*m_Scene, &m_AwakeList);
    if (m_Mode != kLoadSceneAdditive)
        InstallLevelManagers(*m_Scene);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeSceneAwake.Invoke(m_Scene->GetHandle(), &m_AwakeList, m_Mode);
    m_AwakeList.AwakeAll();
    callbacks.afterSceneAwake.Invoke(m_Scene->GetHandle(), &m_AwakeList, m_Mode);
}

void LoadSceneOperation::ActivateAdditive()
{
    m_AwakeList.RegisterAll();
    WakeSceneObjects();
}

void LoadSceneOperation::DestroyPreviousScenes()
{
    const uint64_t start = GetClock().GetTicks();
    dynamic_array<int> gameObjects(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(TypeOf<GameObject>(), gameObjects, false);
    dynamic_array<int> doomed(kMemTempAlloc);
    for (int instanceID : gameObjects)
    {
        Object* object = FindLiveObject(instanceID);
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontSaveInEditor) == 0)
            doomed.push_back(instanceID);
    }
    // Roots first (their hierarchies go with them), then whatever is left.
    for (int instanceID : doomed)
        if (GameObject* gameObject = ObjectDynamicCast<GameObject>(FindLiveObject(instanceID)))
        {
            Transform* transform = ObjectDynamicCast<Transform>(gameObject->GetTransformComponent());
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObjectImmediate(gameObject);
        }
    for (int instanceID : doomed)
        if (Object* object = FindLiveObject(instanceID))
            DestroyObjectImmediate(object);
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->DropUnusedScenes();
    GlobalCallbacks::Get().scenesUnloaded.Invoke();
    PrintConsole(kUnloadTime, TicksToMilliseconds(GetClock().GetTicks() - start));
}

void LoadSceneOperation::ActivateSingle()
{
    // The on-screen keyboard would be dismissed here; this player has none yet.
    // Objects under DontDestroyOnLoad roots carry hide flag 4 while the previous scenes are destroyed.
    dynamic_array<int> kept(kMemTempAlloc);
    dynamic_array<int> marked(kMemTempAlloc);
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->CollectDontDestroyOnLoadObjects(kept);
    for (int instanceID : kept)
        if (Object* object = FindLiveObject(instanceID))
            if ((object->GetHideFlags() & kHideFlagDontSaveInEditor) == 0)
            {
                object->Object::SetHideFlags(object->GetHideFlags() | kHideFlagDontSaveInEditor);
                marked.push_back(instanceID);
            }
    DestroyPreviousScenes();
    for (int instanceID : marked)
        if (Object* object = FindLiveObject(instanceID))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kHideFlagDontSaveInEditor);

    m_AwakeList.RegisterAll();
    WakeSceneObjects();
    GlobalCallbacks::Get().levelFinished.Invoke();
    if (m_Mode != kLoadSceneFirstLevel)
    {
        MessageData data;
        data.SetInt(m_Scene->GetBuildIndex(), GetTypeRegistry().FindTypeByClassID(kTypeIDInt));
        SendMessageToActiveGameObjects(kOnLevelWasLoaded, data);
    }
    GlobalCallbacks::Get().levelLoaded.Invoke();
}

void LoadSceneOperation::FinishOnMainThread()
{
    RuntimeSceneManager* scenes = GetSceneManager();
    if (scenes != nullptr)
        scenes->BeginIntegration(*m_Scene);
    FreeQueues();
    if (m_Mode == kLoadSceneAdditive)
        ActivateAdditive();
    else
        ActivateSingle();
    if (scenes != nullptr)
        scenes->EndIntegration(*m_Scene, m_Mode);
    GetSceneLoadFinishedListeners().Invoke(m_Scene->GetHandle(), m_Mode);
    m_AwakeList.Clear();
    SetProgress(1.0f);
}

void LoadSceneOperation::ReportTimings(float performMs, float finishMs, float integrationMs, float totalMs)
{
    const SceneLoadTimings timings{m_Scene->GetBuildIndex(), performMs, finishMs, integrationMs, totalMs};
    GetSceneLoadTimingListeners().Invoke(timings, m_Scene->GetName().c_str());
}
