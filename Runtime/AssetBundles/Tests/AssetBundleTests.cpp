// Asset bundles end to end with writer-made bundles: opened at their offset in every compression kind,
// from files and memory, synchronously and asynchronously; text assets and prefabs loaded by name in both
// ways; the name look-up rules; CRC checks and refusals; unloading with and without the loaded objects;
// the scene of a scene bundle loaded additively; bundle objects kept by the unused-asset pass.
#include <gtest/gtest.h>
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/AssetBundles/Tests/BundleTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class AssetBundleTest : public BundleTest
{
  protected:
    void TearDown() override
    {
        UnloadAllAssetBundles(true);
        BundleTest::TearDown();
    }

    AssetBundle* LoadFile(const std::string& path, bool async, uint32_t crc = 0)
    {
        const uint64_t offset = BundleSpec().prefix.size();
        if (!async)
            return LoadAssetBundleFromFile(path.c_str(), crc, offset);
        AssetBundleLoadFromFileAsyncOperation* operation = LoadAssetBundleFromFileAsync(path.c_str(), crc, offset);
        AssetBundle* bundle = operation->WaitForBundle();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(bundle == nullptr, operation->HasFailed());
        operation->Release();
        return bundle;
    }

    // Checks the text asset and the prefab of the test bundle, loaded by name synchronously or through
    // an asynchronous asset load; returns the ids of the objects it loaded.
    std::vector<int> CheckAssets(AssetBundle& bundle, bool async)
    {
        std::vector<int> ids;
        TextAsset* script = nullptr;
        GameObject* hero = nullptr;
        if (async)
        {
            AssetBundleLoadAssetOperation* scriptLoad = LoadAssetAsync(bundle, "Script.lua.bytes", TypeOf<TextAsset>(), false);
            AssetBundleLoadAssetOperation* heroLoad = LoadAssetAsync(bundle, "assets/prefabs/hero.prefab", TypeOf<GameObject>(), false);
            EXPECT_GT(RunFramesUntilDone(*heroLoad), 0);
            script = ObjectDynamicCast<TextAsset>(scriptLoad->GetLoadedAsset());
            hero = ObjectDynamicCast<GameObject>(heroLoad->GetLoadedAsset());
            scriptLoad->Release();
            heroLoad->Release();
        }
        else
        {
            script = ObjectDynamicCast<TextAsset>(bundle.LoadAsset("Script.lua.bytes", TypeOf<TextAsset>()));
            hero = ObjectDynamicCast<GameObject>(bundle.LoadAsset("assets/prefabs/hero.prefab", TypeOf<GameObject>()));
        }
        EXPECT_NE(nullptr, script);
        EXPECT_NE(nullptr, hero);
        if (script == nullptr || hero == nullptr)
            return ids;
        EXPECT_EQ(kScriptBytes, std::string(script->GetBytes(), script->GetSize()));
        EXPECT_STREQ("Hero", hero->GetName());
        EXPECT_TRUE(hero->IsPersistent()) << "a prefab is an asset";
        SerializeTestBehaviour* behaviour = hero->QueryComponent<SerializeTestBehaviour>();
        EXPECT_NE(nullptr, behaviour);
        if (behaviour != nullptr)
        {
            EXPECT_STREQ("Hand", behaviour->target.Get() != nullptr ? behaviour->target->GetName() : "");
            EXPECT_EQ(script, behaviour->others[0].Get());
            ids = {script->GetInstanceID(), hero->GetInstanceID(), behaviour->GetInstanceID(),
                   behaviour->target.GetInstanceID()};
        }
        EXPECT_EQ(hero, bundle.GetMainAsset());
        return ids;
    }
};

struct OpenCase
{
    int compression;
    bool async;
};

