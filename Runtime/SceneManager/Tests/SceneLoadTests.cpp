// Scene loading end to end with writer-made build scenes: the first level read on the loading thread and
// activated in one main-thread integration step, activation held by scripts, single-mode loads replacing
// the loaded scenes (DontDestroyOnLoad objects kept), additive loads, level managers, and a level file
// that cannot be read.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class SceneLoadTest : public SceneTest
{
};

TEST_F(SceneLoadTest, TheFirstLevelLoadsOnTheLoadingThreadAndActivatesInOneIntegrationStep)
{
    WriteBuildScene(0, "Main");
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = scenes->StartSceneLoad("Assets/Scenes/Main.velmo", "level0", "sharedassets0.assets",
                                                           0, kLoadSceneFirstLevel, false, &scene);
    ASSERT_NE(nullptr, operation);
    EXPECT_EQ(kSceneLoading, scene->GetState());
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(0, scene->GetHandle() % 2);
    EXPECT_EQ("Main", std::string(scene->GetName().c_str()));

    GetPreloadManager().IntegratePerFrame();
    while (operation->GetState() == kPreloadOperationQueued)
        std::this_thread::yield();
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
    EXPECT_EQ(nullptr, FindRoot(*scene, "root")) << "nothing of the scene is awake before its activation";
    EXPECT_EQ(nullptr, scenes->GetActiveScene());

    // Every read of the virtual clock takes 1 ms: a frame integrates until its 4 ms budget is spent.
    clock.SetStep(1000000);
    // The first frame above counts: the loading thread it starts may finish the loading half before that
    // frame's integration step looks at the operation, and the delay step is then that frame.
    int frames = 1;
    while (!operation->IsDone() && frames < 10)
    {
        GetPreloadManager().IntegratePerFrame();
        ++frames;
    }
    clock.SetStep(0);
    ASSERT_TRUE(operation->IsDone());
    EXPECT_GE(frames, 2) << "one step of delay after the queues drained, then the activation";
    EXPECT_LE(frames, 5);
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_FALSE(operation->HasFailed());
    EXPECT_EQ(kSceneLoaded, scene->GetState());
    EXPECT_EQ(scene, scenes->GetActiveScene());

    GameObject* root = FindRoot(*scene, "root");
    ASSERT_NE(nullptr, root);
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_TRUE(root->IsActiveInHierarchy());
    EXPECT_EQ(1, scene->GetRootCount()) << "the child is no root";
    SerializeTestBehaviour* behaviour = root->QueryComponent<SerializeTestBehaviour>();
    ASSERT_NE(nullptr, behaviour);
    ASSERT_NE(nullptr, behaviour->target.Get());
    EXPECT_STREQ("root/child", behaviour->target->GetName());
    ASSERT_EQ(1u, behaviour->others.size());
    Object* asset = FindLiveObject(behaviour->others[0].GetInstanceID());
    ASSERT_NE(nullptr, asset) << "the preloaded asset was integrated before the activation";
    EXPECT_STREQ("shared-a", asset->GetName());
    EXPECT_TRUE(asset->IsPersistent());
    GameManager* renderSettings = scenes->GetSceneLevelManager(*scene, kManagerSlotRenderSettings);
    ASSERT_NE(nullptr, renderSettings);
    EXPECT_EQ(renderSettings, GameManagerTable::GetManager(kManagerSlotRenderSettings));
    operation->Release();
}

TEST_F(SceneLoadTest, HeldActivationKeepsProgressAtNineTenthsUntilScriptsAllowIt)
{
    WriteBuildScene(0, "Main");
    LoadSceneOperation* operation = scenes->LoadScene("Main", -1, true, false);
    ASSERT_NE(nullptr, operation);
    operation->SetAllowSceneActivation(false);
    EXPECT_EQ(-1, RunFramesUntilDone(*operation, 5));
    EXPECT_FLOAT_EQ(0.9f, operation->GetProgress());
    EXPECT_FALSE(operation->IsDone());
    operation->SetAllowSceneActivation(true);
    EXPECT_GT(RunFramesUntilDone(*operation, 3), 0);
    EXPECT_EQ(kSceneLoaded, operation->GetScene().GetState());
    operation->Release();
}

