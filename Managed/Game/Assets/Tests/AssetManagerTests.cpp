// The asset manager end to end over writer-made bundles (the game's header text before each bundle's
// data): loads by request id with dependencies, completion order, releases before and after completion,
// unloads after the last release, shared operations, scenes, web resources, dependency cycles, and the
// Lua form of the dependency lists.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <fstream>
#include "Managed/Game/Assets/AssetManager.h"
#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/DataWriter/Content/GameContentWriter.h"

using namespace VelmoGame;

namespace
{
const char* kBase = "bundles/base";
const char* kHeroes = "bundles/heroes";
const char* kDungeon = "bundles/dungeon";

class AssetManagerTest : public SceneTest
{
  protected:
    static void SetUpTestSuite() { CreateBackgroundWorker(); }
    static void TearDownTestSuite() { DestroyBackgroundWorker(); }

    void SetUp() override
    {
        SceneTest::SetUp();
        StoragePaths::SetDataPath(m_Folder);
        std::string error;
        ASSERT_FALSE(
            WriteGameContent(StoragePaths::StreamingAssetsPath(), GameContentOptions(), &error).empty())
            << error;
        AssetManager::ResetInstance();
        LocalFileIndex::ResetInstance();
        BundleEntry::ResetLoadedCount();
        AssetTask::SetMaxRunning(AssetTask::kDefaultMaxRunning);
        manager = &AssetManager::Instance();
        manager->Init();
    }

    void TearDown() override
    {
        AssetManager::ResetInstance();
        LocalFileIndex::ResetInstance();
        UnloadAllAssetBundles(true);
        StoragePaths::SetDataPath("");
        SceneTest::TearDown();
    }

    // One frame: the asset manager's tasks, then every engine operation they started is finished (the
    // test's frames take no time: they never race the loading thread).
    void Frame()
    {
        manager->Update();
        // A bundle file opens in a background job before the preload manager sees it: wait for the opens
        // this frame started.
        for (const char* name : {kBase, kHeroes, kDungeon, "bundles/headless", "bundles/missing"})
            if (BundleEntry* entry = manager->FindBundle(name))
                entry->WaitForLoad();
        GetPreloadManager().WaitForAllOperations();
    }

    // Frames until the runner is empty; the number of frames, or -1.
    int RunUntilIdle(int maxFrames = 50)
    {
        for (int frame = 1; frame <= maxFrames; ++frame)
        {
            Frame();
            if (manager->GetTaskCount() == 0)
                return frame;
        }
        return -1;
    }

    // Every completed id in order, with its result.
    std::vector<std::pair<int32_t, bool>> PollAll()
    {
        std::vector<std::pair<int32_t, bool>> completed;
        bool succeeded = false;
        while (int32_t id = manager->PollCompleted(succeeded))
            completed.emplace_back(id, succeeded);
        return completed;
    }

