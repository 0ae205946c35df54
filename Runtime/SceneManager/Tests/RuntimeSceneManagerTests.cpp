// The scene manager's rules: resolving load requests (with the three texts of a request that names no
// scene), which scenes may be unloaded, the active scene when the active one goes, DontDestroyOnLoad,
// merging, and asynchronous unloads through the preload manager.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/SceneManager/UnloadSceneOperation.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class RuntimeSceneManagerTest : public SceneTest
{
};

struct UnresolvedLoad
{
    const char* nameOrPath;
    int buildIndex;
    const char* message;
};

TEST_F(RuntimeSceneManagerTest, RequestsThatNameNoSceneAreRefusedWithTheirReason)
{
    for (int i = 0; i < 3; ++i)
        WriteBuildScene(i, ("Scene" + std::to_string(i)).c_str());
    const UnresolvedLoad cases[] = {
        {"", 5, "Scene with build index: 5 couldn't be loaded because it has not been added to the build settings."},
        {"Scene0", 3, "Scene with build index: 3 couldn't be loaded"},
        {"Missing", -1, "Scene 'Missing' couldn't be loaded because it has not been added to the build settings or the "
                        "AssetBundle has not been loaded."},
        {"Assets/Scenes/Missing.velmo", -1, "Scene 'Assets/Scenes/Missing.velmo' couldn't be loaded"},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const UnresolvedLoad& row : cases)
    {
        SCOPED_TRACE(std::string(row.nameOrPath) + " / " + std::to_string(row.buildIndex));
        LogCapture capture;
        EXPECT_EQ(nullptr, scenes->LoadScene(row.nameOrPath, row.buildIndex, true, false));
        EXPECT_TRUE(capture.Has(row.message, kLogModeError)) << capture.Messages();
        EXPECT_EQ(0, scenes->GetSceneCount());
    }
}

TEST_F(RuntimeSceneManagerTest, RequestsResolveByBuildIndexNameOrPath)
{
    for (int i = 0; i < 3; ++i)
        WriteBuildScene(i, ("Scene" + std::to_string(i)).c_str(), SceneSpec{{"root" + std::to_string(i)}, 0, {}});
    const struct
    {
        const char* nameOrPath;
        int buildIndex;
        int expectedIndex;
    } cases[] = {{"", 2, 2}, {"Scene1", -1, 1}, {"Assets/Scenes/Scene0.velmo", -1, 0}, {"Scene2", 0, 0}};
    for (const auto& row : cases)
    {
        LoadSceneOperation* operation = scenes->LoadScene(row.nameOrPath, row.buildIndex, true, false);
        ASSERT_NE(nullptr, operation);
        EXPECT_EQ(row.expectedIndex, operation->GetScene().GetBuildIndex());
        EXPECT_EQ("Scene" + std::to_string(row.expectedIndex), std::string(operation->GetScene().GetName().c_str()));
        operation->Release();
    }
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(4, scenes->GetSceneCount());
    EXPECT_EQ(scenes->GetSceneAt(1), scenes->GetSceneByName("Scene1"));
    EXPECT_EQ(scenes->GetSceneAt(2), scenes->GetSceneByPath("Assets/Scenes/Scene0.velmo"));
    EXPECT_EQ(scenes->GetSceneAt(0), scenes->GetSceneByBuildIndex(2));
    EXPECT_EQ(nullptr, scenes->GetSceneByName("Assets/Scenes/Scene1.velmo")) << "names hold no \"/\"";
}

std::vector<std::string> gEvents;
void OnActiveSceneSwitched(int previous, int next)
{
    gEvents.push_back("active " + std::to_string(previous) + " -> " + std::to_string(next));
}
void OnSceneUnloaded(int handle)
{
    gEvents.push_back("unloaded " + std::to_string(handle));
}

