// Monitor: re-entrant ownership, exclusion between threads, Wait and Pulse.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Monitor.h"
#include "Platform/Korlex/Tests/KorlexTestSupport.h"

using namespace Korlex;
using KorlexTests::Node;

namespace
{
TEST(KorlexMonitor, ReentrantAndOwnedByOneThread)
{
    Node* node = New<Node>();
    MonitorEnter(node);
    MonitorEnter(node);
    EXPECT_TRUE(MonitorIsEnteredByCurrentThread(node));
    std::thread other([node] { EXPECT_FALSE(MonitorTryEnter(node)); });
    other.join();
    MonitorExit(node);
    EXPECT_TRUE(MonitorIsEnteredByCurrentThread(node));
    MonitorExit(node);
    EXPECT_FALSE(MonitorIsEnteredByCurrentThread(node));

    auto raised = KorlexTests::Raised([node] { MonitorExit(node); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->type, "System.SynchronizationLockException");
    EXPECT_EQ(KorlexTests::Raised([] { MonitorEnter(nullptr); })->type, "System.ArgumentNullException");
}

TEST(KorlexMonitor, ExcludesOtherThreads)
{
    GCHandle handle = NewGCHandle(New<Node>(), GCHandleKind::kStrong);
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([handle, &counter] {
            Object* lockObject = GetGCHandleTarget(handle);
            for (int i = 0; i < 2000; ++i)
            {
                MonitorScope scope(lockObject);
                int64_t seen = counter;
                counter = seen + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
    FreeGCHandle(handle);
}

TEST(KorlexMonitor, WaitReleasesUntilPulsedAndRestoresTheDepth)
{
    GCHandle handle = NewGCHandle(New<Node>(), GCHandleKind::kStrong);
    Object* lockObject = GetGCHandleTarget(handle);
    bool ready = false;
    bool consumed = false;
    std::thread consumer([handle, &ready, &consumed] {
        Object* target = GetGCHandleTarget(handle);
        MonitorScope outer(target);
        MonitorScope inner(target);
        while (!ready)
            MonitorWait(target);
        EXPECT_TRUE(MonitorIsEnteredByCurrentThread(target));
        consumed = true;
    });
    {
        MonitorScope scope(lockObject);
        ready = true;
        MonitorPulseAll(lockObject);
    }
    consumer.join();
    EXPECT_TRUE(consumed);
    EXPECT_FALSE(MonitorIsEnteredByCurrentThread(lockObject));
    FreeGCHandle(handle);
}
} // namespace

namespace
{
TEST(KorlexMonitor, TimedWaitsAndEntriesGiveUpAndKeepTheMonitor)
{
    Node* node = New<Node>();
    MonitorEnter(node);
    MonitorEnter(node);
    EXPECT_FALSE(MonitorWait(node, 0));
    EXPECT_TRUE(MonitorIsEnteredByCurrentThread(node));
    KorlexTests::RunOnAttachedThread([node] {
        EXPECT_FALSE(MonitorTryEnter(node, 0));
        EXPECT_EQ(KorlexTests::Raised([node] { MonitorTryEnter(node, -2); })->type,
                  "System.ArgumentOutOfRangeException");
    });
    EXPECT_EQ(KorlexTests::Raised([node] { MonitorWait(node, -5); })->type, "System.ArgumentOutOfRangeException");
    MonitorExit(node);
    MonitorExit(node);
    EXPECT_FALSE(MonitorIsEnteredByCurrentThread(node));
}

TEST(KorlexMonitor, AWaiterThatGaveUpSpendsNoPulse)
{
    GCHandle handle = NewGCHandle(New<Node>(), GCHandleKind::kStrong);
    Object* node = GetGCHandleTarget(handle);
    std::atomic<bool> waiting{false};
    bool woken = false;
    std::thread waiter([handle, &waiting, &woken] {
        Object* target = GetGCHandleTarget(handle);
        MonitorEnter(target);
        waiting = true;
        // The monitor is released only inside the wait: whoever enters next sees this thread waiting.
        woken = MonitorWait(target, 600000);
        MonitorExit(target);
    });
    // An earlier waiter that gives up must not take the one pulse.
    MonitorEnter(node);
    EXPECT_FALSE(MonitorWait(node, 0));
    MonitorExit(node);
    for (;;)
    {
        MonitorScope scope(node);
        if (waiting)
        {
            MonitorPulse(node);
            break;
        }
    }
    waiter.join();
    EXPECT_TRUE(woken);
    FreeGCHandle(handle);
}
} // namespace
