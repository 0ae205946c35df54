#include <gtest/gtest.h>
#include <atomic>
#include <climits>
#include "Runtime/Threads/CountingSemaphore.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

TEST(Semaphore, SignalsAreCountedAndTakenOnce)
{
    Semaphore* semaphore = CreateThreadSemaphore();
    EXPECT_FALSE(semaphore->TryWaitForSignal()); // starts at 0
    semaphore->Signal();
    semaphore->Signal();
    semaphore->WaitForSignal();
    EXPECT_TRUE(semaphore->TryWaitForSignal());
    EXPECT_FALSE(semaphore->TryWaitForSignal());
    DestroyThreadSemaphore(semaphore);
}

TEST(Semaphore, WakesAThreadThatWaits)
{
    struct Shared
    {
        Semaphore request;
        Semaphore reply;
        std::atomic<int> woken{0};
    } shared;
    Thread thread;
    thread.Run(
        [](void* data) -> void* {
            Shared& s = *static_cast<Shared*>(data);
            for (int i = 0; i < 1000; ++i)
            {
                s.request.WaitForSignal();
                s.woken.fetch_add(1);
                s.reply.Signal();
            }
            return nullptr;
        },
        &shared);
    // Each wait returns once per signal: a wait that returned without one would run ahead of the count.
    for (int i = 0; i < 1000; ++i)
    {
        shared.request.Signal();
        shared.reply.WaitForSignal();
        EXPECT_EQ(i + 1, shared.woken.load());
    }
    thread.WaitForExit();
}

namespace
{
struct CountingSemaphoreWaiters
{
    explicit CountingSemaphoreWaiters(int32_t maxCount) : semaphore(maxCount) {}

    static void* Wait(void* data)
    {
        CountingSemaphoreWaiters& self = *static_cast<CountingSemaphoreWaiters*>(data);
        self.semaphore.Wait();
        self.passed.fetch_add(1);
        return nullptr;
    }

    // Starts n waiters and returns once all of them are counted in (count -n).
    void StartWaiters(int n)
    {
        for (int i = 0; i < n; ++i)
            threads[i].Run(Wait, this);
        while (semaphore.GetCount() > -n)
            Thread::Sleep(0);
    }

    void WaitUntilPassed(int n)
    {
        while (passed.load() < n)
            Thread::Sleep(0);
    }

    CountingSemaphore semaphore;
    std::atomic<int> passed{0};
    Thread threads[4];
};
}

TEST(CountingSemaphore, SignalIsCappedAtTheMaximum)
{
    CountingSemaphore semaphore(3);
    semaphore.Signal(10);
    EXPECT_EQ(3, semaphore.GetCount());
    semaphore.Signal(1); // already at the cap: nothing happens
    EXPECT_EQ(3, semaphore.GetCount());
    semaphore.Wait(); // a count to take: no waiting
    semaphore.Wait();
    EXPECT_EQ(1, semaphore.GetCount());

    CountingSemaphore nearLimit(INT_MAX, INT_MAX - 1);
    nearLimit.Signal(5); // no overflow before the cap
    EXPECT_EQ(INT_MAX, nearLimit.GetCount());
}

TEST(CountingSemaphore, SignalWakesOnlyAsManyWaitersAsItReleases)
{
    CountingSemaphoreWaiters waiters(3);
    waiters.StartWaiters(2);
    EXPECT_EQ(-2, waiters.semaphore.GetCount());

    waiters.semaphore.Signal(1);
    EXPECT_EQ(-1, waiters.semaphore.GetCount());
    waiters.WaitUntilPassed(1);
    EXPECT_EQ(1, waiters.passed.load()); // one signal of the kernel semaphore: one waiter

    // Count -1 plus 10, capped at 3: the last waiter is woken and the count stays at 3.
    waiters.semaphore.Signal(10);
    EXPECT_EQ(3, waiters.semaphore.GetCount());
    waiters.WaitUntilPassed(2);
    for (int i = 0; i < 2; ++i)
        waiters.threads[i].WaitForExit();
    EXPECT_EQ(2, waiters.passed.load());
}

TEST(CountingSemaphore, BurstOfSignalsWakesEveryWaiterOnce)
{
    CountingSemaphoreWaiters waiters(4);
    waiters.StartWaiters(4);
    waiters.semaphore.Signal(2);
    waiters.semaphore.Signal(2);
    waiters.WaitUntilPassed(4);
    for (Thread& thread : waiters.threads)
        thread.WaitForExit();
    EXPECT_EQ(0, waiters.semaphore.GetCount());
}

TEST(CountingSemaphore, LowestCountReleasesWithoutWaiting)
{
    CountingSemaphore semaphore(1, CountingSemaphore::kReleaseAll);
    EXPECT_EQ(-2147483647, CountingSemaphore::kReleaseAll);
    semaphore.Wait();
    semaphore.Wait();
    EXPECT_EQ(CountingSemaphore::kReleaseAll, semaphore.GetCount());
}