TEST_F(AssetBundleTest, ABundleOpensAtItsOffsetInEveryCompressionKindAndItsAssetsLoadByNameAndUnloadFreesThem)
{
    const OpenCase cases[] = {
        {kCompressionNone, false}, {kCompressionLzma, false}, {kCompressionLz4, false}, {kCompressionLz4HC, false},
        {kCompressionNone, true},  {kCompressionLzma, true},  {kCompressionLz4, true},  {kCompressionLz4HC, true},
    };
    for (const OpenCase& row : cases)
    {
        SCOPED_TRACE("compression " + std::to_string(row.compression) + (row.async ? ", asynchronous" : ", synchronous"));
        BundleSpec spec;
        spec.compression = row.compression;
        spec.name = "bundles/kind" + std::to_string(row.compression) + (row.async ? "a" : "s");
        const std::string path = WriteBundle(spec);
        AssetBundle* bundle = LoadFile(path, row.async);
        ASSERT_NE(nullptr, bundle);
        EXPECT_STREQ(spec.name.c_str(), bundle->GetName());
        EXPECT_EQ(1u, GetAssetBundleManager().GetLoadedBundleCount());
        const int bundleID = bundle->GetInstanceID();
        const std::vector<int> ids = CheckAssets(*bundle, row.async);
        ASSERT_EQ(4u, ids.size());

        UnloadAssetBundle(*bundle, true);
        EXPECT_EQ(nullptr, FindLiveObject(bundleID));
        for (int id : ids)
            EXPECT_EQ(nullptr, FindLiveObject(id)) << "unloading with its objects frees them";
        EXPECT_EQ(0u, GetAssetBundleManager().GetLoadedBundleCount());
        AssetBundle* again = LoadFile(path, false);
        ASSERT_NE(nullptr, again) << "the first load's archive was unmounted and its files closed";
        UnloadAssetBundle(*again, true);
    }
}

struct LookupCase
{
    const char* name;
    bool keepNameCase;
    const char* expected;
};

TEST_F(AssetBundleTest, NamesAreFoundByPathFileNameAndNameWithoutExtension)
{
    const LookupCase cases[] = {
        {"assets/data/script.lua.bytes", false, "Script.lua"},
        {"Assets/Data/Script.lua.bytes", false, "Script.lua"},
        {"Assets\\Data\\Script.lua.bytes", false, "Script.lua"},
        {"SCRIPT.LUA.BYTES", false, "Script.lua"},
        {"script.lua", false, "Script.lua"},
        {"notes", false, "Notes"},
        {"Notes.txt", false, "Notes"},
        {"data/notes.txt", false, nullptr},
        {"assets/data/missing.txt", false, nullptr},
        {"", false, nullptr},
        {"Assets/Data/Script.lua.bytes", true, "Script.lua"},
        {"assets/data/script.lua.bytes", true, nullptr},
        {"Notes", true, "Notes"},
        {"notes", true, nullptr},
    };
    for (bool keepCase : {false, true})
    {
        BundleSpec spec;
        spec.keepNameCase = keepCase;
        spec.name = keepCase ? "names/kept" : "names/folded";
        AssetBundle* bundle = LoadFile(WriteBundle(spec), false);
        ASSERT_NE(nullptr, bundle);
        for (const LookupCase& row : cases)
        {
            if (row.keepNameCase != keepCase)
                continue;
            SCOPED_TRACE(std::string(row.name) + (keepCase ? " (case kept)" : ""));
            Object* found = bundle->LoadAsset(row.name, TypeOf<TextAsset>());
            EXPECT_EQ(row.expected != nullptr, bundle->Contains(row.name));
            EXPECT_STREQ(row.expected != nullptr ? row.expected : "(none)", found != nullptr ? found->GetName() : "(none)");
        }
        EXPECT_EQ(nullptr, bundle->LoadAsset(keepCase ? "Hero.prefab" : "hero.prefab", TypeOf<TextAsset>()))
            << "an entry of another type";
        std::vector<core::string> names;
        bundle->GetAllAssetNames(names);
        EXPECT_EQ(3u, names.size());
        dynamic_array<Object*> all(kMemTempAlloc);
        bundle->LoadAssetWithSubAssets("", TypeOf<TextAsset>(), all);
        EXPECT_EQ(2u, all.size()) << "an empty name takes every entry";
    }
}

struct UnloadCase
{
    const char* name;
    bool unloadAllLoadedObjects;
};

