#include <gtest/gtest.h>
#include <atomic>
#include <vector>
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"

namespace BatchDeleteTestsInternals
{
enum : int32_t
{
    kClassIDCountedObject = 954001,
};

// Counts its destructor runs per slot (thread-safe: destructors run on the deletion thread) and records
// whether the destructor ran on the main thread. A gated object holds its destructor until released.
struct CountedObjectLog
{
    static constexpr int kSlots = 1024;
    std::atomic<int> destructorRuns[kSlots];
    std::atomic<int> offMainThread{0};
    std::atomic<bool> gateOpen{true};
    std::atomic<bool> gateReached{false};
    void Clear()
    {
        for (std::atomic<int>& runs : destructorRuns)
            runs = 0;
        offMainThread = 0;
        gateOpen = true;
        gateReached = false;
    }
};
CountedObjectLog gLog;

class CountedObject : public EditorExtension
{
    VELMO_DECLARE_OBJECT(CountedObject, EditorExtension)
  public:
    CountedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~CountedObject() override
    {
        if (gated)
        {
            gLog.gateReached = true;
            while (!gLog.gateOpen)
                Thread::Sleep(0);
        }
        if (!CurrentThread::IsMainThread())
            ++gLog.offMainThread;
        ++gLog.destructorRuns[slot];
    }
    int slot = 0;
    bool gated = false;
};
} // namespace BatchDeleteTestsInternals

using namespace BatchDeleteTestsInternals;
VELMO_DEFINE_OBJECT_RECORD(CountedObject);

namespace BatchDeleteTestsInternals
{
void RegisterBatchDeleteTestClasses(TypeRegistry& registry)
{
    RegisterTestClass<CountedObject>(registry, TypeOf<EditorExtension>(), "BatchDeleteCountedObject",
                                     kClassIDCountedObject);
}
const bool gBatchDeleteTestRegistration = AddObjectModelTestRegistration(RegisterBatchDeleteTestClasses, nullptr);

class BatchDeleteTest : public GameObjectTest
{
  protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gLog.Clear();
    }
    void TearDown() override
    {
        gLog.gateOpen = true;
        StopBatchDeleteThread();
        GameObjectTest::TearDown();
    }

    std::vector<int32_t> NewCountedObjects(int count)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
        {
            CountedObject* object = NewTestObject<CountedObject>();
            object->slot = i;
            ids.push_back(object->GetInstanceID());
        }
        return ids;
    }
    static int CountRuns(int count, int runs)
    {
        int matching = 0;
        for (int i = 0; i < count; ++i)
            matching += gLog.destructorRuns[i] == runs ? 1 : 0;
        return matching;
    }
};

TEST_F(BatchDeleteTest, ObjectsByIDAreDeletedOnceInBatchesOf256WithAndWithoutTheThread)
{
    struct Row
    {
        int objects;
        size_t batches;
    } rows[] = {{0, 0}, {1, 1}, {256, 1}, {257, 2}, {600, 3}};
    for (bool threaded : {false, true})
    {
        if (threaded)
            StartBatchDeleteThread();
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::to_string(row.objects) + (threaded ? " threaded" : " synchronous"));
            gLog.Clear();
            const std::vector<int32_t> ids = NewCountedObjects(row.objects);
            EXPECT_EQ(row.batches, BatchDeleteObjectsByID(ids.data(), ids.size()));
            // The ids leave the map at the commit, before any destructor needs to have run.
            for (int32_t id : ids)
                ASSERT_EQ(nullptr, FindLiveObject(id));
            WaitForBatchDeleteIdle();
            EXPECT_EQ(row.objects, CountRuns(row.objects, 1));
            EXPECT_EQ(threaded ? row.objects : 0, gLog.offMainThread.load());
        }
    }
}