    AssetManager* manager = nullptr;
};

TEST_F(AssetManagerTest, AssetsLoadByRequestIdWithTheirDependenciesAndUnloadAfterTheLastRelease)
{
    manager->SetDependencies(kHeroes, {kBase});
    const int32_t hero = manager->LoadAsset(kHeroes, "Hero");
    const int32_t greeting = manager->LoadAsset(kBase, "Greeting");
    const int32_t missing = manager->LoadAsset(kBase, "NoSuchAsset");
    EXPECT_EQ(1, hero);
    EXPECT_EQ(2, greeting);
    EXPECT_EQ(3, missing);
    bool succeeded = true;
    EXPECT_EQ(0, manager->PollCompleted(succeeded)) << "nothing completes before a frame";
    EXPECT_FALSE(succeeded);

    ASSERT_GT(RunUntilIdle(), 0);
    const auto completed = PollAll();
    // The dependency's loads are queued first: its requests finish no later than the dependent's.
    ASSERT_EQ(3u, completed.size());
    std::map<int32_t, bool> results(completed.begin(), completed.end());
    EXPECT_TRUE(results[hero]);
    EXPECT_TRUE(results[greeting]);
    EXPECT_FALSE(results[missing]) << "a name the bundle does not hold completes failed";
    EXPECT_EQ(2, manager->GetLoadedBundleCount());

    GameObject* heroObject = manager->GetAsset<GameObject>(kHeroes, "Hero");
    ASSERT_NE(nullptr, heroObject);
    EXPECT_STREQ("Hero", heroObject->GetName());
    EXPECT_EQ(nullptr, manager->GetAsset<TextAsset>(kHeroes, "Hero")) << "the typed form checks the type";
    TextAsset* text = manager->GetAsset<TextAsset>(kBase, "Greeting");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(GameContentGreeting(), std::string(text->GetBytes(), text->GetSize()));
    const int heroID = heroObject->GetInstanceID();

    // The base bundle stays while the hero's bundle (which depends on it) is held.
    manager->Release(greeting);
    manager->Release(missing);
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_TRUE(manager->FindBundle(kBase)->IsLoaded());
    EXPECT_EQ(2, manager->GetLoadedBundleCount());

    manager->Release(hero);
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ(0, manager->GetLoadedBundleCount());
    EXPECT_FALSE(manager->FindBundle(kBase)->IsLoaded());
    EXPECT_EQ(nullptr, FindLiveObject(heroID)) << "the bundle was unloaded with its objects";
    EXPECT_EQ(0u, manager->FindBundle(kHeroes)->OperationCount()) << "an unload leaves no operation behind";
    EXPECT_EQ(3u, manager->PooledRequests());
    EXPECT_EQ(0u, manager->LiveRequests());

    // Loaded again: new operations, a new id, and a pooled record.
    const int32_t again = manager->LoadAsset(kHeroes, "Stats");
    EXPECT_EQ(4, again);
    EXPECT_EQ(2u, manager->PooledRequests());
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{again, true}}), PollAll());
    manager->Release(again);
    manager->Release(again);
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ(0, manager->GetLoadedBundleCount());
}

TEST_F(AssetManagerTest, ARequestReleasedBeforeItCompletesIsNeverPolledAndGoesBackToThePool)
{
    const int32_t id = manager->LoadAsset(kBase, "Numbers");
    manager->Release(id);
    EXPECT_EQ(0u, manager->PooledRequests()) << "a pending record waits for its completion";
    ASSERT_GT(RunUntilIdle(), 0);
    bool succeeded = true;
    EXPECT_EQ(0, manager->PollCompleted(succeeded));
    EXPECT_EQ(1u, manager->PooledRequests());
    EXPECT_EQ(0, manager->GetLoadedBundleCount()) << "its release was the last reference";
    manager->Release(id);
    manager->Release(12345);
    EXPECT_EQ(1u, manager->PooledRequests()) << "unknown ids are ignored";
}

TEST_F(AssetManagerTest, TwoRequestsForOneAssetShareItsOperationAndOneUnloadFollowsBothReleases)
{
    const int32_t first = manager->LoadAsset(kBase, "Numbers");
    const int32_t second = manager->LoadAsset(kBase, "Numbers");
    BundleEntry* entry = manager->FindBundle(kBase);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(2, entry->RefCount());
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{first, true}, {second, true}}), PollAll());
    // The file operation and one asset operation.
    EXPECT_EQ(2u, entry->OperationCount());
    TextAsset* numbers = manager->GetAsset<TextAsset>(kBase, "Numbers");
    ASSERT_NE(nullptr, numbers);
    EXPECT_EQ(GameContentNumbers(), std::string(numbers->GetBytes(), numbers->GetSize()));

    manager->Release(first);
    EXPECT_EQ(0, manager->GetTaskCount()) << "a reference remains: no unload task";
    manager->Release(second);
    EXPECT_EQ(1, manager->GetTaskCount());
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_FALSE(entry->IsLoaded());
}

TEST_F(AssetManagerTest, AReferenceTakenBeforeTheUnloadTaskRunsKeepsTheBundleAndTheNextReleaseUnloadsIt)
{
    const int32_t first = manager->LoadAsset(kBase, "Greeting");
    ASSERT_GT(RunUntilIdle(), 0);
    PollAll();
    manager->Release(first);
    ASSERT_EQ(1, manager->GetTaskCount());
    // Taken again before the unload task ran: that task unloads nothing.
    const int32_t second = manager->LoadAsset(kBase, "Greeting");
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{second, true}}), PollAll());
    BundleEntry* entry = manager->FindBundle(kBase);
    EXPECT_TRUE(entry->IsLoaded());
    EXPECT_EQ(nullptr, entry->GetOperation(BundleUnloadOperation::kKey))
        << "the operation that unloaded nothing is not kept";
    manager->Release(second);
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_FALSE(entry->IsLoaded()) << "the next unload task begins a new operation";
}