TEST_F(SceneLoadTest, ASynchronousLoadQueuedBehindAHeldLoadFinishesBothInTheNextFrame)
{
    WriteBuildScene(0, "Main");
    WriteBuildScene(1, "Second", SceneSpec{{"second-root"}, 1, {"second-asset"}});
    LoadSceneOperation* held = scenes->LoadScene("Main", -1, true, false);
    held->SetAllowSceneActivation(false);
    EXPECT_EQ(-1, RunFramesUntilDone(*held, 3));
    LoadSceneOperation* synchronous = scenes->LoadScene("", 1, true, true);
    ASSERT_NE(nullptr, synchronous);
    GetPreloadManager().IntegratePerFrame();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(synchronous->IsDone());
    held->Release();
    synchronous->Release();
}

TEST_F(SceneLoadTest, ASingleModeLoadReplacesTheLoadedScenesButKeepsDontDestroyOnLoadObjects)
{
    WriteBuildScene(0, "Main", SceneSpec{{"main-root", "kept-root"}, 1, {"main-asset"}});
    WriteBuildScene(1, "Second", SceneSpec{{"second-root"}, 1, {"second-asset"}});
    RuntimeScene* first = LoadFirstLevel();
    GameObject* kept = FindRoot(*first, "kept-root");
    ASSERT_NE(nullptr, kept);
    const int keptID = kept->GetInstanceID();
    const int mainRootID = FindRoot(*first, "main-root")->GetInstanceID();
    EXPECT_TRUE(scenes->DontDestroyOnLoad(kept));

    LogCapture capture(LogCapture::kCaptureConsole);
    LoadSceneOperation* operation = scenes->LoadScene("Second", -1, false, false);
    ASSERT_NE(nullptr, operation);
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    GetPreloadManager().WaitForAllOperations();

    EXPECT_EQ(nullptr, FindLiveObject(mainRootID)) << "the previous scene's objects are destroyed";
    ASSERT_EQ(kept, FindLiveObject(keptID));
    EXPECT_EQ(0, kept->GetHideFlags()) << "the temporary hide flag is cleared again";
    EXPECT_EQ(1, scenes->GetSceneCount()) << "the previous scene is dropped";
    RuntimeScene& second = operation->GetScene();
    EXPECT_EQ(&second, scenes->GetActiveScene());
    EXPECT_NE(nullptr, FindRoot(second, "second-root"));
    EXPECT_NE(std::string::npos, capture.ConsoleText().find("UnloadTime: "));
    EXPECT_NE(std::string::npos, capture.ConsoleText().find("unused Assets to reduce memory usage"))
        << "a single-mode load is followed by an unload of unused assets";
    operation->Release();
}

TEST_F(SceneLoadTest, AnAdditiveLoadAddsAScene)
{
    WriteBuildScene(0, "Main");
    WriteBuildScene(1, "Second", SceneSpec{{"second-root"}, 0, {"second-asset"}});
    RuntimeScene* first = LoadFirstLevel();
    LoadSceneOperation* operation = scenes->LoadScene("Assets/Scenes/Second.velmo", -1, true, false);
    ASSERT_NE(nullptr, operation);
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    RuntimeScene& second = operation->GetScene();
    EXPECT_EQ(2, scenes->GetSceneCount());
    EXPECT_EQ(first, scenes->GetActiveScene()) << "an additive scene never replaces the active one";
    EXPECT_NE(nullptr, FindRoot(*first, "root"));
    EXPECT_NE(nullptr, FindRoot(second, "second-root"));
    EXPECT_EQ(1, second.GetBuildIndex());
    operation->Release();
}

// The level-manager classes of this build cannot be made yet: the test lends the occlusion culling
// settings' class the factory of its test subclass while it runs.
class ScopedLevelManagerFactory
{
  public:
    ScopedLevelManagerFactory(int slot, const RuntimeTypeRecord* madeAs)
        : m_Record(const_cast<RuntimeTypeRecord*>(GameManagerTable::GetManagerType(slot))), m_Saved(m_Record->factory)
    {
        m_Record->factory = madeAs->factory;
    }
    ~ScopedLevelManagerFactory() { m_Record->factory = m_Saved; }

  private:
    RuntimeTypeRecord* m_Record;
    ObjectFactoryFunction m_Saved;
};

