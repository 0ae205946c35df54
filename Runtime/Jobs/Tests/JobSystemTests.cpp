#include <gtest/gtest.h>
#include <atomic>
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ProcessorCount.h"

namespace
{
void JobSystemTestIncrement(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

void JobSystemTestAddIndex(void* userData, unsigned index)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(static_cast<int>(index));
}
} // namespace

TEST(JobSystem, StartsWithOneWorkerFewerThanTheProcessorsAndStops)
{
    ASSERT_EQ(nullptr, GetJobQueue());
    EXPECT_EQ(0, GetJobQueueThreadCount());
    InitializeJobSystem();
    ASSERT_NE(nullptr, GetJobQueue());
    EXPECT_EQ(ComputeJobWorkerCount(GetProcessorCount()), GetJobQueueThreadCount());
    EXPECT_STREQ("Velmo Job System", GetJobQueue()->GetName());
    EXPECT_STREQ("Worker Thread", GetJobQueue()->GetThreadName());
    EXPECT_EQ(kJobWorkerTempAllocatorSize, GetJobQueue()->GetWorker(0)->GetTempAllocatorSize());
    ASSERT_NE(nullptr, GetJobBatchDispatcher());
    EXPECT_EQ(-1, GetJobBatchDispatcher()->GetKickThreshold());

    std::atomic<int> calls{0};
    JobFence single;
    JobFence forEach;
    ScheduleJob(single, JobSystemTestIncrement, &calls, kJobScheduleImmediate);
    ScheduleJobForEachDepends(forEach, JobSystemTestAddIndex, &calls, 10, JobSystemTestIncrement, single);
    JobFence held;
    GetJobBatchDispatcher()->ScheduleJob(held, JobSystemTestIncrement, &calls);
    SyncFence(forEach);
    EXPECT_TRUE(IsFenceDone(single));
    EXPECT_EQ(1 + 45 + 1, calls.load());

    ShutdownJobSystem();
    EXPECT_EQ(JobQueue::kQuitAtOnce, GetJobQueue()->GetQuitMode());
    // The workers are gone: waiting for the group the dispatcher still holds runs it on this thread.
    SyncFence(held);
    EXPECT_EQ(48, calls.load());
    CleanupJobSystem();
    EXPECT_EQ(nullptr, GetJobQueue());
    EXPECT_EQ(nullptr, GetJobBatchDispatcher());
}

TEST(JobSystem, WithoutAJobSystemWorkRunsAtOnce)
{
    ASSERT_EQ(nullptr, GetJobQueue());
    std::atomic<int> calls{0};
    JobFence fence;
    ScheduleJob(fence, JobSystemTestIncrement, &calls);
    EXPECT_EQ(1, calls.load());
    EXPECT_FALSE(fence.HasGroup());
    ScheduleJobForEach(fence, JobSystemTestAddIndex, &calls, 4, JobSystemTestIncrement);
    EXPECT_EQ(1 + 6 + 1, calls.load());
    JobInfo jobs[2] = {{JobSystemTestIncrement, &calls}, {JobSystemTestIncrement, &calls}};
    ScheduleMultipleJobs(fence, jobs, 2, JobFence());
    EXPECT_EQ(10, calls.load());
    JobBatchDispatcher dispatcher;
    dispatcher.ScheduleJob(fence, JobSystemTestIncrement, &calls);
    EXPECT_EQ(11, calls.load());
    EXPECT_FALSE(ExecuteOneQueuedJob());
}

// A fence whose holder never waited on it outlives the job system: its jobs were dropped and its group
// freed at cleanup. Asking it, waiting on it, or scheduling over it afterwards is safe and sees it done.
TEST(JobSystem, FenceKeptPastCleanupReadsDone)
{
    ASSERT_EQ(nullptr, GetJobQueue());
    InitializeJobSystemWithWorkers(0); // nothing runs the job unless someone waits
    std::atomic<int> calls{0};
    JobFence kept;
    JobFence dependency;
    ScheduleJob(kept, JobSystemTestIncrement, &calls, kJobScheduleImmediate);
    ScheduleJob(dependency, JobSystemTestIncrement, &calls);
    EXPECT_FALSE(IsFenceDone(kept));
    ShutdownJobSystem();
    CleanupJobSystem();

    EXPECT_TRUE(IsFenceDone(kept));
    EXPECT_TRUE(IsFenceDone(dependency));
    ScheduleJob(kept, JobSystemTestIncrement, &calls); // without a job system: at once
    EXPECT_EQ(1, calls.load());
    EXPECT_FALSE(kept.HasGroup());

    InitializeJobSystemWithWorkers(0);
    ScheduleJobDepends(kept, JobSystemTestIncrement, &calls, dependency, kJobScheduleImmediate);
    SyncFence(kept);
    SyncFence(dependency);
    EXPECT_EQ(2, calls.load());
    CleanupJobSystem();
}