TEST_F(AssetManagerTest, AReleaseWhileTheBundleLoadsQueuesTheUnloadBehindTheLoadAndItUnloadsAfterwards)
{
    BundleEntry& entry = manager->GetOrCreateBundle(kBase);
    entry.AddRef();
    entry.EnsureQueued(false);
    EXPECT_EQ(BundleEntry::kQueued, entry.GetState());
    Frame();
    entry.Release();
    EXPECT_EQ(2, manager->GetTaskCount()) << "the unload task stands behind the load task";
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ(BundleEntry::kNotLoaded, entry.GetState());
    EXPECT_EQ(0, manager->GetLoadedBundleCount());
}

TEST_F(AssetManagerTest, ABundleFileIsReadAfterTheHeaderTextAndAMissingFileCompletesItsRequestsFailed)
{
    // The same bundle without the header: its data do not start at the header's length.
    std::vector<uint8_t> bytes = ReadBytes(StoragePaths::StreamingRoot() + kBase);
    const std::string header = BundleEntry::kHeaderText;
    ASSERT_GT(bytes.size(), header.size());
    EXPECT_EQ(header, std::string(bytes.begin(), bytes.begin() + static_cast<long>(header.size())));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(header.size()));
    WriteBytes(StoragePaths::StreamingRoot() + "bundles/headless", bytes);

    LogCapture capture;
    const int32_t headless = manager->LoadAsset("bundles/headless", "Greeting");
    const int32_t missing = manager->LoadAsset("bundles/missing", "Greeting");
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{headless, false}, {missing, false}}), PollAll());
    EXPECT_GE(capture.CountType(kLogTypeError), 2) << capture.Messages();
    EXPECT_EQ(nullptr, manager->FindBundle("bundles/missing")->Bundle());
    manager->Release(headless);
    manager->Release(missing);
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ(0, manager->GetLoadedBundleCount());
}

// Resources mode: the same requests answered from the resources file by the paths built from the bundle and
// asset names, with the answers bundle mode gives.
TEST_F(AssetManagerTest, ResourcesModeAnswersTheSameRequestsByPaths)
{
    const std::string file = m_Folder + "/gameresources.assets";
    std::string error;
    const std::vector<GameResourceEntry> entries = WriteGameResources(file, &error);
    ASSERT_FALSE(entries.empty()) << error;
    ResourceManager* resources = static_cast<ResourceManager*>(Object::CreateObjectOfType(
        TypeOf<ResourceManager>(), TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (const GameResourceEntry& entry : entries)
        resources->AddResource(entry.path,
                               PPtr<Object>(m_Manager.InstanceIDForFileObject(file.c_str(), entry.localID)));
    ASSERT_TRUE(GameManagerTable::SetManager(kManagerSlotResourceManager, resources));

    for (const bool useResources : {false, true})
    {
        AssetManager::ResetInstance();
        UnloadAllAssetBundles(true);
        manager = &AssetManager::Instance();
        manager->Init();
        manager->SetUseResources(useResources);
        const char* mode = useResources ? "resources" : "bundles";
        manager->SetDependencies(kHeroes, {kBase});
        const int32_t hero = manager->LoadAsset(kHeroes, "Hero");
        const int32_t numbers = manager->LoadAsset(kBase, "Numbers");
        const int32_t missing = manager->LoadAsset(kBase, "NoSuchAsset");
        ASSERT_GT(RunUntilIdle(), 0) << mode;
        const auto completed = PollAll();
        const std::map<int32_t, bool> results(completed.begin(), completed.end());
        EXPECT_EQ((std::map<int32_t, bool>{{hero, true}, {numbers, true}, {missing, false}}), results)
            << mode;
        GameObject* heroObject = manager->GetAsset<GameObject>(kHeroes, "Hero");
        ASSERT_NE(nullptr, heroObject) << mode;
        EXPECT_STREQ("Hero", heroObject->GetName()) << mode;
        EXPECT_EQ(nullptr, manager->GetAsset<TextAsset>(kHeroes, "Hero")) << mode;
        TextAsset* text = manager->GetAsset<TextAsset>(kBase, "Numbers");
        ASSERT_NE(nullptr, text) << mode;
        EXPECT_EQ(GameContentNumbers(), std::string(text->GetBytes(), text->GetSize())) << mode;
        for (const int32_t id : {hero, numbers, missing})
            manager->Release(id);
        ASSERT_GT(RunUntilIdle(), 0) << mode;
    }

    // In resources mode a bundle name without the separator has no path: its request completes failed.
    LogCapture capture;
    const int32_t unnamed = manager->LoadAsset("base", "Greeting");
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{unnamed, false}}), PollAll());
    EXPECT_EQ(1, capture.Count("has no \"bundles/\": no resources path for \"Greeting\""));
    manager->Release(unnamed);
    ASSERT_GT(RunUntilIdle(), 0);
    GameManagerTable::SetManager(kManagerSlotResourceManager, nullptr);
    Object::DeleteObject(resources);
}