TEST_F(RuntimeSceneManagerTest, UnloadRulesAndTheActiveSceneWhenTheActiveOneGoes)
{
    WriteBuildScene(0, "Main");
    WriteBuildScene(1, "Second", SceneSpec{{"second-root"}, 0, {}});
    RuntimeScene* first = LoadFirstLevel();
    {
        LogCapture capture;
        EXPECT_FALSE(scenes->UnloadScene(first));
        EXPECT_EQ(nullptr, scenes->UnloadSceneAsync(first));
        EXPECT_EQ(2, capture.Count("Unloading the last loaded scene Assets/Scenes/Main.velmo(build index: 0), is not "
                                   "supported."));
    }
    LoadSceneOperation* operation = scenes->LoadScene("Second", -1, true, false);
    RuntimeScene& second = operation->GetScene();
    {
        LogCapture capture;
        EXPECT_FALSE(scenes->UnloadScene(&second)) << "still loading";
        EXPECT_EQ(0u, capture.Size()) << "refused without a message";
    }
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    operation->Release();

    gEvents.clear();
    GlobalCallbacks::Get().activeSceneSwitched.Register(&OnActiveSceneSwitched);
    GlobalCallbacks::Get().sceneUnloaded.Register(&OnSceneUnloaded);
    const int rootID = FindRoot(*first, "root")->GetInstanceID();
    const int firstHandle = first->GetHandle();
    const int secondHandle = second.GetHandle();
    EXPECT_TRUE(scenes->UnloadScene(first));
    GlobalCallbacks::Get().activeSceneSwitched.Unregister(&OnActiveSceneSwitched);
    GlobalCallbacks::Get().sceneUnloaded.Unregister(&OnSceneUnloaded);
    EXPECT_EQ((std::vector<std::string>{"active " + std::to_string(firstHandle) + " -> " + std::to_string(secondHandle),
                                        "unloaded " + std::to_string(firstHandle)}),
              gEvents)
        << "the active scene moves on before the scene's objects go";
    EXPECT_EQ(nullptr, FindLiveObject(rootID));
    EXPECT_EQ(&second, scenes->GetActiveScene());
    EXPECT_EQ(1, scenes->GetSceneCount());
}

TEST_F(RuntimeSceneManagerTest, AnAsynchronousUnloadFinishesThroughThePreloadManager)
{
    WriteBuildScene(0, "Main");
    WriteBuildScene(1, "Second", SceneSpec{{"second-root"}, 0, {}});
    LoadFirstLevel();
    LoadSceneOperation* load = scenes->LoadScene("Second", -1, true, false);
    EXPECT_GT(RunFramesUntilDone(*load), 0);
    RuntimeScene& second = load->GetScene();
    UnloadSceneOperation* unload = scenes->UnloadSceneAsync(&second);
    ASSERT_NE(nullptr, unload);
    EXPECT_EQ(kSceneUnloading, second.GetState());
    EXPECT_GT(RunFramesUntilDone(*unload), 0);
    EXPECT_FLOAT_EQ(1.0f, unload->GetProgress());
    EXPECT_EQ(1, scenes->GetSceneCount());
    EXPECT_EQ(kSceneNotLoaded, second.GetState()) << "the operation's reference keeps the record";
    unload->Release();
    load->Release();
}

TEST_F(RuntimeSceneManagerTest, DontDestroyOnLoadTakesRootsAndComponentsOfRootsOnly)
{
    RuntimeScene* scene = scenes->CreateScene();
    ASSERT_TRUE(scenes->SetActiveScene(scene));
    EXPECT_FALSE(scenes->SetActiveScene(scene)) << "already active";
    Transform* root = NewTransform("root", nullptr, true, false);
    Transform* child = NewTransform("child", root, true, false);
    EXPECT_EQ(1, scene->GetRootCount()) << "a new root joins the active scene";
    {
        LogCapture capture;
        EXPECT_FALSE(scenes->DontDestroyOnLoad(&child->GetGameObject()));
        EXPECT_TRUE(capture.Has("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.",
                                kLogModeWarning));
    }
    EXPECT_TRUE(scenes->DontDestroyOnLoad(root)) << "a component stands for its game object";
    EXPECT_EQ(0, scene->GetRootCount());
    EXPECT_EQ(&scenes->GetDontDestroyOnLoadScene(), root->GetScene());
    dynamic_array<int> kept(kMemTempAlloc);
    scenes->CollectDontDestroyOnLoadObjects(kept);
    EXPECT_EQ(4u, kept.size()) << "two game objects and their transforms";
    EXPECT_EQ(&scenes->GetDontDestroyOnLoadScene(), scenes->GetSceneByHandle(scenes->GetDontDestroyOnLoadScene().GetHandle()));
    DestroyHierarchy(root);
}

TEST_F(RuntimeSceneManagerTest, MergingMovesTheRootsAndUnloadsTheSource)
{
    RuntimeScene* destination = scenes->CreateScene();
    RuntimeScene* source = scenes->CreateScene();
    scenes->SetActiveScene(source);
    Transform* a = NewTransform("a", nullptr, true, false);
    Transform* b = NewTransform("b", nullptr, true, false);
    scenes->SetActiveScene(destination);
    Transform* c = NewTransform("c", nullptr, true, false);
    const int sourceHandle = source->GetHandle();
    scenes->MergeScenes(source, destination);
    EXPECT_EQ(3, destination->GetRootCount());
    EXPECT_EQ(destination, a->GetScene());
    EXPECT_EQ(destination, b->GetScene());
    EXPECT_EQ(nullptr, scenes->GetSceneByHandle(sourceHandle));
    for (Transform* root : {a, b, c})
        DestroyHierarchy(root);
}
} // namespace