TEST_F(SceneLoadTest, DuplicateLevelManagersAreReportedAndMissingOnesCreated)
{
    WriteBuildScene(0, "Main", SceneSpec{{"root"}, 2, {"asset"}});
    ScopedLevelManagerFactory factory(kManagerSlotOcclusionCullingSettings, TypeOf<TestOcclusionCullingSettings>());
    LogCapture capture;
    RuntimeScene* scene = LoadFirstLevel();
    EXPECT_EQ(1, capture.Count("Multiple managers are loaded of type: RenderSettings"));
    Object* occlusion = FindLiveObject(scene->GetLevelManager(kManagerSlotOcclusionCullingSettings - kFirstLevelManagerSlot));
    ASSERT_NE(nullptr, occlusion) << "created with defaults";
    EXPECT_TRUE(occlusion->IsDerivedFrom(GameManagerTable::GetManagerType(kManagerSlotOcclusionCullingSettings)));
    EXPECT_EQ(occlusion, GameManagerTable::GetManager(kManagerSlotOcclusionCullingSettings)) << "installed";
}

// A level file that cannot be read is a failed load: logged, reported by the operation, and the scene
// it activates is empty.
TEST_F(SceneLoadTest, ALevelFileThatCannotBeReadIsReportedAsAFailure)
{
    WriteBuildScene(0, "Main");
    std::remove(Path("level0").c_str());
    LogCapture capture;
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = scenes->StartSceneLoad("Assets/Scenes/Main.velmo", "level0", "sharedassets0.assets",
                                                           0, kLoadSceneFirstLevel, false, &scene);
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    EXPECT_TRUE(operation->HasFailed());
    EXPECT_TRUE(capture.Has("Unknown error occurred while loading 'level0'.", kLogModeError));
    EXPECT_EQ(kSceneLoaded, scene->GetState());
    EXPECT_EQ(0, scene->GetRootCount());
    operation->Release();
    EXPECT_FALSE(scenes->LoadSceneAndWait("Assets/Scenes/Main.velmo", "level0", "sharedassets0.assets", 0,
                                          kLoadSceneSingle));
}

int gTimingBuildIndex = -2;
void RecordTimings(const SceneLoadTimings& timings, const char*)
{
    gTimingBuildIndex = timings.buildIndex;
}

TEST_F(SceneLoadTest, TimingListenersHearOfEveryFinishedLoad)
{
    WriteBuildScene(0, "Main");
    gTimingBuildIndex = -2;
    GetSceneLoadTimingListeners().Register(&RecordTimings);
    LoadFirstLevel();
    GetSceneLoadTimingListeners().Unregister(&RecordTimings);
    EXPECT_EQ(0, gTimingBuildIndex);
}
} // namespace

namespace
{
// What the load-finished listeners saw: the mode, and whether the scene was loaded by then.
struct FinishedLoad
{
    int mode;
    bool sceneLoaded;
};
std::vector<FinishedLoad> gFinishedLoads;
RuntimeSceneManager* gFinishedLoadScenes = nullptr;

void RecordFinishedLoad(int sceneHandle, int loadMode)
{
    RuntimeScene* scene = gFinishedLoadScenes->GetSceneByHandle(sceneHandle);
    gFinishedLoads.push_back({loadMode, scene != nullptr && scene->GetState() == kSceneLoaded});
}

TEST_F(SceneLoadTest, LoadFinishedListenersHearOfEveryLoadOnceTheSceneIsLoaded)
{
    WriteBuildScene(0, "Main");
    WriteBuildScene(1, "Second", SceneSpec{{"second-root"}, 0, {"second-asset"}});
    gFinishedLoads.clear();
    gFinishedLoadScenes = scenes;
    GetSceneLoadFinishedListeners().Register(&RecordFinishedLoad);
    LoadFirstLevel();
    LoadSceneOperation* operation = scenes->LoadScene("Assets/Scenes/Second.velmo", -1, true, false);
    ASSERT_NE(nullptr, operation);
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    operation->Release();
    GetSceneLoadFinishedListeners().Unregister(&RecordFinishedLoad);

    ASSERT_EQ(2u, gFinishedLoads.size());
    EXPECT_EQ(kLoadSceneFirstLevel, gFinishedLoads[0].mode);
    EXPECT_EQ(kLoadSceneAdditive, gFinishedLoads[1].mode);
    EXPECT_TRUE(gFinishedLoads[0].sceneLoaded);
    EXPECT_TRUE(gFinishedLoads[1].sceneLoaded);
}
} // namespace
