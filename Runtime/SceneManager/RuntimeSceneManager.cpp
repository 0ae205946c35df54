#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneLevelManagers.h"
#include "Runtime/SceneManager/SceneMessages.h"
#include "Runtime/SceneManager/UnloadSceneOperation.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const SceneBuildList gNoBuildList;
const SceneBuildList* gBuildList = &gNoBuildList;
const SceneManagerScriptingInterface gNoSceneHooks;
const SceneManagerScriptingInterface* gSceneHooks = &gNoSceneHooks;
RuntimeSceneManager* gSceneManager = nullptr;

void OnSceneUnloaded(int sceneHandle)
{
    if (gSceneHooks->sceneUnloaded != nullptr)
        gSceneHooks->sceneUnloaded(sceneHandle);
}

void OnActiveSceneSwitched(int previousHandle, int newHandle)
{
    if (gSceneHooks->activeSceneChanged != nullptr)
        gSceneHooks->activeSceneChanged(previousHandle, newHandle);
}

// The level managers of the listed scenes are in use.
void MarkLevelManagers(void* manager, GenericSlowGarbageCollector* collector)
{
    RuntimeSceneManager& scenes = *static_cast<RuntimeSceneManager*>(manager);
    for (int i = 0; i < scenes.GetSceneCount(); ++i)
        for (int slot = 0; slot < kLevelManagerCount; ++slot)
            collector->MarkInstanceID(scenes.GetSceneAt(i)->GetLevelManager(slot));
}

// What the transforms ask of the scene manager.
RuntimeScene* TransformLoadingScene()
{
    return gSceneManager != nullptr ? gSceneManager->GetIntegratingScene() : nullptr;
}

RuntimeScene* TransformCurrentScene()
{
    return gSceneManager != nullptr ? gSceneManager->GetActiveScene() : nullptr;
}

void TransformAddRootToScene(RuntimeScene* scene, Transform& transform)
{
    if (gSceneManager != nullptr && scene != nullptr)
        gSceneManager->AddRootToScene(*scene, transform);
}

int TransformSceneHandle(const RuntimeScene* scene)
{
    return scene != nullptr ? scene->GetHandle() : -1;
}

int ActiveSceneHandle()
{
    RuntimeScene* scene = gSceneManager != nullptr ? gSceneManager->GetActiveScene() : nullptr;
    return scene != nullptr ? scene->GetHandle() : -1;
}

TransformSceneInterface MakeTransformSceneInterface()
{
    TransformSceneInterface scenes;
    scenes.getLoadingScene = &TransformLoadingScene;
    scenes.getCurrentScene = &TransformCurrentScene;
    scenes.addRootToScene = &TransformAddRootToScene;
    scenes.getSceneHandle = &TransformSceneHandle;
    return scenes;
}
const TransformSceneInterface kTransformSceneInterface = MakeTransformSceneInterface();

bool Contains(const dynamic_array<RuntimeScene*>& scenes, const RuntimeScene* scene)
{
    for (const RuntimeScene* listed : scenes)
        if (listed == scene)
            return true;
    return false;
}

// Every game object and component under the transform.
void CollectHierarchy(Transform& transform, dynamic_array<int>& instanceIDs)
{
    GameObject& gameObject = transform.GetGameObject();
    instanceIDs.push_back(gameObject.GetInstanceID());
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        instanceIDs.push_back(gameObject.GetComponentAtIndex(i)->GetInstanceID());
    for (int i = 0; i < transform.GetChildCount(); ++i)
        CollectHierarchy(*transform.GetChild(i), instanceIDs);
}
} // namespace

const SceneBuildList* SetSceneBuildList(const SceneBuildList* buildList)
{
    const SceneBuildList* previous = gBuildList;
    gBuildList = buildList != nullptr ? buildList : &gNoBuildList;
    return previous;
}

const SceneBuildList& GetSceneBuildList()
{
    return *gBuildList;
}

