#pragma once
// The scene manager's record of one scene: not an engine object. Game objects belong to a scene through
// their root transforms, which sit on the scene's root list. Records are reference-counted (atomically):
// the scene manager's lists and a scene's load operation each hold one, since an operation may outlive the
// scene's removal from the list; the last release destroys the record and frees it with its label.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Transform/TransformSceneRoots.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

enum SceneLoadingState : int
{
    kSceneNotLoaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
    kSceneUnloading = 3,
};

// Global manager slots 24-27 hold the active scene's level managers.
inline constexpr int kFirstLevelManagerSlot = 24;
inline constexpr int kLevelManagerCount = 4;

class RuntimeScene : public ThreadSharedObject<RuntimeScene>
{
  public:
    // label: "SceneLoad" for scenes made by a load, "SceneManager" for the others.
    RuntimeScene(MemLabelId label, int handle, const char* path, const char* sharedAssetsFile, int buildIndex);
    // Roots still listed leave the list and lose their scene.
    ~RuntimeScene();

    int GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    // The path's last component without its extension.
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    const core::string& GetSharedAssetsFile() const { return m_SharedAssetsFile; }
    int GetBuildIndex() const { return m_BuildIndex; }
    const uint8_t* GetGUID() const { return m_GUID; }
    SceneLoadingState GetState() const { return m_State; }
    void SetState(SceneLoadingState state) { m_State = state; }
    bool IsLoaded() const { return m_State == kSceneLoaded; }

    // Instance ids of the scene's managers of slots 24-27 (0: none).
    int GetLevelManager(int index) const { return m_LevelManagers[index]; }
    void SetLevelManager(int index, int instanceID) { m_LevelManagers[index] = instanceID; }

    // The root list (its head node).
    SceneRootListNode& GetRoots() { return m_Roots; }
    int GetRootCount() const;
    // The first root transform, or null.
    Transform* GetFirstRoot() const;
    // Unlinks every root and clears its scene pointer.
    void DetachAllRoots();

  private:
    int m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsFile;
    uint8_t m_GUID[16];
    int m_BuildIndex;
    SceneLoadingState m_State;
    int m_LevelManagers[kLevelManagerCount];
    SceneRootListNode m_Roots;
};
