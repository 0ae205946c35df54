#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <pthread.h>
#include <sched.h>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// What a thread saw of itself, filled in by its entry.
struct ThreadTestProbe
{
    Thread* thread = nullptr;
    char systemName[32] = {};
    bool sameIDAsHandle = false;
    bool isMainThread = true;
    size_t tempAllocatorSize = SIZE_MAX;
    bool tempAllocationWorked = false;
    size_t stackSize = 0;
    int quitPolls = 0;
};

void* ThreadTestRecordSelf(void* userData)
{
    ThreadTestProbe& probe = *static_cast<ThreadTestProbe*>(userData);
    pthread_getname_np(pthread_self(), probe.systemName, sizeof(probe.systemName));
    probe.sameIDAsHandle = pthread_equal(Thread::GetCurrentThreadID(), probe.thread->GetHandle()) != 0;
    probe.isMainThread = CurrentThread::IsMainThread();
    probe.tempAllocatorSize = GetMemoryManager().GetTempAllocatorSize();
    void* temp = MallocWithLabel(1000, 16, kMemTempAlloc);
    if (temp != nullptr)
    {
        memset(temp, 0x5a, 1000);
        probe.tempAllocationWorked = true;
        FreeWithLabel(temp, kMemTempAlloc);
    }
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &probe.stackSize);
        pthread_attr_destroy(&attributes);
    }
    return nullptr;
}

void* ThreadTestPollUntilQuit(void* userData)
{
    ThreadTestProbe& probe = *static_cast<ThreadTestProbe*>(userData);
    while (!probe.thread->IsQuitSignaled())
    {
        ++probe.quitPolls;
        Thread::Sleep(0);
    }
    return nullptr;
}
}

TEST(Thread, NameIsGivenToTheSystemThreadCutTo15Bytes)
{
    struct Case
    {
        const char* name;
        const char* systemName;
    };
    const Case cases[] = {
        {"AsyncReadManager", "AsyncReadManage"},
        {"VelmoGfxDeviceWorker", "VelmoGfxDeviceW"},
        {"Velmo Job System", "Velmo Job Syste"},
        {"FifteenLetters!", "FifteenLetters!"},
        {"Worker Thread", "Worker Thread"},
    };
    for (const Case& c : cases)
    {
        ThreadTestProbe probe;
        Thread thread;
        probe.thread = &thread;
        thread.SetName(c.name);
        thread.Run(ThreadTestRecordSelf, &probe);
        thread.WaitForExit();
        EXPECT_STREQ(c.systemName, probe.systemName) << c.name;
        EXPECT_STREQ(c.name, thread.GetName());

        char cut[Thread::kMaxNameLength + 1];
        Thread::GetSystemName(c.name, cut);
        EXPECT_STREQ(c.systemName, cut);
    }
}

TEST(Thread, NewThreadKnowsItselfAndGetsItsTemporaryAllocator)
{
    ThreadTestProbe probe;
    Thread thread;
    probe.thread = &thread;
    EXPECT_EQ(Thread::kDefaultTempAllocatorSize, thread.GetTempAllocatorSize());
    thread.SetTempAllocatorSize(0x40000);
    thread.Run(ThreadTestRecordSelf, &probe, 1024 * 1024);
    thread.WaitForExit();

    EXPECT_TRUE(probe.sameIDAsHandle);
    EXPECT_FALSE(probe.isMainThread);
    EXPECT_TRUE(CurrentThread::IsMainThread());
    EXPECT_TRUE(probe.tempAllocationWorked);
    EXPECT_GE(probe.stackSize, 1024u * 1024u);
    // Without the thread-local temporary allocator every thread answers 0 (the main thread too);
    // with it, the thread's block has the size the Thread asked for.
    if (GetMemoryManager().GetTempAllocatorSize() == 0)
        EXPECT_EQ(0u, probe.tempAllocatorSize);
    else
        EXPECT_EQ(0x40000u, probe.tempAllocatorSize);
}

TEST(Thread, RunSignalQuitAndWaitForExit)
{
    ThreadTestProbe probe;
    Thread thread;
    probe.thread = &thread;
    EXPECT_FALSE(thread.IsRunning());
    thread.Run(ThreadTestPollUntilQuit, &probe);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.HasHandle());
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasHandle());

    // A second run clears the quit request first.
    thread.Run(ThreadTestRecordSelf, &probe);
    EXPECT_FALSE(thread.IsQuitSignaled());
    // The entry clears the running flag itself when it returns.
    while (thread.IsRunning())
        Thread::Sleep(0);
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(Thread, WaitForExitWithoutAThreadDoesNothing)
{
    LogCapture capture;
    Thread thread;
    thread.WaitForExit();
    thread.WaitForExit(false);
    EXPECT_EQ(0u, capture.Size()) << capture.Messages();
    EXPECT_FALSE(thread.IsRunning());
}

namespace
{
struct SelfJoinProbe
{
    Thread thread;
    Semaphore start;
    Semaphore done;
    std::atomic<pid_t> systemThreadID{0};
};

void* ThreadTestJoinItself(void* userData)
{
    SelfJoinProbe& probe = *static_cast<SelfJoinProbe*>(userData);
    probe.systemThreadID.store(gettid());
    probe.start.WaitForSignal(); // the owner has left Run
    probe.thread.WaitForExit(false);
    probe.done.Signal();
    return nullptr;
}
}

