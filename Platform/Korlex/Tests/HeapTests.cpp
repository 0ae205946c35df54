// Reachability through the collector: what keeps managed objects alive, what lets them go, and finalisers.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

using namespace Korlex;
using KorlexTests::FinalizedNode;
using KorlexTests::Node;
using KorlexTests::RunOnAttachedThread;

namespace
{
// A root in static data.
Object* gStaticRoot = nullptr;

// Made on a thread that ends before the collection: only what the test keeps on purpose refers to it.
struct Probe
{
    GCHandle weak = kNoGCHandle;
    ~Probe() { FreeGCHandle(weak); }
    bool Alive() const { return GetGCHandleTarget(weak) != nullptr; }
};

Node* NewNode(int32_t value)
{
    Node* node = New<Node>();
    node->value = value;
    return node;
}

class HeapTest : public ::testing::Test
{
  protected:
    void SetUp() override { KORLEX_SKIP_WITHOUT_COLLECTOR(); }
    void TearDown() override { gStaticRoot = nullptr; }
};

TEST_F(HeapTest, UnreferencedObjectsAndArraysAreCollected)
{
    Probe object, array;
    RunOnAttachedThread([&] {
        object.weak = NewGCHandle(NewNode(1), GCHandleKind::kWeak);
        array.weak = NewGCHandle(NewArray(&gInt32Class, 100), GCHandleKind::kWeak);
    });
    KorlexTests::CollectWithCleanStack();
    EXPECT_FALSE(object.Alive());
    EXPECT_FALSE(array.Alive());
}

TEST_F(HeapTest, ObjectsSurviveWhileReferenced)
{
    // One probe per kind of root; each object is reachable only through its root.
    Probe fromStatic, fromField, fromArray, fromStrongHandle, fromStack;
    Node* holder = NewNode(0);
    GCHandle strong = kNoGCHandle;
    GCHandle holderHandle = NewGCHandle(holder, GCHandleKind::kStrong);
    GCHandle arrayHandle = kNoGCHandle;
    RunOnAttachedThread([&] {
        Node* a = NewNode(10);
        gStaticRoot = a;
        fromStatic.weak = NewGCHandle(a, GCHandleKind::kWeak);

        Node* b = NewNode(20);
        static_cast<Node*>(GetGCHandleTarget(holderHandle))->next = b;
        fromField.weak = NewGCHandle(b, GCHandleKind::kWeak);

        Array* list = NewArray(Node::StaticClass(), 3);
        Node* c = NewNode(30);
        SetReference(list, 2, c);
        arrayHandle = NewGCHandle(list, GCHandleKind::kStrong);
        fromArray.weak = NewGCHandle(c, GCHandleKind::kWeak);

        Node* d = NewNode(40);
        strong = NewGCHandle(d, GCHandleKind::kStrong);
        fromStrongHandle.weak = NewGCHandle(d, GCHandleKind::kWeak);
    });
    Node* local = NewNode(50);
    fromStack.weak = NewGCHandle(local, GCHandleKind::kWeak);

    KorlexTests::CollectWithCleanStack();
    KorlexTests::CollectWithCleanStack();
    EXPECT_TRUE(fromStatic.Alive());
    EXPECT_TRUE(fromField.Alive());
    EXPECT_TRUE(fromArray.Alive());
    EXPECT_TRUE(fromStrongHandle.Alive());
    EXPECT_TRUE(fromStack.Alive());
    EXPECT_EQ(local->value, 50);
    // The contents are read on another thread: a copy of a pointer left in this thread's registers or
    // stack would keep its object alive below.
    RunOnAttachedThread([&] {
        EXPECT_EQ(static_cast<Node*>(gStaticRoot)->value, 10);
        EXPECT_EQ(static_cast<Node*>(holder->next)->value, 20);
        Array* list = static_cast<Array*>(GetGCHandleTarget(arrayHandle));
        EXPECT_EQ(static_cast<Node*>(GetReference(list, 2))->value, 30);
        EXPECT_EQ(static_cast<Node*>(GetGCHandleTarget(strong))->value, 40);
    });

    // Dropping each root lets its object go.
    gStaticRoot = nullptr;
    holder->next = nullptr;
    SetReference(static_cast<Array*>(GetGCHandleTarget(arrayHandle)), 2, nullptr);
    FreeGCHandle(strong);
    KorlexTests::CollectWithCleanStack();
    EXPECT_FALSE(fromStatic.Alive());
    EXPECT_FALSE(fromField.Alive());
    EXPECT_FALSE(fromArray.Alive());
    EXPECT_FALSE(fromStrongHandle.Alive());
    FreeGCHandle(arrayHandle);
    FreeGCHandle(holderHandle);
}

TEST_F(HeapTest, FinalizersRunOnceOnTheFinalizerThread)
{
    KorlexTests::FinalizerLog& log = KorlexTests::GetFinalizerLog();
    int runsBefore = log.runs.load();
    int sumBefore = log.sumOfValues.load();
    Probe shortWeak, longWeak;
    constexpr int kCount = 20;
    RunOnAttachedThread([&] {
        for (int i = 1; i <= kCount; ++i)
        {
            FinalizedNode* node = New<FinalizedNode>();
            node->value = i;
            if (i == 1)
            {
                shortWeak.weak = NewGCHandle(node, GCHandleKind::kWeak);
                longWeak.weak = NewGCHandle(node, GCHandleKind::kWeakTrackResurrection);
            }
        }
    });
    KorlexTests::CollectWithCleanStack();
    // A short weak handle is cleared before finalisation; a long one only when the object is reclaimed.
    EXPECT_FALSE(shortWeak.Alive());
    WaitForPendingFinalizers();
    EXPECT_EQ(log.runs.load() - runsBefore, kCount);
    EXPECT_EQ(log.sumOfValues.load() - sumBefore, kCount * (kCount + 1) / 2);
    EXPECT_EQ(log.runsOffFinalizerThread.load(), 0);
    KorlexTests::CollectWithCleanStack();
    WaitForPendingFinalizers();
    EXPECT_EQ(log.runs.load() - runsBefore, kCount);
    EXPECT_FALSE(longWeak.Alive());
}

TEST_F(HeapTest, SuppressedFinalizerDoesNotRun)
{
    KorlexTests::FinalizerLog& log = KorlexTests::GetFinalizerLog();
    int runsBefore = log.runs.load();
    RunOnAttachedThread([] {
        FinalizedNode* node = New<FinalizedNode>();
        SuppressFinalize(node);
    });
    KorlexTests::CollectWithCleanStack();
    WaitForPendingFinalizers();
    EXPECT_EQ(log.runs.load(), runsBefore);
}

TEST(HeapThreads, AttachIsIdempotentAndDetachEndsIt)
{
    EXPECT_TRUE(IsCurrentThreadAttached());
    EXPECT_TRUE(IsMainThread());
    DetachCurrentThread(); // the main thread stays attached
    EXPECT_TRUE(IsCurrentThreadAttached());

    int attachedBefore = AttachedThreadCount();
    std::thread worker([attachedBefore] {
        EXPECT_FALSE(IsMainThread());
        EXPECT_FALSE(IsCurrentThreadAttached());
        EXPECT_TRUE(AttachCurrentThread());
        EXPECT_TRUE(AttachCurrentThread());
        EXPECT_TRUE(IsCurrentThreadAttached());
        Node* node = New<Node>();
        EXPECT_EQ(node->GetClass(), Node::StaticClass());
        DetachCurrentThread();
        EXPECT_FALSE(IsCurrentThreadAttached());
        EXPECT_EQ(AttachedThreadCount(), attachedBefore);
        // A thread that exits attached is detached on its way out.
        EXPECT_TRUE(AttachCurrentThread());
        EXPECT_EQ(AttachedThreadCount(), attachedBefore + 1);
    });
    worker.join();
    EXPECT_EQ(AttachedThreadCount(), attachedBefore);
}

TEST(HeapThreadsDeathTest, AllocatingOnAThreadThatIsNotAttachedStops)
{
#if defined(NDEBUG)
    GTEST_SKIP() << "the attachment check is a debug check (an assertion), compiled out with NDEBUG";
#endif
    // The collector would not see the thread's references and could reclaim what it still uses.
    EXPECT_DEATH(
        {
            std::thread stranger([] { New<Node>(); });
            stranger.join();
        },
        "not attached");
}

Exception* gUnhandled = nullptr;
int gUnhandledCount = 0;
void RecordUnhandled(Exception* exception)
{
    gUnhandled = exception;
    ++gUnhandledCount;
}

TEST(HeapThreads, ExceptionEscapingAManagedThreadReachesTheUnhandledHandler)
{
    SetUnhandledExceptionHandler(&RecordUnhandled);
    gUnhandledCount = 0;
    std::thread thread = StartManagedThread([] {
        EXPECT_TRUE(IsCurrentThreadAttached());
        RaiseException(&gInvalidOperationExceptionClass, "from the thread");
    });
    thread.join();
    SetUnhandledExceptionHandler(nullptr);
    ASSERT_EQ(gUnhandledCount, 1);
    EXPECT_EQ(gUnhandled->GetClass(), &gInvalidOperationExceptionClass);
    EXPECT_EQ(ToUtf8(gUnhandled->GetMessage()), "from the thread");
    gUnhandled = nullptr;
}

void RaiseFromFinalizer(Object*)
{
    RaiseException(&gFormatExceptionClass, "from a finaliser");
}
Class gThrowingFinalized{.name = "ThrowingFinalized",
                         .nameSpace = "KorlexTests",
                         .parent = Node::StaticClass(),
                         .finalize = &RaiseFromFinalizer};

TEST_F(HeapTest, ExceptionEscapingAFinalizerReachesTheUnhandledHandler)
{
    SetUnhandledExceptionHandler(&RecordUnhandled);
    gUnhandledCount = 0;
    RunOnAttachedThread([] { NewObject(&gThrowingFinalized); });
    KorlexTests::CollectWithCleanStack();
    WaitForPendingFinalizers();
    SetUnhandledExceptionHandler(nullptr);
    ASSERT_EQ(gUnhandledCount, 1);
    EXPECT_EQ(gUnhandled->GetClass(), &gFormatExceptionClass);
    gUnhandled = nullptr;
}

TEST(HeapObjects, NewObjectsAreZeroedAndCarryTheirClass)
{
    Node* node = New<Node>();
    EXPECT_EQ(node->GetClass(), Node::StaticClass());
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->value, 0);
    EXPECT_EQ(reinterpret_cast<char*>(&node->next) - reinterpret_cast<char*>(node), 16);
    EXPECT_EQ(node->GetIdentityHash(), node->GetIdentityHash());
}
} // namespace
