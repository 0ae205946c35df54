#pragma once
// The scenes of the running player: the list of scenes (loading ones included), the active one, the
// "DontDestroyOnLoad" scene, the stack of scenes whose load is finishing on the main thread, the rules on
// what may be unloaded, and the notifications to scripts. Load and unload requests become operations of
// the preload manager (LoadSceneOperation, UnloadSceneOperation). Main thread only.
//
// Scene handles come from the instance-id counter (negative, even; 0 is no scene), so they never clash
// with instance ids.
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/SceneManager/RuntimeScene.h"

class GameManager;
class LoadSceneOperation;
class Object;
class Transform;
class UnloadSceneOperation;

enum LoadSceneMode : int
{
    kLoadSceneSingle = 0,
    kLoadSceneAdditive = 1,
    // The first scene at start-up: a single-mode load without the "OnLevelWasLoaded" message.
    kLoadSceneFirstLevel = 2,
};

// The build settings' list of scenes, as scene loading needs it; installed by the player core (the
// default knows no scenes).
struct SceneBuildList
{
    int (*getSceneCount)() = nullptr;
    // The scene path at the index ("" outside the list).
    core::string (*getScenePath)(int index) = nullptr;
    // The build index of a scene name or path, -1 when the list does not have it.
    int (*getSceneIndex)(const char* nameOrPath) = nullptr;
};
const SceneBuildList* SetSceneBuildList(const SceneBuildList* buildList);
const SceneBuildList& GetSceneBuildList();

// The managed notifications, installed by the scripting bridge (null functions: nothing is sent).
struct SceneManagerScriptingInterface
{
    void (*sceneLoaded)(int sceneHandle, int mode) = nullptr;
    void (*sceneUnloaded)(int sceneHandle) = nullptr;
    void (*activeSceneChanged)(int previousHandle, int newHandle) = nullptr;
};
const SceneManagerScriptingInterface* SetSceneManagerScriptingInterface(const SceneManagerScriptingInterface* hooks);

class RuntimeSceneManager
{
  public:
    // Registers its listeners and becomes the transforms' scene manager.
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // Look-ups: the first listed scene that matches.
    virtual RuntimeScene* GetSceneByHandle(int handle);
    RuntimeScene* GetSceneByPath(const char* path);
    // Compared whole with the scene names, which never hold "/".
    RuntimeScene* GetSceneByName(const char* name);
    RuntimeScene* GetSceneByBuildIndex(int buildIndex);
    // The active scene; without one, the scene being activated (so that objects created meanwhile land
    // in it); null otherwise.
    RuntimeScene* GetActiveScene();
    RuntimeScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoad; }
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }
    RuntimeScene* GetSceneAt(int index) const { return m_Scenes[static_cast<size_t>(index)]; }
    // The scene's manager of a level-manager slot (24-27), or null.
    GameManager* GetSceneLevelManager(RuntimeScene& scene, int slot);
    // Every listed scene whose state is not "not loaded", in list order.
    void CopyLoadedScenes(dynamic_array<RuntimeScene*>& scenes);
    // The top of the stack of scenes being activated, or null.
    RuntimeScene* GetIntegratingScene() const;

    // Loads by build index, name or path; logs why and returns null when the scene cannot be resolved.
    // The caller gets one reference on the operation.
    LoadSceneOperation* LoadScene(const char* nameOrPath, int buildIndex, bool additive, bool requiresCompletionNextFrame);
    // A scene record and its load operation (caller's reference); the scene through outScene.
    LoadSceneOperation* StartSceneLoad(const char* path, const char* levelFile, const char* sharedAssetsFile,
                                       int buildIndex, LoadSceneMode mode, bool requiresCompletionNextFrame,
                                       RuntimeScene** outScene = nullptr);
    // The same, waiting for the preload manager to finish everything; false when the load failed.
    bool LoadSceneAndWait(const char* path, const char* levelFile, const char* sharedAssetsFile, int buildIndex,
                          LoadSceneMode mode);
    // A new empty loaded scene.
    RuntimeScene* CreateScene();
    // Refused unless the scene is loaded and not active already.
    bool SetActiveScene(RuntimeScene* scene);

    UnloadSceneOperation* UnloadSceneAsync(RuntimeScene* scene);
    bool UnloadScene(RuntimeScene* scene);
    bool CheckUnloadAllowed(RuntimeScene* scene);
    // Destroys the scene's roots and level managers; the scene ends not loaded.
    void UnloadSceneContents(RuntimeScene& scene);
    // Removes the scene from the list (false when it is not listed).
    bool RemoveScene(RuntimeScene& scene);
    void MergeScenes(RuntimeScene* source, RuntimeScene* destination);
    // A root game object (or a component of one) moves to the DontDestroyOnLoad scene.
    bool DontDestroyOnLoad(Object* object);
    // Instance ids of every game object and component under the DontDestroyOnLoad scene's roots.
    void CollectDontDestroyOnLoadObjects(dynamic_array<int>& instanceIDs);
    // Unlinks every root of the DontDestroyOnLoad scene (start-up, before the first scene).
    void DetachDontDestroyOnLoadRoots();

    void AddRootToScene(RuntimeScene& scene, Transform& transform);
    void RemoveRootFromScene(Transform& transform);

    // Used by the load operations and the player's reset.
    void AddLoadingScene(RuntimeScene& scene);
    void DropUnusedScenes();
    void UnloadLoadingScenes();
    void BeginIntegration(RuntimeScene& scene);
    void EndIntegration(RuntimeScene& scene, int mode);

  private:
    void SendActiveSceneSwitched(RuntimeScene* previous, RuntimeScene* scene);
    static void ReleaseAll(dynamic_array<RuntimeScene*>& scenes);

    dynamic_array<RuntimeScene*> m_Scenes;
    dynamic_array<RuntimeScene*> m_LoadingScenes;
    RuntimeScene* m_ActiveScene;
    dynamic_array<RuntimeScene*> m_IntegratingStack;
    RuntimeScene* m_DontDestroyOnLoad;
};

// The player's scene manager (label SceneManager): created at start-up, destroyed at shut-down.
RuntimeSceneManager* CreateSceneManager();
void DestroySceneManager();
// Null outside that time.
RuntimeSceneManager* GetSceneManager();