const SceneManagerScriptingInterface* SetSceneManagerScriptingInterface(const SceneManagerScriptingInterface* hooks)
{
    const SceneManagerScriptingInterface* previous = gSceneHooks;
    gSceneHooks = hooks != nullptr ? hooks : &gNoSceneHooks;
    return previous;
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_LoadingScenes(kMemDynamicArray), m_ActiveScene(nullptr),
      m_IntegratingStack(kMemDynamicArray),
      m_DontDestroyOnLoad(VELMO_NEW(RuntimeScene, kMemSceneManager)(kMemSceneManager, Object::NewInstanceID(),
                                                                    "DontDestroyOnLoad", "", -1))
{
    m_DontDestroyOnLoad->SetState(kSceneLoaded);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    callbacks.activeSceneSwitched.Register(&OnActiveSceneSwitched);
    callbacks.unusedAssetRoots.Register(&MarkLevelManagers, this);
    gSceneManager = this;
    SetTransformSceneInterface(&kTransformSceneInterface);
    SetActiveSceneHandleFunction(&ActiveSceneHandle);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    SetActiveSceneHandleFunction(nullptr);
    SetTransformSceneInterface(nullptr);
    if (gSceneManager == this)
        gSceneManager = nullptr;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
    callbacks.activeSceneSwitched.Unregister(&OnActiveSceneSwitched);
    callbacks.unusedAssetRoots.Unregister(&MarkLevelManagers, this);
    ReleaseAll(m_LoadingScenes);
    ReleaseAll(m_Scenes);
    m_DontDestroyOnLoad->Release();
}

void RuntimeSceneManager::ReleaseAll(dynamic_array<RuntimeScene*>& scenes)
{
    for (RuntimeScene* scene : scenes)
        scene->Release();
    scenes.clear();
}

// Look-ups

RuntimeScene* RuntimeSceneManager::GetSceneByHandle(int handle)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return handle == m_DontDestroyOnLoad->GetHandle() ? m_DontDestroyOnLoad : nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByPath(const char* path)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetPath() == path)
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByName(const char* name)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetName() == name)
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByBuildIndex(int buildIndex)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetBuildIndex() == buildIndex)
            return scene;
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegratingStack.empty() ? nullptr : m_IntegratingStack.back();
}

RuntimeScene* RuntimeSceneManager::GetActiveScene()
{
    return m_ActiveScene != nullptr ? m_ActiveScene : GetIntegratingScene();
}

GameManager* RuntimeSceneManager::GetSceneLevelManager(RuntimeScene& scene, int slot)
{
    if (slot < kFirstLevelManagerSlot || slot >= kFirstLevelManagerSlot + kLevelManagerCount)
        return nullptr;
    return ObjectDynamicCast<GameManager>(Object::IDToPointer(scene.GetLevelManager(slot - kFirstLevelManagerSlot)));
}

void RuntimeSceneManager::CopyLoadedScenes(dynamic_array<RuntimeScene*>& scenes)
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->GetState() != kSceneNotLoaded)
            scenes.push_back(scene);
}

// Loading

LoadSceneOperation* RuntimeSceneManager::LoadScene(const char* nameOrPath, int buildIndex, bool additive,
                                                   bool requiresCompletionNextFrame)
{
    const SceneBuildList& buildList = GetSceneBuildList();
    const int sceneCount = buildList.getSceneCount != nullptr ? buildList.getSceneCount() : 0;
    core::string path;
    core::string levelFile;
    core::string sharedAssetsFile;
    int index = buildIndex;
    // A scene of a loaded bundle comes first; its build index stays -1.
    PathNamePersistentManager* persistent = GetPathNamePersistentManager();
    if (index == -1 && nameOrPath != nullptr &&
        GetAssetBundleManager().FindScene(nameOrPath, path, levelFile, sharedAssetsFile) && persistent != nullptr &&
        persistent->IsFileKept(levelFile.c_str()) && persistent->IsFileKept(sharedAssetsFile.c_str()))
        return StartSceneLoad(path.c_str(), levelFile.c_str(), sharedAssetsFile.c_str(), -1,
                              additive ? kLoadSceneAdditive : kLoadSceneSingle, requiresCompletionNextFrame);
    path.clear();
    levelFile.clear();
    sharedAssetsFile.clear();
    if (index == -1 && buildList.getSceneIndex != nullptr && nameOrPath != nullptr)
        index = buildList.getSceneIndex(nameOrPath);
    if (index >= 0 && index < sceneCount)
    {
        path = buildList.getScenePath != nullptr ? buildList.getScenePath(index) : core::string();
        levelFile = FormatString(kLevelFileFormat, index);
        sharedAssetsFile = FormatString(kSharedAssetsFileFormat, index);
    }
    if (path.empty() && levelFile.empty())
    {
        if (buildIndex >= 0)
            ErrorString(FormatString(kSceneBuildIndexNotInBuild, buildIndex).c_str());
        else if (nameOrPath != nullptr && nameOrPath[0] != '\0')
            ErrorString(FormatString(kSceneNameNotInBuild, nameOrPath).c_str());
        else
            ErrorString(FormatString(kSceneInvalidNameAndIndex, buildIndex).c_str());
        return nullptr;
    }
    return StartSceneLoad(path.c_str(), levelFile.c_str(), sharedAssetsFile.c_str(), index,
                          additive ? kLoadSceneAdditive : kLoadSceneSingle, requiresCompletionNextFrame);
}