TEST_F(AssetBundleTest, UnloadingWithAndWithoutTheLoadedObjects)
{
    const UnloadCase cases[] = {{"with objects", true}, {"without objects", false}};
    for (const UnloadCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        BundleSpec spec;
        spec.name = std::string("unload/") + (row.unloadAllLoadedObjects ? "with" : "without");
        AssetBundle* bundle = LoadFile(WriteBundle(spec), false);
        ASSERT_NE(nullptr, bundle);
        GameObject* hero = ObjectDynamicCast<GameObject>(bundle->LoadAsset("hero.prefab", TypeOf<GameObject>()));
        ASSERT_NE(nullptr, hero);
        // A component added at run time to the bundle's game object.
        SerializeTestBehaviour* added = NewTestObject<SerializeTestBehaviour>();
        hero->AddComponentInternal(added);
        const int heroID = hero->GetInstanceID();
        const int addedID = added->GetInstanceID();
        const int scriptID = bundle->LoadAsset("script.lua", nullptr)->GetInstanceID();

        UnloadAssetBundle(*bundle, row.unloadAllLoadedObjects);
        EXPECT_EQ(row.unloadAllLoadedObjects, FindLiveObject(heroID) == nullptr);
        EXPECT_EQ(row.unloadAllLoadedObjects, FindLiveObject(scriptID) == nullptr);
        EXPECT_EQ(row.unloadAllLoadedObjects, FindLiveObject(addedID) == nullptr);
        if (!row.unloadAllLoadedObjects)
        {
            EXPECT_FALSE(hero->IsPersistent()) << "kept, but no longer tied to the bundle's file";
            EXPECT_EQ(hero, hero->QueryComponent<SerializeTestBehaviour>() != nullptr ? hero : nullptr);
            DestroyHierarchy(static_cast<Transform*>(hero->GetTransformComponent()));
            Object::DeleteObject(FindLiveObject(scriptID));
        }
    }
    // A bundle object without an archive (never loaded, or unloaded already).
    AssetBundle* bare = NewTestObject<AssetBundle>();
    LogCapture capture;
    UnloadAssetBundle(*bare, true);
    EXPECT_EQ(1, capture.Count("Resource file has already been unloaded."));
    Object::DeleteObject(bare);
}

TEST_F(AssetBundleTest, ChecksRefuseBadCrcsMissingFilesAndASecondBundleWithTheSameFiles)
{
    const std::string path = WriteBundle();
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, LoadFile(path, false, lastCrc ^ 1u));
        EXPECT_TRUE(capture.Has("CRC", kLogModeError)) << capture.Messages();
        EXPECT_EQ(nullptr, LoadFile(Path("missing.bundle"), true));
        EXPECT_EQ(0u, GetAssetBundleManager().GetLoadedBundleCount());
    }
    AssetBundle* bundle = LoadFile(path, true, lastCrc);
    ASSERT_NE(nullptr, bundle) << "the right CRC";
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, LoadAssetBundleFromMemory(lastBytes.data() + BundleSpec().prefix.size(),
                                                     lastBytes.size() - BundleSpec().prefix.size(), 0));
        EXPECT_TRUE(capture.Has("already mounted", kLogModeError)) << capture.Messages();
    }
    UnloadAssetBundle(*bundle, true);
    AssetBundle* fromMemory = LoadAssetBundleFromMemory(lastBytes.data() + BundleSpec().prefix.size(),
                                                        lastBytes.size() - BundleSpec().prefix.size(), lastCrc);
    ASSERT_NE(nullptr, fromMemory);
    EXPECT_TRUE(fromMemory->m_FilePath.empty());
    CheckAssets(*fromMemory, false);
}

TEST_F(AssetBundleTest, ASceneBundlesSceneLoadsAdditively)
{
    WriteBuildScene(0, "Main");
    RuntimeScene* first = LoadFirstLevel();
    BundleSpec spec;
    spec.scene = true;
    spec.name = "scenes/dungeon";
    AssetBundle* bundle = LoadFile(WriteBundle(spec), true);
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(bundle->IsStreamedSceneAssetBundle());
    std::vector<core::string> scenePaths;
    bundle->GetAllScenePaths(scenePaths);
    ASSERT_EQ(1u, scenePaths.size());
    EXPECT_EQ("Assets/Scenes/Dungeon.velmo", std::string(scenePaths[0].c_str()));
    EXPECT_TRUE(GetAssetBundleManager().CanLoadSceneFromAssetBundle("Dungeon"));

    LoadSceneOperation* operation = scenes->LoadScene(scenePaths[0].c_str(), -1, true, false);
    ASSERT_NE(nullptr, operation);
    EXPECT_GT(RunFramesUntilDone(*operation), 0);
    EXPECT_FALSE(operation->HasFailed());
    RuntimeScene& dungeon = operation->GetScene();
    EXPECT_EQ(-1, dungeon.GetBuildIndex());
    EXPECT_EQ(2, scenes->GetSceneCount());
    EXPECT_EQ(first, scenes->GetActiveScene());
    GameObject* root = FindRoot(dungeon, "dungeon-root");
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->IsActiveInHierarchy());
    SerializeTestBehaviour* user = root->QueryComponent<SerializeTestBehaviour>();
    ASSERT_NE(nullptr, user);
    TextAsset* script = ObjectDynamicCast<TextAsset>(FindLiveObject(user->others[0].GetInstanceID()));
    ASSERT_NE(nullptr, script) << "the bundle's preload run for the scene was loaded before it activated";
    EXPECT_EQ(kScriptBytes, std::string(script->GetBytes(), script->GetSize()));
    operation->Release();
}

