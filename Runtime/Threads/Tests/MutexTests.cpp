#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <vector>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Constant initialisation: a Mutex in static storage is usable before any constructor runs.
constinit Mutex gMutexTestStaticMutex;

bool MutexTestTryLockElsewhere(Mutex& mutex)
{
    struct Attempt
    {
        Mutex* mutex;
        bool taken;
    } attempt{&mutex, false};
    Thread thread;
    thread.Run(
        [](void* data) -> void* {
            Attempt& a = *static_cast<Attempt*>(data);
            a.taken = a.mutex->TryLock();
            if (a.taken)
                a.mutex->Unlock();
            return nullptr;
        },
        &attempt);
    thread.WaitForExit();
    return attempt.taken;
}

struct MutexTestCounter
{
    Mutex mutex;
    uint64_t value = 0; // guarded by mutex
    int iterations = 0;
    Semaphore* gate = nullptr;
};

void* MutexTestIncrement(void* data)
{
    MutexTestCounter& counter = *static_cast<MutexTestCounter*>(data);
    if (counter.gate != nullptr)
        counter.gate->WaitForSignal();
    for (int i = 0; i < counter.iterations; ++i)
    {
        Mutex::AutoLock outer(counter.mutex);
        Mutex::AutoLock inner(counter.mutex); // recursion inside contention
        uint64_t value = counter.value;
        counter.value = value + 1;
    }
    return nullptr;
}
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex& mutex = gMutexTestStaticMutex;
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());
    EXPECT_TRUE(MutexTestTryLockElsewhere(mutex));

    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // the holder may take it again
    mutex.Lock();
    EXPECT_TRUE(mutex.IsLockedByCurrentThread());
    EXPECT_FALSE(MutexTestTryLockElsewhere(mutex));
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(MutexTestTryLockElsewhere(mutex)); // one lock still held
    mutex.Unlock();
    EXPECT_FALSE(mutex.IsLockedByCurrentThread());
    EXPECT_TRUE(MutexTestTryLockElsewhere(mutex));
    mutex.WaitUntilFree();
}

TEST(Mutex, CountsExactlyUnderContention)
{
    constexpr int kThreads = 8;
    MutexTestCounter counter;
    counter.iterations = 100000;
    Thread threads[kThreads];
    for (Thread& thread : threads)
        thread.Run(MutexTestIncrement, &counter);
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(uint64_t(kThreads) * counter.iterations, counter.value);
}

TEST(Mutex, SleepingLockersAreWokenByTheHolder)
{
    // The holder keeps the lock long enough for the others to give up spinning and sleep.
    constexpr int kThreads = 4;
    MutexTestCounter counter;
    Semaphore gate;
    counter.iterations = 1000;
    counter.gate = &gate;
    Thread threads[kThreads];
    {
        Mutex::AutoLock lock(counter.mutex);
        for (Thread& thread : threads)
        {
            thread.Run(MutexTestIncrement, &counter);
            gate.Signal();
        }
        Thread::Sleep(0.02);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(uint64_t(kThreads) * counter.iterations, counter.value);
}

TEST(Mutex, WaitUntilFreeReturnsAfterTheHolderUnlocks)
{
    struct Shared
    {
        Mutex mutex;
        Semaphore locked;
        Semaphore release;
        std::atomic<bool> unlocking{false};
    } shared;
    Thread holder;
    holder.Run(
        [](void* data) -> void* {
            Shared& s = *static_cast<Shared*>(data);
            Mutex::AutoLock lock(s.mutex);
            s.locked.Signal();
            s.release.WaitForSignal();
            s.unlocking.store(true);
            return nullptr;
        },
        &shared);
    shared.locked.WaitForSignal();
    shared.release.Signal();
    shared.mutex.WaitUntilFree();
    EXPECT_TRUE(shared.unlocking.load());
    holder.WaitForExit();
}
