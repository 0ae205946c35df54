// The persistent manager's threaded part: objects read on a loading thread wait for integration on the
// main thread (handed over in awake order, integrated once, or on demand when the main thread
// dereferences one first); scene objects get ids from a fresh block that never runs past the end of the id
// range; deferred-awake lists; file bookkeeping; and a loading thread and the main thread at work together.
#include <gtest/gtest.h>
#include <climits>
#include <set>
#include <thread>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/DeferredAwakeList.h"
#include "Runtime/Serialize/SerializedFile/Tests/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class ThreadedLoadTest : public PersistentTest
{
  protected:
    // Two assets, first -> second.
    std::string WriteAssets(const char* name)
    {
        SerializeTestAsset* first = NewTestObject<SerializeTestAsset>();
        first->SetName("first");
        SerializeTestAsset* second = NewTestObject<SerializeTestAsset>();
        second->SetName("second");
        first->next = second;
        const std::string path = WriteFile(name, {{first, 1}, {second, 2}});
        Object::DeleteObject(first);
        Object::DeleteObject(second);
        return path;
    }

    // A root game object (1) with transform (2) and behaviour (3) targeting its child's transform; the child
    // game object (4) with transform (5); an asset (6). Local ids are given or 1..6.
    std::string WriteScene(const char* name, const std::vector<int64_t>& ids = {1, 2, 3, 4, 5, 6})
    {
        Transform* root = NewTransform("root", nullptr, true, false);
        Transform* child = NewTransform("child", root, true, false);
        SerializeTestBehaviour* behaviour = NewTestObject<SerializeTestBehaviour>();
        behaviour->target = child;
        root->GetGameObject().AddComponentInternal(behaviour);
        SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
        asset->SetName("scene-asset");
        behaviour->others = {PPtr<Object>(asset)};
        const std::string path = WriteFile(name, {{&root->GetGameObject(), ids[0]}, {root, ids[1]}, {behaviour, ids[2]},
                                                  {&child->GetGameObject(), ids[3]}, {child, ids[4]}, {asset, ids[5]}});
        DestroyHierarchy(root);
        Object::DeleteObject(asset);
        return path;
    }

    // Runs the work on another thread, as the loading thread would.
    template <class Function> static void OnLoadingThread(Function work)
    {
        std::thread thread(work);
        thread.join();
    }

    // Pops and integrates every queued id (the time-sliced integration of a load operation).
    void IntegrateQueue(RingBlockQueue<int>& queue)
    {
        int instanceID = 0;
        while (queue.Pop(instanceID))
        {
            ASSERT_TRUE(m_Manager.GetIntegrationLock().TryLock());
            m_Manager.IntegrateObject(instanceID);
        }
        EXPECT_FALSE(m_Manager.GetIntegrationLock().IsLockedByCurrentThread());
    }
};

void RecordName(Object& object, void* userData)
{
    static_cast<std::vector<std::string>*>(userData)->push_back(object.GetName());
}

TEST_F(ThreadedLoadTest, ObjectsReadOnALoadingThreadWaitForIntegrationOnTheMainThread)
{
    const std::string path = WriteAssets("assets.assets");
    const int firstID = m_Manager.InstanceIDForFileObject(path.c_str(), 1);
    const int secondID = m_Manager.InstanceIDForFileObject(path.c_str(), 2);
    std::vector<std::string> seen;
    PersistentLoadRequest request;
    request.callbacks.push_back(PersistentLoadRequest::Callback{&RecordName, &seen});
    RingBlockQueue<int> queue(kMemDefault, 64);
    const int ids[] = {secondID, firstID};
    OnLoadingThread([&] {
        m_Manager.LoadObjectsThreaded(ids, 2, request, true);
        m_Manager.HandOverIntegrations(queue);
        m_Manager.HandOverIntegrations(queue);
    });

    EXPECT_EQ((std::vector<std::string>{"first", "second"}), seen) << "sorted into the file's order";
    EXPECT_EQ(nullptr, FindLiveObject(firstID)) << "not published before integration";
    EXPECT_EQ(2u, m_Manager.GetAwaitingIntegrationCount());
    EXPECT_TRUE(SerializeTestJournal().empty()) << "nothing woke on the loading thread";

    IntegrateQueue(queue);
    EXPECT_EQ(0u, m_Manager.GetAwaitingIntegrationCount());
    SerializeTestAsset* first = ObjectDynamicCast<SerializeTestAsset>(FindLiveObject(firstID));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(FindLiveObject(secondID), first->next.Get());
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ((std::vector<std::string>{"Awake(first,3)", "Awake(second,3)"}), SerializeTestJournal())
        << "each handed over once, each woken once";
}