// The background stage of this load expands 4 MB of LZMA blocks to check the CRC; the main thread that
// asks for the bundle meanwhile waits for that stage's job rather than stepping the preload manager in a
// loop, then lets the preload manager finish the load.
TEST_F(AssetBundleTest, WaitingForABundleWaitsForItsBackgroundStageWithoutSpinning)
{
    BundleWriteOptions options;
    options.archive.blockCompression = {kCompressionLzma};
    options.archive.lzmaLevel = 0;
    BundleWriter writer(m_Session, "big/data", options);
    TextAsset* big = NewTestObject<TextAsset>();
    std::string bytes(4 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    big->SetScript(bytes.data(), bytes.size());
    writer.AddAsset("Assets/Big.bytes", *big, {big});
    const std::string path = Path("big.bundle");
    ASSERT_TRUE(writer.WriteFile(path));
    Object::DeleteObject(big);

    const uint64_t stepsBefore = GetPreloadManager().GetIntegrateStepCount();
    AssetBundleLoadFromFileAsyncOperation* operation = LoadAssetBundleFromFileAsync(path.c_str(), writer.GetDataCrc(), 0);
    AssetBundle* bundle = operation->WaitForBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_LT(GetPreloadManager().GetIntegrateStepCount() - stepsBefore, 20u);
    TextAsset* loaded = ObjectDynamicCast<TextAsset>(bundle->LoadAsset("big", nullptr));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(bytes.size(), loaded->GetSize());
    operation->Release();
}

TEST_F(AssetBundleTest, WhatLoadedBundlesHoldSurvivesTheUnusedAssetPass)
{
    AssetBundle* bundle = LoadFile(WriteBundle(), false);
    ASSERT_NE(nullptr, bundle);
    const int scriptID = bundle->LoadAsset("script.lua", nullptr)->GetInstanceID();
    UnloadUnusedAssets(false);
    EXPECT_NE(nullptr, FindLiveObject(scriptID));
    EXPECT_EQ(bundle, FindLiveObject(bundle->GetInstanceID())) << "a loaded bundle is never unloaded by the pass";
    UnloadAssetBundle(*bundle, false);
    UnloadUnusedAssets(false);
    EXPECT_EQ(nullptr, FindLiveObject(scriptID)) << "after its bundle went, nothing holds it";
}
} // namespace

namespace
{
// The data writer's bundle of text assets (what its "bundle" command writes from files).
TEST_F(AssetBundleTest, TheDataWritersTextBundleOpensAfterItsPrefix)
{
    BundleWriteOptions options;
    options.archive.prefix = "HEADER";
    options.archive.blockCompression = {kCompressionLzma};
    const std::vector<TextAssetSource> sources = {{"Lua/Main.lua.bytes", "return 1"}, {"Lua/Util.lua.bytes", "x\0y"}};
    const std::string path = Path("scripts.bundle");
    ASSERT_TRUE(WriteTextAssetBundle(path, "lua/scripts", options, sources));
    AssetBundle* bundle = LoadAssetBundleFromFile(path.c_str(), 0, 6);
    ASSERT_NE(nullptr, bundle);
    TextAsset* main = ObjectDynamicCast<TextAsset>(bundle->GetMainAsset());
    ASSERT_NE(nullptr, main);
    EXPECT_STREQ("Main.lua", main->GetName());
    EXPECT_EQ("return 1", std::string(main->GetBytes(), main->GetSize()));
    EXPECT_NE(nullptr, bundle->LoadAsset("util.lua", TypeOf<TextAsset>()));
}
} // namespace