TEST(Thread, JoiningItselfIsReportedAndTheThreadIsLetGo)
{
#if defined(VELMO_TSAN)
    GTEST_SKIP() << "the thread sanitizer cannot follow a thread after its failed self-join";
#endif
    // Never destroyed: the thread may still be finishing after the owner has learned the outcome.
    static SelfJoinProbe* probe = new SelfJoinProbe();
    probe->thread.SetName("SelfJoiner");
    LogCapture capture;
    probe->thread.Run(ThreadTestJoinItself, probe);
    probe->start.Signal();
    probe->done.WaitForSignal();

    EXPECT_EQ(1, capture.Count("***Thread 'SelfJoiner' tried to join itself!***"));
    EXPECT_TRUE(capture.Has("***Thread 'SelfJoiner' tried to join itself!***", kLogModeError));
    EXPECT_TRUE(capture.Has(("Error joining threads: " + std::to_string(EDEADLK)).c_str(), kLogModeError))
        << capture.Messages();
    EXPECT_FALSE(probe->thread.HasHandle());
    // Nothing is left to join.
    probe->thread.WaitForExit();
    EXPECT_EQ(2u, capture.Size()) << capture.Messages();

    // The let-go thread ends by itself (and gives back its allocator before the tests shut down).
    std::string task = "/proc/self/task/" + std::to_string(probe->systemThreadID.load());
    while (access(task.c_str(), F_OK) == 0)
        Thread::Sleep(0.001);
}

TEST(Thread, PriorityTable)
{
    struct Case
    {
        int priority;
        int qosClass;
        int schedulingPriority; // for a policy range of [15, 47] with a default of 31
    };
    const Case cases[] = {
        {0, 9, 15},  {1, 17, 23}, {2, 21, 31}, {3, 21, 15},  {4, 25, 47},
        {5, 33, 47}, {6, 21, 15}, {99, 21, 15}, {-1, 21, 15},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.qosClass, Thread::GetQosClassForPriority(c.priority)) << c.priority;
        EXPECT_EQ(c.schedulingPriority, Thread::GetSchedulingPriority(c.priority, 15, 47, 31)) << c.priority;
    }
    // Halfway between minimum and default, the division truncating toward zero.
    EXPECT_EQ(2, Thread::GetSchedulingPriority(kBelowNormalPriority, 1, 10, 4));
    EXPECT_EQ(8, Thread::GetSchedulingPriority(kBelowNormalPriority, 10, 20, 5));
}

TEST(Thread, PriorityIsAppliedToTheRunningThread)
{
    ThreadTestProbe probe;
    Thread thread;
    probe.thread = &thread;
    thread.SetPriority(kHighPriority);
    thread.Run(ThreadTestPollUntilQuit, &probe);

    int policy;
    sched_param parameters;
    ASSERT_EQ(0, pthread_getschedparam(thread.GetHandle(), &policy, &parameters));
    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    EXPECT_EQ(maximum, parameters.sched_priority);

    thread.SetPriority(kNormalPriority);
    ASSERT_EQ(0, pthread_getschedparam(thread.GetHandle(), &policy, &parameters));
    EXPECT_EQ(thread.GetDefaultSchedulingPriority(), parameters.sched_priority);

    thread.SetPriority(kLowPriority);
    ASSERT_EQ(0, pthread_getschedparam(thread.GetHandle(), &policy, &parameters));
    EXPECT_EQ(minimum, parameters.sched_priority);
    EXPECT_EQ(kLowPriority, thread.GetPriority());
    thread.WaitForExit();
}

TEST(Thread, SleepTimeSplitsIntoSecondsAndWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {0.25, 0, 250000000},
        {1.5, 1, 500000000},
        {3.0, 3, 0},
        {0.0025, 0, 2500000},
        {0.0000015, 0, 1000}, // the rest is cut to whole microseconds
        {-0.5, -1, 500000000}, // negative: the sleep rejects it and returns at once
        {0.99999999999, 1, 0}, // single precision rounds up to 1 s: the rest is not negative
        // Beyond the range of the conversions: cut to 2^31 s either way; NaN is no time at all.
        {1e30, 2147483648L, 0},
        {std::numeric_limits<double>::infinity(), 2147483648L, 0},
        {-1e30, -2147483648L, 0},
        {-std::numeric_limits<double>::infinity(), -2147483648L, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {2147483647.5, 2147483648L, 0}, // single precision rounds up to the limit itself
    };
    for (const Case& c : cases)
    {
        timespec time = Thread::GetSleepTime(c.seconds);
        EXPECT_EQ(c.wholeSeconds, static_cast<long>(time.tv_sec)) << c.seconds;
        EXPECT_EQ(c.nanoseconds, time.tv_nsec) << c.seconds;
    }
    // Returns at once (the platform rejects a negative time); 0 only yields, NaN does not sleep.
    Thread::Sleep(-0.5);
    Thread::Sleep(-std::numeric_limits<double>::infinity());
    Thread::Sleep(std::numeric_limits<double>::quiet_NaN());
    Thread::Sleep(0);
}