TEST_F(ThreadedLoadTest, TheMainThreadDereferencingAWaitingObjectIntegratesItThere)
{
    const std::string path = WriteAssets("assets.assets");
    const int firstID = m_Manager.InstanceIDForFileObject(path.c_str(), 1);
    const int secondID = m_Manager.InstanceIDForFileObject(path.c_str(), 2);
    PersistentLoadRequest request;
    RingBlockQueue<int> queue(kMemDefault, 64);
    const int ids[] = {firstID, secondID};
    OnLoadingThread([&] {
        m_Manager.LoadObjectsThreaded(ids, 2, request, false);
        m_Manager.HandOverIntegrations(queue);
    });

    Object* second = Object::IDToPointer(secondID);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second, FindLiveObject(secondID));
    EXPECT_EQ(1u, m_Manager.GetAwaitingIntegrationCount());
    IntegrateQueue(queue);
    EXPECT_EQ((std::vector<std::string>{"Awake(second,3)", "Awake(first,3)"}), SerializeTestJournal())
        << "the queue's entry for the integrated object only released the lock";
}

TEST_F(ThreadedLoadTest, IntegrationsAreHandedOverInAwakeOrder)
{
    const std::string path = WriteScene("scene.assets");
    dynamic_array<int> ids(kMemTempAlloc);
    PersistentLoadRequest request;
    RingBlockQueue<int> queue(kMemDefault, 64);
    OnLoadingThread([&] {
        m_Manager.LoadFileObjects(path.c_str(), nullptr, 0, ids, kLoadFileObjectsAsAssets, request);
        m_Manager.HandOverIntegrations(queue);
    });
    EXPECT_EQ(6.0f, request.totalCount) << "a load of the whole file counts its objects";
    ASSERT_EQ(6u, ids.size());
    std::vector<std::string> classes;
    int instanceID = 0;
    while (queue.Peek(instanceID))
    {
        classes.push_back(m_Manager.GetPersistentClassOfInstanceID(instanceID)->className);
        queue.Pop();
    }
    EXPECT_EQ((std::vector<std::string>{"SerializeTestAsset", "GameObject", "GameObject", "Transform", "Transform",
                                        "SerializeTestBehaviour"}),
              classes);
}

TEST_F(ThreadedLoadTest, SceneObjectsGetAFreshBlockOfIdsBelongToTheSceneAndWakeFromTheDeferredList)
{
    const std::string path = WriteScene("level0", {1, 2, 3, 4, 5, 9});
    m_Manager.SetNextInstanceIDForTests(1000);
    dynamic_array<int> first(kMemTempAlloc);
    dynamic_array<int> second(kMemTempAlloc);
    PersistentLoadRequest request;
    OnLoadingThread([&] {
        m_Manager.LoadFileObjects(path.c_str(), nullptr, 0, first, kLoadFileObjectsAsSceneObjects, request);
        m_Manager.LoadFileObjects(path.c_str(), nullptr, 0, second, kLoadFileObjectsAsSceneObjects, request);
    });
    EXPECT_EQ(dynamic_array<int>({1002, 1004, 1006, 1008, 1010, 1018}, kMemTempAlloc), first)
        << "block start + local id x 2";
    EXPECT_EQ(dynamic_array<int>({1022, 1024, 1026, 1028, 1030, 1038}, kMemTempAlloc), second)
        << "the next load takes the next block";
    SerializedObjectIdentifier identifier;
    m_Manager.InstanceIDToSerializedIdentifier(first[0], identifier);
    EXPECT_EQ(0, identifier.pathID) << "the file forgot its scene objects";

    DeferredAwakeList list;
    m_Manager.FillDeferredAwakeList(first.data(), first.size(), list);
    EXPECT_EQ(6u, list.Size());
    EXPECT_EQ(6u, m_Manager.GetAwaitingIntegrationCount()) << "the second load's objects still wait";
    list.RegisterAll();
    list.AwakeAll();
    GameObject* root = ObjectDynamicCast<GameObject>(FindLiveObject(first[0]));
    ASSERT_NE(nullptr, root);
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_TRUE(root->IsActiveInHierarchy()) << "a scene object, not an asset";
    SerializeTestBehaviour* behaviour = root->QueryComponent<SerializeTestBehaviour>();
    ASSERT_NE(nullptr, behaviour);
    EXPECT_EQ(FindLiveObject(first[4]), behaviour->target.Get());
    DestroyHierarchy(static_cast<Transform*>(root->GetTransformComponent()));
}