LoadSceneOperation* RuntimeSceneManager::StartSceneLoad(const char* path, const char* levelFile,
                                                        const char* sharedAssetsFile, int buildIndex,
                                                        LoadSceneMode mode, bool requiresCompletionNextFrame,
                                                        RuntimeScene** outScene)
{
    RuntimeScene* scene = VELMO_NEW(RuntimeScene, kMemSceneLoad)(kMemSceneLoad, Object::NewInstanceID(), path,
                                                                 sharedAssetsFile, buildIndex);
    m_Scenes.push_back(scene);
    if (outScene != nullptr)
        *outScene = scene;
    return CreateLoadSceneOperation(*scene, levelFile, mode, requiresCompletionNextFrame);
}

bool RuntimeSceneManager::LoadSceneAndWait(const char* path, const char* levelFile, const char* sharedAssetsFile,
                                           int buildIndex, LoadSceneMode mode)
{
    LoadSceneOperation* operation = StartSceneLoad(path, levelFile, sharedAssetsFile, buildIndex, mode, true);
    GetPreloadManager().WaitForAllOperations();
    const bool loaded = !operation->HasFailed();
    operation->Release();
    return loaded;
}

RuntimeScene* RuntimeSceneManager::CreateScene()
{
    RuntimeScene* scene = VELMO_NEW(RuntimeScene, kMemSceneManager)(kMemSceneManager, Object::NewInstanceID(), "", "", -1);
    m_Scenes.push_back(scene);
    CollectLevelManagers(*scene, nullptr);
    scene->SetState(kSceneLoaded);
    return scene;
}

bool RuntimeSceneManager::SetActiveScene(RuntimeScene* scene)
{
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    RuntimeScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    InstallLevelManagers(*scene);
    SendActiveSceneSwitched(previous, scene);
    return true;
}

void RuntimeSceneManager::SendActiveSceneSwitched(RuntimeScene* previous, RuntimeScene* scene)
{
    GlobalCallbacks::Get().activeSceneSwitched.Invoke(previous != nullptr ? previous->GetHandle() : 0,
                                                      scene != nullptr ? scene->GetHandle() : 0);
}

void RuntimeSceneManager::AddLoadingScene(RuntimeScene& scene)
{
    scene.SetState(kSceneLoading);
    scene.Retain();
    m_LoadingScenes.push_back(&scene);
}

void RuntimeSceneManager::BeginIntegration(RuntimeScene& scene)
{
    m_IntegratingStack.push_back(&scene);
}

void RuntimeSceneManager::EndIntegration(RuntimeScene& scene, int mode)
{
    RuntimeScene* top = GetIntegratingScene();
    if (top == nullptr)
        return;
    top->SetState(kSceneLoaded);
    for (size_t i = 0; i < m_LoadingScenes.size(); ++i)
        if (m_LoadingScenes[i] == &scene)
        {
            m_LoadingScenes.erase(m_LoadingScenes.begin() + i);
            scene.Release();
            break;
        }
    m_IntegratingStack.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(top);
    if (gSceneHooks->sceneLoaded != nullptr)
        gSceneHooks->sceneLoaded(top->GetHandle(), mode);
}

// Unloading

bool RuntimeSceneManager::CheckUnloadAllowed(RuntimeScene* scene)
{
    if (scene == nullptr || !Contains(m_Scenes, scene))
        return false;
    switch (scene->GetState())
    {
    case kSceneNotLoaded:
        return true;
    case kSceneLoading:
    case kSceneUnloading:
        return false;
    default:
        break;
    }
    int loaded = 0;
    for (RuntimeScene* listed : m_Scenes)
        loaded += listed->IsLoaded() ? 1 : 0;
    if (loaded == 1)
    {
        WarningString(FormatString(kUnloadingLastLoadedScene, scene->GetPath().c_str(), scene->GetBuildIndex()).c_str());
        return false;
    }
    return true;
}

UnloadSceneOperation* RuntimeSceneManager::UnloadSceneAsync(RuntimeScene* scene)
{
    if (!CheckUnloadAllowed(scene))
        return nullptr;
    UnloadSceneOperation* operation = VELMO_NEW(UnloadSceneOperation, kMemDefault)(scene->GetHandle());
    scene->SetState(kSceneUnloading);
    GetPreloadManager().QueueOperation(*operation);
    return operation;
}

