#pragma once
// The fixture of the scene-loading tests: writer-made build scenes ("level<n>" with
// "sharedassets<n>.assets" and its PreloadData) in a temporary folder that is the file system's current
// directory, the real persistent manager, a scene manager, the process's preload manager (stopped and
// destroyed after each test) and a virtual clock.
#include <string>
#include <vector>
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Utilities/Clock.h"

// The level managers of the tests: render settings (slot 25) and occlusion culling settings (slot 24).
typedef TestSlotManager<25> TestRenderSettings;
typedef TestSlotManager<24> TestOcclusionCullingSettings;

struct SceneSpec
{
    // Root game objects; each gets a child "<root>/child"; the first root also a behaviour that targets
    // its child and references the first shared asset.
    std::vector<std::string> roots = {"root"};
    int renderSettings = 1;
    // The shared-assets file's assets, all listed by its PreloadData.
    std::vector<std::string> assets = {"shared-a", "shared-b"};
};

class SceneTest : public PersistentTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "level<index>" and "sharedassets<index>.assets" and lists the scene as build scene index
    // ("Assets/Scenes/<name>.velmo").
    void WriteBuildScene(int index, const char* name, const SceneSpec& spec = SceneSpec());
    // Writes a file of the data folder (the current directory) under its relative name.
    void WriteDataFile(const char* name, const std::vector<std::pair<Object*, int64_t>>& objects);
    // Waits (yielding) for the operation's loading half, then runs frames until it is done; the number of
    // frames, or -1 when maxFrames were not enough.
    int RunFramesUntilDone(PreloadManagerOperation& operation, int maxFrames = 10);
    // A first-level load of build scene 0, run to its end.
    RuntimeScene* LoadFirstLevel();
    // The root game object of a scene with the name, or null.
    static GameObject* FindRoot(RuntimeScene& scene, const char* name);

    RuntimeSceneManager* scenes = nullptr;
    VirtualClock clock;

  private:
    ScopedClock m_ScopedClock{clock};
    core::string m_PreviousDirectory;
};
