#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <cstring>
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct BackgroundWorkerTestRecord
{
    BackgroundWorker* worker = nullptr;
    bool jobOnMainThread = true;
    char jobThreadName[32] = {};
    int callbackRuns = 0;
    bool callbackOnMainThread = false;
    int requeueRuns = 0;
};

void BackgroundWorkerTestCallback(void* userData)
{
    BackgroundWorkerTestRecord& record = *static_cast<BackgroundWorkerTestRecord*>(userData);
    ++record.callbackRuns;
    record.callbackOnMainThread = CurrentThread::IsMainThread();
}

void BackgroundWorkerTestJob(void* userData)
{
    BackgroundWorkerTestRecord& record = *static_cast<BackgroundWorkerTestRecord*>(userData);
    record.jobOnMainThread = CurrentThread::IsMainThread();
    pthread_getname_np(pthread_self(), record.jobThreadName, sizeof(record.jobThreadName));
    record.worker->QueueMainThreadCallback(BackgroundWorkerTestCallback, &record);
}

// Queues itself again: it must wait for the next run.
void BackgroundWorkerTestRequeue(void* userData)
{
    BackgroundWorkerTestRecord& record = *static_cast<BackgroundWorkerTestRecord*>(userData);
    ++record.requeueRuns;
    record.worker->QueueMainThreadCallback(BackgroundWorkerTestRequeue, &record);
}
} // namespace

TEST(BackgroundWorker, CallbackQueuedByABackgroundJobRunsOnTheMainThreadAtTheNextRun)
{
    BackgroundWorker worker;
    EXPECT_EQ(BackgroundWorker::kThreadCount, worker.GetQueue().GetThreadCount());
    EXPECT_STREQ("BackgroundWorker", worker.GetQueue().GetName());
    EXPECT_EQ(0, worker.GetQueue().GetWorker(0)->GetPriority());
    BackgroundWorkerTestRecord record;
    record.worker = &worker;
    // Waiting without helping keeps the job on a background thread.
    JobFence fence = worker.ScheduleJob(BackgroundWorkerTestJob, &record);
    while (!JobQueue::IsFenceDone(fence))
        Thread::Sleep(0);
    EXPECT_FALSE(record.jobOnMainThread);
    EXPECT_STREQ("BackgroundWorke", record.jobThreadName); // the system keeps 15 characters
    EXPECT_EQ(0, record.callbackRuns);
    worker.RunMainThreadCallbacks();
    EXPECT_EQ(1, record.callbackRuns);
    EXPECT_TRUE(record.callbackOnMainThread);
    worker.RunMainThreadCallbacks();
    EXPECT_EQ(1, record.callbackRuns);

    worker.QueueMainThreadCallback(BackgroundWorkerTestRequeue, &record);
    worker.RunMainThreadCallbacks();
    EXPECT_EQ(1, record.requeueRuns);
    worker.RunMainThreadCallbacks();
    EXPECT_EQ(2, record.requeueRuns);
    // Destruction drops the callback still queued.
}

TEST(BackgroundWorker, ProcessWideWorkerComesWithTheJobSystem)
{
    EXPECT_EQ(nullptr, GetBackgroundWorker());
    RunBackgroundWorkerMainThreadCallbacks(); // nothing without it
    InitializeJobSystemWithWorkers(2);
    ASSERT_NE(nullptr, GetBackgroundWorker());
    BackgroundWorkerTestRecord record;
    record.worker = GetBackgroundWorker();
    JobFence fence = GetBackgroundWorker()->ScheduleJob(BackgroundWorkerTestJob, &record);
    SyncFence(fence);
    RunBackgroundWorkerMainThreadCallbacks();
    EXPECT_EQ(1, record.callbackRuns);
    ShutdownJobSystem();
    CleanupJobSystem();
    EXPECT_EQ(nullptr, GetBackgroundWorker());
}