bool RuntimeSceneManager::UnloadScene(RuntimeScene* scene)
{
    if (!CheckUnloadAllowed(scene))
        return false;
    scene->SetState(kSceneUnloading);
    UnloadSceneContents(*scene);
    RemoveScene(*scene);
    return true;
}

void RuntimeSceneManager::UnloadSceneContents(RuntimeScene& scene)
{
    if (m_ActiveScene == &scene)
    {
        RuntimeScene* next = nullptr;
        for (RuntimeScene* listed : m_Scenes)
            if (listed != &scene && listed->IsLoaded())
            {
                next = listed;
                break;
            }
        if (next != nullptr)
            SetActiveScene(next);
        else
        {
            m_ActiveScene = nullptr;
            SendActiveSceneSwitched(&scene, nullptr);
        }
    }
    while (Transform* root = scene.GetFirstRoot())
    {
        DestroyObjectImmediate(&root->GetGameObject());
        // A refused destruction (logged) leaves the root: it leaves the scene instead.
        if (scene.GetFirstRoot() == root)
            RemoveRootFromScene(*root);
    }
    GlobalCallbacks::Get().sceneUnloaded.Invoke(scene.GetHandle());
    DestroyLevelManagers(scene);
    scene.SetState(kSceneNotLoaded);
}

bool RuntimeSceneManager::RemoveScene(RuntimeScene& scene)
{
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i] == &scene)
        {
            m_Scenes.erase(m_Scenes.begin() + i);
            if (m_ActiveScene == &scene)
                m_ActiveScene = nullptr;
            scene.Release();
            return true;
        }
    return false;
}

void RuntimeSceneManager::DropUnusedScenes()
{
    for (RuntimeScene* scene : m_Scenes)
        if (scene->IsLoaded())
            GlobalCallbacks::Get().sceneUnloaded.Invoke(scene->GetHandle());
    dynamic_array<RuntimeScene*> kept(kMemDynamicArray);
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetState() == kSceneLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            DestroyLevelManagers(*scene);
            scene->DetachAllRoots();
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    dynamic_array<RuntimeScene*> loading(kMemDynamicArray);
    loading.swap(m_LoadingScenes);
    for (RuntimeScene* scene : loading)
    {
        scene->Release();
        UnloadSceneContents(*scene);
        RemoveScene(*scene);
    }
}

void RuntimeSceneManager::MergeScenes(RuntimeScene* source, RuntimeScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    while (Transform* root = source->GetFirstRoot())
    {
        root->GetSceneRootNode().InsertAtTail(destination->GetRoots());
        root->SetSceneInternal(destination);
    }
    GlobalCallbacks::Get().scenesMerged.Invoke(source->GetHandle(), destination->GetHandle());
    UnloadScene(source);
}

// Roots

void RuntimeSceneManager::AddRootToScene(RuntimeScene& scene, Transform& transform)
{
    if (transform.IsSceneRoot())
        return;
    transform.GetSceneRootNode().InsertAtTail(scene.GetRoots());
    transform.SetSceneInternal(&scene);
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        GlobalCallbacks::Get().rootAddedToScene.Invoke(gameObject);
}

void RuntimeSceneManager::RemoveRootFromScene(Transform& transform)
{
    transform.GetSceneRootNode().RemoveFromList();
    transform.SetSceneInternal(nullptr);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = ObjectDynamicCast<GameObject>(object);
    if (gameObject == nullptr)
        if (Component* component = ObjectDynamicCast<Component>(object))
            gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    Transform* transform = ObjectDynamicCast<Transform>(gameObject->GetTransformComponent());
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        WarningString(kDontDestroyOnLoadNotRoot);
        return false;
    }
    RemoveRootFromScene(*transform);
    AddRootToScene(*m_DontDestroyOnLoad, *transform);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(dynamic_array<int>& instanceIDs)
{
    SceneRootListNode& head = m_DontDestroyOnLoad->GetRoots();
    for (SceneRootListNode* node = head.next; node != &head; node = node->next)
        if (node->owner != nullptr && node->owner->GetGameObjectPtr() != nullptr)
            CollectHierarchy(*node->owner, instanceIDs);
}

void RuntimeSceneManager::DetachDontDestroyOnLoadRoots()
{
    m_DontDestroyOnLoad->DetachAllRoots();
}

RuntimeSceneManager* CreateSceneManager()
{
    if (gSceneManager == nullptr)
        VELMO_NEW(RuntimeSceneManager, kMemSceneManager)();
    return gSceneManager;
}

void DestroySceneManager()
{
    RuntimeSceneManager* manager = gSceneManager;
    VELMO_DELETE(manager, kMemSceneManager);
}

RuntimeSceneManager* GetSceneManager()
{
    return gSceneManager;
}