TEST_F(AssetManagerTest, ASceneOfABundleLoadsAdditivelyByRequestAndUnloadsWithItsRelease)
{
    WriteBuildScene(0, "Main");
    RuntimeScene* first = LoadFirstLevel();
    ASSERT_NE(nullptr, first);
    const int32_t dungeon = manager->LoadScene(kDungeon, "AnyName");
    const int32_t shared = manager->LoadScene(kDungeon, "Other");
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{dungeon, true}, {shared, true}}), PollAll())
        << "bundle mode loads the bundle's first scene whatever the name; both share one operation";
    EXPECT_EQ(2, scenes->GetSceneCount());
    RuntimeScene* loaded = scenes->GetSceneByPath("Assets/Scenes/Dungeon.velmo");
    ASSERT_NE(nullptr, loaded);
    EXPECT_NE(nullptr, FindRoot(*loaded, "dungeon-root"));
    EXPECT_EQ(first, scenes->GetActiveScene());

    // A scene request of a bundle without scenes completes failed.
    const int32_t noScene = manager->LoadScene(kBase, "Dungeon");
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{noScene, false}}), PollAll());
    manager->Release(noScene);

    manager->Release(dungeon);
    manager->Release(shared);
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ(1, scenes->GetSceneCount()) << "the scene unload ran before the bundle's";
    EXPECT_EQ(0, manager->GetLoadedBundleCount());
}

TEST_F(AssetManagerTest, ADependencyCycleIsLoggedAndNotFollowed)
{
    manager->SetDependencies("bundles/a", {"bundles/b"});
    manager->SetDependencies("bundles/b", {"bundles/a"});
    LogCapture capture;
    const int32_t id = manager->LoadAsset("bundles/a", "X");
    EXPECT_EQ(1, capture.Count("depend on each other")) << capture.Messages();
    EXPECT_TRUE(capture.Has("\"bundles/b\"")) << capture.Messages();
    EXPECT_EQ(BundleEntry::kQueued, manager->FindBundle("bundles/a")->GetState());
    EXPECT_EQ(BundleEntry::kQueued, manager->FindBundle("bundles/b")->GetState());
    EXPECT_GT(id, 0);
}

TEST_F(AssetManagerTest, TheFirstDependencyListWinsAndAnEntryMadeEarlierHasNone)
{
    BundleEntry& early = manager->GetOrCreateBundle("bundles/early");
    manager->SetDependencies("bundles/early", {kBase});
    EXPECT_TRUE(early.Dependencies().empty());
    manager->SetDependencies(kHeroes, {kBase});
    manager->SetDependencies(kHeroes, {kDungeon});
    ASSERT_NE(nullptr, manager->GetDependencies(kHeroes));
    EXPECT_EQ(std::vector<std::string>{kBase}, *manager->GetDependencies(kHeroes));
    EXPECT_EQ(nullptr, manager->GetDependencies("bundles/unknown"));
}