struct IdRangeCase
{
    const char* name;
    int nextID;
    std::vector<int64_t> localIDs;
};

// Ids from a block are start + local id x 2: a block that would pass the end of the 32-bit id range (few
// ids left, huge or negative local ids) is not used; each object then takes the next id of the counter, and
// when none is left, none.
TEST_F(ThreadedLoadTest, SceneObjectIdsNeverRunPastTheEndOfTheIdRange)
{
    const IdRangeCase cases[] = {
        {"block fits", 2000, {1, 2, 3, 4, 5, 6}},
        {"few ids left", INT_MAX - 9, {1, 2, 3, 4, 5, 6}},
        {"huge local id", 2000, {1, 2, 3, 4, 5, int64_t(1) << 40}},
        {"local id just past the range", 2000, {1, 2, 3, 4, 5, (int64_t(INT_MAX) - 2000) / 2 + 1}},
        {"negative local id", 2000, {-7, 2, 3, 4, 5, 6}},
    };
    for (const IdRangeCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = WriteScene((std::string(row.name) + ".level").c_str(), row.localIDs);
        m_Manager.SetNextInstanceIDForTests(row.nextID);
        dynamic_array<int> ids(kMemTempAlloc);
        PersistentLoadRequest request;
        LogCapture capture;
        OnLoadingThread([&] {
            m_Manager.LoadFileObjects(path.c_str(), nullptr, 0, ids, kLoadFileObjectsAsSceneObjects, request);
        });
        std::set<int> distinct;
        for (int instanceID : ids)
        {
            if (instanceID == 0)
                continue;
            EXPECT_GT(instanceID, 0);
            EXPECT_EQ(0, instanceID % 2);
            EXPECT_TRUE(distinct.insert(instanceID).second) << instanceID << " handed out twice";
        }
        if (row.nextID == INT_MAX - 9)
        {
            EXPECT_EQ(5u, distinct.size()) << "the last five ids of the range, then none";
            EXPECT_TRUE(capture.Has("no instance ids left"));
        }
        else
        {
            EXPECT_EQ(6u, distinct.size());
        }
        DeferredAwakeList list;
        m_Manager.FillDeferredAwakeList(ids.data(), ids.size(), list);
        list.RegisterAll();
        list.AwakeAll();
        if (Object* root = FindLiveObject(ids[0]))
            DestroyHierarchy(static_cast<Transform*>(static_cast<GameObject*>(root)->GetTransformComponent()));
        else
            DestroyHierarchy(static_cast<Transform*>(FindLiveObject(ids[1])));
        if (ids[5] != 0)
            Object::DeleteObject(FindLiveObject(ids[5]));
    }
}