TEST_F(BatchDeleteTest, IdsWithoutALiveObjectBecomeEmptySlots)
{
    std::vector<int32_t> ids = NewCountedObjects(3);
    const int32_t deletedEarlier = ids[1];
    Object::DeleteObject(Object::IDToPointer(deletedEarlier));
    ids.insert(ids.begin() + 1, {0, -123456788, 2147483647});
    EXPECT_EQ(1u, BatchDeleteObjectsByID(ids.data(), ids.size()));
    EXPECT_EQ(3, CountRuns(3, 1)); // the earlier deletion counted the middle one once
}

TEST_F(BatchDeleteTest, StopDeletesEveryQueuedBatchBeforeItJoins)
{
    StartBatchDeleteThread();
    const int count = 3 * 256;
    std::vector<int32_t> ids = NewCountedObjects(count);
    static_cast<CountedObject*>(Object::IDToPointer(ids[0]))->gated = true;
    gLog.gateOpen = false;
    EXPECT_EQ(3u, BatchDeleteObjectsByID(ids.data(), ids.size()));
    // The thread is held inside the first batch, so the other two are still queued at the stop.
    while (!gLog.gateReached)
        Thread::Sleep(0);
    EXPECT_EQ(0, CountRuns(count, 1));
    gLog.gateOpen = true;
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(count, CountRuns(count, 1));

    // After the stop a commit deletes on the calling thread, within the call.
    gLog.Clear();
    ids = NewCountedObjects(2);
    BatchDelete* batch = CreateBatchDelete(2);
    batch->Add(Object::IDToPointer(ids[0]));
    batch->Add(Object::IDToPointer(ids[1]));
    CommitBatchDelete(batch);
    EXPECT_EQ(2, CountRuns(2, 1));
    EXPECT_EQ(0, gLog.offMainThread.load());
}

TEST_F(BatchDeleteTest, OversizedBatchesAndOverfullAddsAreRefused)
{
    LogCapture log;
    EXPECT_EQ(nullptr, CreateBatchDelete(257));
    const std::vector<int32_t> ids = NewCountedObjects(2);
    BatchDelete* batch = CreateBatchDelete(1);
    batch->Add(Object::IDToPointer(ids[0]));
    batch->Add(Object::IDToPointer(ids[1]));
    CommitBatchDelete(batch);
    EXPECT_EQ(1, gLog.destructorRuns[0].load());
    EXPECT_EQ(0, gLog.destructorRuns[1].load());
    EXPECT_NE(nullptr, FindLiveObject(ids[1])); // refused, still alive; the fixture deletes it
    EXPECT_EQ(1, log.Count(kBatchDeleteTooManyObjects));
    EXPECT_EQ(1, log.Count(kBatchDeleteFull));
}

// Hierarchies destroyed with listeners on their objects while the deletion thread frees the previous
// ones: run under the thread sanitizer, this shows that the main thread's preparation and the thread's
// destructors share nothing unguarded.
TEST_F(BatchDeleteTest, HierarchiesWithListenersAreDestroyedWhileTheThreadDeletes)
{
    struct Listener
    {
        static void OnEvent(void* userData, Object*, int kind)
        {
            if (kind == kObjectEventWillBeDestroyed)
                ++*static_cast<int*>(userData);
        }
    };
    int destroyedEvents = 0;
    StartBatchDeleteThread();
    const int rounds = 20;
    const int childrenPerRound = 40;
    for (int round = 0; round < rounds; ++round)
    {
        GameObject* root = NewGameObject("root");
        root->AddEvent(&Listener::OnEvent, &destroyedEvents);
        for (int i = 0; i < childrenPerRound; ++i)
        {
            GameObject* child = NewGameObject("child");
            child->AddEvent(&Listener::OnEvent, &destroyedEvents);
            SetParent(*child, root);
        }
        const std::vector<int32_t> ids = NewCountedObjects(50);
        BatchDeleteObjectsByID(ids.data(), ids.size());
        DestroyObjectImmediate(root);
    }
    WaitForBatchDeleteIdle();
    EXPECT_EQ(rounds * (childrenPerRound + 1), destroyedEvents);
    EXPECT_EQ(50, CountRuns(50, rounds));
}
} // namespace BatchDeleteTestsInternals