TEST_F(AssetManagerTest, TheLuaFormStoresTheTablesValuesAndAnswersFalseOnAWrongArgumentCount)
{
    struct Case
    {
        const char* script;
        bool answer;
        const char* bundle;
        std::vector<std::string> stored;
        bool storedAtAll;
    };
    const Case cases[] = {
        {"return f(nil, 'bundles/one', {'bundles/base', 'bundles/x'})",
         true,
         "bundles/one",
         {"bundles/base", "bundles/x"},
         true},
        {"return f(nil, 'bundles/two', 42)", true, "bundles/two", {}, true},
        {"return f(nil, 'bundles/three')", false, "bundles/three", {}, false},
        {"return f(nil, 'bundles/one', {'bundles/later'})",
         true,
         "bundles/one",
         {"bundles/base", "bundles/x"},
         true},
    };
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, &AssetManager::LuaSetDependencies);
    lua_setglobal(L, "f");
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.script);
        ASSERT_EQ(LUA_OK, luaL_dostring(L, row.script)) << lua_tostring(L, -1);
        EXPECT_EQ(row.answer, lua_toboolean(L, -1) != 0);
        lua_settop(L, 0);
        const std::vector<std::string>* stored = manager->GetDependencies(row.bundle);
        ASSERT_EQ(row.storedAtAll, stored != nullptr);
        if (stored != nullptr)
            EXPECT_EQ(row.stored, *stored);
    }
    lua_close(L);
}

TEST_F(AssetManagerTest, AWebResourceIsFetchedFromTheDataFolderCachedAndUnloadedAfterEachLastRelease)
{
    {
        std::ofstream file(StoragePaths::StreamingRoot() + "notes.txt", std::ios::binary);
        file << "data folder text";
    }
    EXPECT_EQ(nullptr, manager->GetWebResourceTexture("never-requested.png"));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const int32_t id = manager->LoadWebResource("notes.txt");
        const int32_t missing = manager->LoadWebResource("absent.txt");
        WebResourceEntry& entry = manager->GetOrCreateWebResource("notes.txt");
        Frame();
        manager->GetOrCreateWebResource("notes.txt").Operation()->WaitForCompletion();
        manager->GetOrCreateWebResource("absent.txt").Operation()->WaitForCompletion();
        ASSERT_GT(RunUntilIdle(), 0);
        EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{id, true}, {missing, false}}), PollAll());
        EXPECT_TRUE(entry.IsLoaded());
        std::string text;
        ASSERT_TRUE(manager->GetWebResourceText("notes.txt", text));
        EXPECT_EQ("data folder text", text);
        EXPECT_EQ(nullptr, manager->GetWebResourceTexture("notes.txt"));
        manager->Release(id);
        manager->Release(missing);
        EXPECT_EQ(2, manager->GetTaskCount());
        ASSERT_GT(RunUntilIdle(), 0);
        EXPECT_TRUE(entry.IsIdle()) << "unloaded after the last release";
        EXPECT_EQ(nullptr, entry.Operation());
        ASSERT_TRUE(manager->GetWebResourceText("notes.txt", text)) << "the cached text stays";
    }
}

TEST_F(AssetManagerTest, AWebResourceStillReferencedIsNotUnloadedByItsUnloadTask)
{
    {
        std::ofstream file(StoragePaths::StreamingRoot() + "held.txt", std::ios::binary);
        file << "held";
    }
    const int32_t first = manager->LoadWebResource("held.txt");
    Frame();
    manager->GetOrCreateWebResource("held.txt").Operation()->WaitForCompletion();
    ASSERT_GT(RunUntilIdle(), 0);
    PollAll();
    manager->Release(first);
    WebResourceEntry& entry = manager->GetOrCreateWebResource("held.txt");
    entry.AddRef();
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_TRUE(entry.IsLoaded());
    entry.Release();
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_TRUE(entry.IsIdle());
}

TEST_F(AssetManagerTest, TheCleanUpTaskRunsAfterTheLoadsBeforeItAndKeepsWhatIsHeld)
{
    const int32_t id = manager->LoadAsset(kBase, "Greeting");
    manager->QueueCleanup();
    EXPECT_EQ(3, manager->GetTaskCount());
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ((std::vector<std::pair<int32_t, bool>>{{id, true}}), PollAll());
    EXPECT_NE(nullptr, manager->GetAsset<TextAsset>(kBase, "Greeting"));
    manager->Release(id);
    manager->QueueCleanup();
    ASSERT_GT(RunUntilIdle(), 0);
    EXPECT_EQ(0, manager->GetLoadedBundleCount());
}
} // namespace