TEST_F(ThreadedLoadTest, FileBookkeepingCollectsForgetsAndClosesUnusedFiles)
{
    const std::string used = WriteAssets("used.assets");
    const std::string unused = WriteAssets("unused.assets");
    const std::string kept = WriteAssets("kept.assets");
    Object* first = Load(used, 1);
    ASSERT_NE(nullptr, first);
    dynamic_array<FileObjectInfo> objects(kMemTempAlloc);
    m_Manager.ListFileObjects(unused.c_str(), objects);
    EXPECT_EQ(2u, objects.size());
    m_Manager.ListFileObjects(kept.c_str(), objects);
    m_Manager.SetFileKept(kept.c_str(), true);
    EXPECT_TRUE(m_Manager.IsFileKept(kept.c_str()));

    dynamic_array<int> ids(kMemTempAlloc);
    m_Manager.CollectFileObjectIDs(used.c_str(), ids);
    EXPECT_EQ(dynamic_array<int>({first->GetInstanceID()}, kMemTempAlloc), ids)
        << "the second is not loaded: references load on their first dereference";

    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_EQ(1, m_Manager.UnloadUnusedSerializedFiles());
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n", capture.ConsoleText());
    EXPECT_EQ(nullptr, m_Manager.FindSerializedFile(unused.c_str()));
    EXPECT_NE(nullptr, m_Manager.FindSerializedFile(kept.c_str()));

    m_Manager.ForgetFileObjects(used.c_str());
    EXPECT_FALSE(first->IsPersistent()) << "in memory, no longer the file's";
    ids.clear();
    m_Manager.CollectFileObjectIDs(used.c_str(), ids);
    EXPECT_TRUE(ids.empty());
    Object::DeleteObject(first);
}

// A loading thread reads file after file and hands them over while the main thread integrates through the
// lock it only tries, and dereferences objects of its own meanwhile.
TEST_F(ThreadedLoadTest, ALoadingThreadAndTheMainThreadWorkTogether)
{
    constexpr int kFiles = 12;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i)
        paths.push_back(WriteAssets(("file" + std::to_string(i) + ".assets").c_str()));
    std::vector<int> firstIDs;
    for (const std::string& path : paths)
        firstIDs.push_back(m_Manager.InstanceIDForFileObject(path.c_str(), 1));

    RingBlockQueue<int> queue(kMemDefault, 64);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (const std::string& path : paths)
        {
            dynamic_array<int> ids(kMemTempAlloc);
            PersistentLoadRequest request;
            m_Manager.LoadFileObjects(path.c_str(), nullptr, 0, ids, kLoadFileObjectsAsAssets, request);
            m_Manager.HandOverIntegrations(queue);
        }
        done.store(true);
    });
    size_t integrated = 0;
    size_t dereferenced = 0;
    for (;;)
    {
        const bool finished = done.load();
        int instanceID = 0;
        while (queue.Pop(instanceID))
        {
            if (!m_Manager.GetIntegrationLock().TryLock())
            {
                std::this_thread::yield();
                ASSERT_TRUE(m_Manager.GetIntegrationLock().TryLock() || (m_Manager.GetIntegrationLock().Lock(), true));
            }
            m_Manager.IntegrateObject(instanceID);
            ++integrated;
        }
        // Every third file's first object is asked for by the main thread: read by it when the loading
        // thread has not come to its file yet, integrated on demand when it waits.
        for (size_t i = dereferenced; i < firstIDs.size(); i += 3)
            if (m_Manager.GetAwaitingIntegrationCount() > 0 && Object::IDToPointer(firstIDs[i]) != nullptr)
                dereferenced = i + 3;
        if (finished && queue.IsEmpty())
            break;
        std::this_thread::yield();
    }
    loader.join();
    EXPECT_LE(integrated, size_t(2 * kFiles)) << "an object the main thread loaded first is not read again";
    EXPECT_EQ(0u, m_Manager.GetAwaitingIntegrationCount());
    EXPECT_EQ(size_t(2 * kFiles), SerializeTestJournal().size()) << "every object woke once";
    for (int id : firstIDs)
    {
        SerializeTestAsset* first = ObjectDynamicCast<SerializeTestAsset>(FindLiveObject(id));
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, first->next.Get());
        Object::DeleteObject(first->next.Get());
        Object::DeleteObject(first);
    }
}
} // namespace
