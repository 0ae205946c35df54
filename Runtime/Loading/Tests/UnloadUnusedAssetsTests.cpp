// Unloading unused assets over engine references: what scene components reference survives, assets that
// nothing references go (and load again on their next dereference), persistent prefabs live while
// something marks them, hide flag 32 keeps an object, and the callbacks mark roots of their own.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Loading/UnloadUnusedAssetsOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class UnloadUnusedAssetsTest : public PersistentTest
{
  protected:
    // Three assets (a -> b, c alone) and a prefab: a game object with its transform and a behaviour that
    // references c.
    void SetUp() override
    {
        PersistentTest::SetUp();
        SerializeTestAsset* a = NewAsset("a");
        SerializeTestAsset* b = NewAsset("b");
        SerializeTestAsset* c = NewAsset("c");
        a->next = b;
        Transform* prefab = NewTransform("prefab", nullptr, true, false);
        SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
        behaviour->others = {PPtr<Object>(c)};
        prefab->GetGameObject().AddComponentInternal(behaviour);
        path = WriteFile("assets.assets", {{a, 1}, {b, 2}, {c, 3}, {&prefab->GetGameObject(), 4}, {prefab, 5}, {behaviour, 6}});
        DestroyHierarchy(prefab);
        for (Object* asset : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(c)})
            Object::DeleteObject(asset);
    }

    SerializeTestAsset* NewAsset(const char* name)
    {
        SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
        asset->SetName(name);
        return asset;
    }
    int IDOf(int64_t localID) { return m_Manager.InstanceIDForFileObject(path.c_str(), localID); }
    bool IsLoaded(int64_t localID) { return FindLiveObject(IDOf(localID)) != nullptr; }
    void LoadAll()
    {
        for (int64_t localID = 1; localID <= 6; ++localID)
            ASSERT_NE(nullptr, Object::IDToPointer(IDOf(localID)));
    }

    std::string path;
};

TEST_F(UnloadUnusedAssetsTest, WhatSceneComponentsReferenceSurvivesAndTheRestGoes)
{
    LoadAll();
    Transform* sceneObject = NewTransform("scene", nullptr, true, false);
    SerializeTestBehaviour* user = NewTestObject<SerializeTestBehaviour>();
    user->others = {PPtr<Object>(Object::IDToPointer(IDOf(1)))};
    sceneObject->GetGameObject().AddComponentInternal(user);

    LogCapture capture(LogCapture::kCaptureConsole);
    UnloadUnusedAssets(false);
    EXPECT_TRUE(IsLoaded(1)) << "referenced by a scene component";
    EXPECT_TRUE(IsLoaded(2)) << "referenced by what the scene references";
    EXPECT_FALSE(IsLoaded(3));
    EXPECT_FALSE(IsLoaded(4)) << "a prefab that nothing references";
    EXPECT_FALSE(IsLoaded(5));
    EXPECT_FALSE(IsLoaded(6));
    EXPECT_NE(std::string::npos, capture.ConsoleText().find("Unloading 4 unused Assets to reduce memory usage."));
    EXPECT_NE(std::string::npos, capture.ConsoleText().find("Total: "));

    DestroyHierarchy(sceneObject);
    UnloadUnusedAssets(false);
    EXPECT_FALSE(IsLoaded(1)) << "the next pass after the component went";
    EXPECT_FALSE(IsLoaded(2));
    SerializeTestAsset* again = ObjectDynamicCast<SerializeTestAsset>(Object::IDToPointer(IDOf(1)));
    ASSERT_NE(nullptr, again) << "an unloaded asset keeps its identifier and loads again";
    EXPECT_STREQ("a", again->GetName());
}

TEST_F(UnloadUnusedAssetsTest, APrefabReferencedFromTheSceneKeepsItsComponentsAndWhatTheyReference)
{
    LoadAll();
    Transform* sceneObject = NewTransform("scene", nullptr, true, false);
    SerializeTestBehaviour* user = NewTestObject<SerializeTestBehaviour>();
    user->others = {PPtr<Object>(Object::IDToPointer(IDOf(4)))};
    sceneObject->GetGameObject().AddComponentInternal(user);
    UnloadUnusedAssets(false);
    EXPECT_TRUE(IsLoaded(4));
    EXPECT_TRUE(IsLoaded(5));
    EXPECT_TRUE(IsLoaded(6));
    EXPECT_TRUE(IsLoaded(3)) << "referenced by the prefab's behaviour";
    EXPECT_FALSE(IsLoaded(1));
    DestroyHierarchy(sceneObject);
}

void MarkSecond(void* userData, GenericSlowGarbageCollector* collector)
{
    collector->MarkInstanceID(*static_cast<int*>(userData));
}

TEST_F(UnloadUnusedAssetsTest, HideFlag32AndTheRootCallbacksKeepObjects)
{
    LoadAll();
    Object::IDToPointer(IDOf(3))->SetHideFlags(kHideFlagDontUnloadUnusedAsset);
    int second = IDOf(2);
    GlobalCallbacks::Get().unusedAssetRoots.Register(&MarkSecond, &second);
    UnloadUnusedAssets(false);
    GlobalCallbacks::Get().unusedAssetRoots.Unregister(&MarkSecond, &second);
    EXPECT_TRUE(IsLoaded(3));
    EXPECT_TRUE(IsLoaded(2));
    EXPECT_FALSE(IsLoaded(1));
}

TEST_F(UnloadUnusedAssetsTest, TheOperationClosesUnusedFilesOnTheLoadingThreadThenUnloadsOnTheMainThread)
{
    LoadAll();
    LogCapture capture(LogCapture::kCaptureConsole);
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(true);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    operation->Release();
    EXPECT_NE(std::string::npos,
              capture.ConsoleText().find("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)"))
        << "objects of the file were still in memory when the loading thread looked";
    EXPECT_FALSE(IsLoaded(1));
    EXPECT_EQ(nullptr, FindLiveObject(IDOf(6)));
    DestroyPreloadManager();
}
} // namespace
