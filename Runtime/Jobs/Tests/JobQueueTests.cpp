#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Jobs/JobFreeLists.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"

// A queue of its own per test; with 0 workers nothing runs until a thread waits, which makes group
// states observable without timing.
class JobQueueTest : public ::testing::Test
{
protected:
    void MakeQueue(int workers) { m_Queue.reset(new JobQueue(workers, 0x10000, "Test Jobs", "Test Worker")); }
    JobQueue& Queue() { return *m_Queue; }

    std::unique_ptr<JobQueue> m_Queue;
};

namespace
{
void JobQueueTestIncrement(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

// Stages of parallel-for groups, each depending on the previous stage: every job checks that the whole
// previous stage had finished before it started.
struct JobQueueTestStages
{
    static constexpr int kStages = 40;
    static constexpr unsigned kJobsPerStage = 25;
    std::atomic<int> finished[kStages] = {};
    std::atomic<int> orderErrors{0};
    std::atomic<int> completions[kStages] = {};
    std::atomic<unsigned> checksum{0};
};

struct JobQueueTestStageJob
{
    JobQueueTestStages* stages;
    int stage;
};

void JobQueueTestRunStage(void* userData, unsigned)
{
    JobQueueTestStageJob& job = *static_cast<JobQueueTestStageJob*>(userData);
    if (job.stage > 0 && job.stages->finished[job.stage - 1].load() != static_cast<int>(JobQueueTestStages::kJobsPerStage))
        job.stages->orderErrors.fetch_add(1);
    // A little work, so that the stages overlap on the workers.
    unsigned spin = 0;
    for (int i = 0; i < 200; ++i)
        spin = spin * 31 + static_cast<unsigned>(i);
    job.stages->checksum.fetch_add(spin);
    job.stages->finished[job.stage].fetch_add(1);
}

void JobQueueTestStageCompleted(void* userData)
{
    JobQueueTestStageJob& job = *static_cast<JobQueueTestStageJob*>(userData);
    if (job.stages->finished[job.stage].load() != static_cast<int>(JobQueueTestStages::kJobsPerStage))
        job.stages->orderErrors.fetch_add(1);
    job.stages->completions[job.stage].fetch_add(1);
}
} // namespace

TEST_F(JobQueueTest, DependentStagesRunInOrderWithManyMoreJobsThanWorkers)
{
    struct Case
    {
        int workers;
        int flags;
    };
    const Case cases[] = {{3, kJobScheduleImmediate}, {3, kJobScheduleDefault}, {1, kJobScheduleImmediate},
                          {0, kJobScheduleDefault}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "workers " << c.workers << " flags " << c.flags);
        MakeQueue(c.workers);
        JobQueueTestStages stages;
        JobQueueTestStageJob jobs[JobQueueTestStages::kStages];
        JobFence previous;
        for (int stage = 0; stage < JobQueueTestStages::kStages; ++stage)
        {
            jobs[stage] = JobQueueTestStageJob{&stages, stage};
            JobFence fence;
            Queue().ScheduleJobForEachDepends(fence, JobQueueTestRunStage, &jobs[stage], JobQueueTestStages::kJobsPerStage,
                                              JobQueueTestStageCompleted, previous, c.flags);
            previous = fence;
        }
        Queue().SyncFence(previous);
        EXPECT_FALSE(previous.HasGroup());
        EXPECT_EQ(0, stages.orderErrors.load());
        for (int stage = 0; stage < JobQueueTestStages::kStages; ++stage)
        {
            EXPECT_EQ(static_cast<int>(JobQueueTestStages::kJobsPerStage), stages.finished[stage].load());
            EXPECT_EQ(1, stages.completions[stage].load()) << "stage " << stage;
        }
        m_Queue.reset();
    }
}

namespace
{
// Each outer job schedules an inner parallel-for on the same queue and waits for it.
struct JobQueueTestNested
{
    JobQueue* queue;
    std::atomic<int> innerRuns{0};
    std::atomic<int> outerDone{0};
    std::atomic<int> wrongTotals{0};
};

struct JobQueueTestInnerData
{
    std::atomic<unsigned> sum{0};
};

void JobQueueTestInner(void* userData, unsigned index)
{
    static_cast<JobQueueTestInnerData*>(userData)->sum.fetch_add(index + 1);
}

void JobQueueTestOuter(void* userData, unsigned)
{
    JobQueueTestNested& nested = *static_cast<JobQueueTestNested*>(userData);
    JobQueueTestInnerData inner;
    JobFence fence;
    nested.queue->ScheduleJobForEach(fence, JobQueueTestInner, &inner, 16, nullptr, kJobScheduleImmediate);
    nested.queue->SyncFence(fence);
    if (inner.sum.load() != 16 * 17 / 2)
        nested.wrongTotals.fetch_add(1);
    nested.innerRuns.fetch_add(16);
    nested.outerDone.fetch_add(1);
}
} // namespace

TEST_F(JobQueueTest, JobsWaitingOnJobsFinish)
{
    for (int workers : {2, 1})
    {
        SCOPED_TRACE(testing::Message() << "workers " << workers);
        MakeQueue(workers);
        JobQueueTestNested nested;
        nested.queue = &Queue();
        JobFence fence;
        Queue().ScheduleJobForEach(fence, JobQueueTestOuter, &nested, 64);
        Queue().SyncFence(fence);
        EXPECT_EQ(64, nested.outerDone.load());
        EXPECT_EQ(64 * 16, nested.innerRuns.load());
        EXPECT_EQ(0, nested.wrongTotals.load());
        m_Queue.reset();
    }
}

namespace
{
struct JobQueueTestChainRecord
{
    std::atomic<int> done[3] = {};
    std::atomic<int> orderErrors{0};
};

struct JobQueueTestChainJob
{
    JobQueueTestChainRecord* record;
    int group;
};

void JobQueueTestChainStep(void* userData, unsigned)
{
    JobQueueTestChainJob& job = *static_cast<JobQueueTestChainJob*>(userData);
    if (job.group > 0 && job.record->done[job.group - 1].load() != 8)
        job.record->orderErrors.fetch_add(1);
    job.record->done[job.group].fetch_add(1);
}
} // namespace

// A <- B <- C, kicked in the order C, B, A: kicking C starts the pending chain from its root.
TEST_F(JobQueueTest, ChainKickedFromItsEndRunsFromItsRoot)
{
    for (int workers : {0, 3})
    {
        for (int flags : {kJobScheduleImmediate, kJobScheduleDefault})
        {
            SCOPED_TRACE(testing::Message() << "workers " << workers << " flags " << flags);
            MakeQueue(workers);
            JobQueueTestChainRecord record;
            JobQueueTestChainJob jobs[3] = {{&record, 0}, {&record, 1}, {&record, 2}};
            JobGroup* a = Queue().CreateForEachJobGroup(JobQueueTestChainStep, &jobs[0], 8, nullptr, JobFence(), 0);
            JobFence fenceA = Queue().GetFenceBeforeKick(a);
            JobGroup* b = Queue().CreateForEachJobGroup(JobQueueTestChainStep, &jobs[1], 8, nullptr, fenceA, 0);
            JobFence fenceB = Queue().GetFenceBeforeKick(b);
            JobGroup* c = Queue().CreateForEachJobGroup(JobQueueTestChainStep, &jobs[2], 8, nullptr, fenceB, 0);

            JobFence fenceC = Queue().KickGroup(c, flags);
            EXPECT_EQ(fenceB.version, Queue().KickGroup(b, flags).version);
            EXPECT_EQ(fenceA.version, Queue().KickGroup(a, flags).version);
            Queue().SyncFence(fenceC);
            Queue().SyncFence(fenceB);
            Queue().SyncFence(fenceA);
            EXPECT_EQ(8, record.done[0].load());
            EXPECT_EQ(8, record.done[1].load());
            EXPECT_EQ(8, record.done[2].load());
            EXPECT_EQ(0, record.orderErrors.load());
            m_Queue.reset();
        }
    }
}

TEST_F(JobQueueTest, WaitingForTheEndOfAPendingChainRunsItOnTheWaitingThread)
{
    MakeQueue(0);
    JobQueueTestChainRecord record;
    JobQueueTestChainJob jobs[3] = {{&record, 0}, {&record, 1}, {&record, 2}};
    JobFence fences[3];
    JobFence previous;
    for (int i = 0; i < 3; ++i)
    {
        Queue().ScheduleJobForEachDepends(fences[i], JobQueueTestChainStep, &jobs[i], 8, nullptr, previous);
        previous = fences[i];
    }
    EXPECT_FALSE(Queue().IsFenceDone(fences[0]));
    EXPECT_EQ(0, record.done[0].load());
    Queue().SyncFence(fences[2]);
    EXPECT_TRUE(Queue().IsFenceDone(fences[0]));
    EXPECT_TRUE(Queue().IsFenceDone(fences[1]));
    EXPECT_EQ(0, record.orderErrors.load());
    EXPECT_EQ(8, record.done[2].load());
    // The groups of A and B still sit in the pending queue: dispatching them only releases them.
    EXPECT_TRUE(Queue().ExecuteOneJob());
    EXPECT_TRUE(Queue().ExecuteOneJob());
    EXPECT_TRUE(Queue().ExecuteOneJob());
    EXPECT_FALSE(Queue().ExecuteOneJob());
}

TEST_F(JobQueueTest, ForEachOfNothingGivesAClearFenceAndNoCompletion)
{
    MakeQueue(2);
    std::atomic<int> calls{0};
    for (bool withCompletion : {false, true})
    {
        JobFence fence;
        Queue().ScheduleJob(fence, JobQueueTestIncrement, &calls, kJobScheduleImmediate);
        Queue().ScheduleJobForEach(fence, [](void*, unsigned) {}, &calls, 0,
                                   withCompletion ? JobQueueTestIncrement : nullptr);
        EXPECT_FALSE(fence.HasGroup());
        EXPECT_TRUE(Queue().IsFenceDone(fence));
        Queue().SyncFence(fence);
    }
    // Only the two single jobs ran (the fence's earlier group was waited for).
    EXPECT_EQ(2, calls.load());
}

namespace
{
struct JobQueueTestCompletion
{
    std::atomic<int> ran{0};
    std::atomic<int> completions{0};
    std::atomic<int> early{0};
    int count = 0;
};

void JobQueueTestCountJob(void* userData, unsigned)
{
    static_cast<JobQueueTestCompletion*>(userData)->ran.fetch_add(1);
}

void JobQueueTestCountCompletion(void* userData)
{
    JobQueueTestCompletion& data = *static_cast<JobQueueTestCompletion*>(userData);
    if (data.ran.load() != data.count)
        data.early.fetch_add(1);
    data.completions.fetch_add(1);
}
} // namespace

TEST_F(JobQueueTest, CompletionRunsOnceAfterAllJobs)
{
    MakeQueue(4);
    for (int round = 0; round < 50; ++round)
    {
        JobQueueTestCompletion data;
        data.count = 1 + round * 20;
        JobFence fence;
        Queue().ScheduleJobForEach(fence, JobQueueTestCountJob, &data, static_cast<unsigned>(data.count),
                                   JobQueueTestCountCompletion, round % 2 == 0 ? kJobScheduleImmediate : 0);
        Queue().SyncFence(fence);
        ASSERT_EQ(data.count, data.ran.load());
        ASSERT_EQ(1, data.completions.load()) << "round " << round;
        ASSERT_EQ(0, data.early.load());
    }
}

TEST_F(JobQueueTest, AnOldFenceOfAReusedGroupReadsDone)
{
    MakeQueue(0);
    std::atomic<int> calls{0};
    JobFence first;
    Queue().ScheduleJob(first, JobQueueTestIncrement, &calls);
    JobFence kept = first;
    EXPECT_FALSE(Queue().IsFenceDone(kept));
    Queue().SyncFence(first);
    EXPECT_TRUE(Queue().IsFenceDone(kept));
    // The pending queue still refers to the group until it is dispatched; then it is free again.
    EXPECT_TRUE(Queue().ExecuteOneJob());

    JobFence second;
    Queue().ScheduleJob(second, JobQueueTestIncrement, &calls);
    ASSERT_EQ(kept.group, second.group) << "the free list hands back the recycled group";
    EXPECT_NE(kept.version, second.version);
    EXPECT_TRUE(Queue().IsFenceDone(kept)); // pending again, for its new use
    EXPECT_FALSE(Queue().IsFenceDone(second));
    Queue().SyncFence(kept); // returns at once
    EXPECT_EQ(1, calls.load());
    Queue().SyncFence(second);
    EXPECT_EQ(2, calls.load());
    EXPECT_TRUE(Queue().IsFenceDone(kept));
}

// A queue that goes away with work left drops that work. The groups' fences must then read as done
// and waiting on them must return at once, without touching the queue that is gone; a group of
// another queue that depends on a dropped group is released. The free lists stay alive here (an extra
// reference), so the groups still exist.
TEST_F(JobQueueTest, FencesOfGroupsDroppedWithTheirQueueReadDone)
{
    JobFreeLists::Acquire();
    std::atomic<int> calls{0};
    MakeQueue(0);
    JobQueue other(0, 0x10000, "Other Jobs", "Other Worker");
    JobFence ready;
    JobFence pending;
    JobFence dependent;
    JobFence otherDependent;
    JobFence forEach;
    Queue().ScheduleJob(ready, JobQueueTestIncrement, &calls, kJobScheduleImmediate);
    Queue().ScheduleJob(pending, JobQueueTestIncrement, &calls);
    Queue().ScheduleJobDepends(dependent, JobQueueTestIncrement, &calls, ready, kJobScheduleImmediate);
    other.ScheduleJobDepends(otherDependent, JobQueueTestIncrement, &calls, dependent, kJobScheduleImmediate);
    JobQueueTestCompletion neverRun;
    JobGroup* held = Queue().CreateForEachJobGroup(JobQueueTestCountJob, &neverRun, 3, nullptr, JobFence(), 0);
    forEach = Queue().GetFenceBeforeKick(held); // published as pending, never kicked
    const JobFence* dropped[] = {&ready, &pending, &dependent, &forEach};
    for (const JobFence* fence : dropped)
        EXPECT_FALSE(JobQueue::IsFenceDone(*fence));
    EXPECT_FALSE(other.IsFenceDone(otherDependent));

    m_Queue.reset();
    for (const JobFence* fence : dropped)
        EXPECT_TRUE(JobQueue::IsFenceDone(*fence));
    for (const JobFence* fence : dropped)
    {
        JobFence copy = *fence;
        JobQueue::SyncFence(copy);
        EXPECT_FALSE(copy.HasGroup());
    }
    EXPECT_EQ(0, calls.load());
    EXPECT_EQ(0, neverRun.ran.load());
    // The job of the other queue waited for a dropped group: it is released and runs.
    other.SyncFence(otherDependent);
    EXPECT_EQ(1, calls.load());

    // A new queue schedules over a dropped fence and depends on one as on a completed group.
    MakeQueue(0);
    Queue().ScheduleJobDepends(ready, JobQueueTestIncrement, &calls, pending, kJobScheduleImmediate);
    Queue().SyncFence(ready);
    EXPECT_EQ(2, calls.load());
    m_Queue.reset();
    JobFreeLists::Release();
}

// When the last user of the free lists lets go, every group is freed: a fence kept from before names
// freed memory, and must read as done without reading it (the address sanitizer sees any read).
TEST_F(JobQueueTest, FenceOutlivingTheFreeListsReadsDoneWithoutReadingItsGroup)
{
    std::atomic<int> calls{0};
    MakeQueue(0);
    JobFence kept;
    JobFence dependency;
    Queue().ScheduleJob(kept, JobQueueTestIncrement, &calls, kJobScheduleImmediate);
    Queue().ScheduleJob(dependency, JobQueueTestIncrement, &calls);
    uint32_t generation = JobFreeLists::GetGeneration();
    m_Queue.reset();
    ASSERT_NE(generation, JobFreeLists::GetGeneration()) << "the free lists were not freed";

    EXPECT_TRUE(JobQueue::IsFenceDone(kept));
    MakeQueue(0);
    // Scheduling over the stale fence waits for nothing; a stale dependency is complete.
    Queue().ScheduleJobDepends(kept, JobQueueTestIncrement, &calls, dependency, kJobScheduleImmediate);
    EXPECT_FALSE(Queue().IsFenceDone(kept));
    Queue().SyncFence(kept);
    JobQueue::SyncFence(dependency);
    EXPECT_FALSE(dependency.HasGroup());
    EXPECT_EQ(1, calls.load());
}

namespace
{
struct JobQueueTestGate
{
    std::atomic<int> started{0};
    std::atomic<bool> open{false};
    std::atomic<int> finished{0};
};

void JobQueueTestWaitAtGate(void* userData, unsigned)
{
    JobQueueTestGate& gate = *static_cast<JobQueueTestGate*>(userData);
    gate.started.fetch_add(1);
    while (!gate.open.load())
        Thread::Sleep(0);
    gate.finished.fetch_add(1);
}

struct JobQueueTestOpener
{
    JobGroup* group;
    JobQueueTestGate* gate;
    bool sawWaiter = false;
};

void* JobQueueTestOpenWhenWaiterBlocks(void* userData)
{
    JobQueueTestOpener& opener = *static_cast<JobQueueTestOpener*>(userData);
    // The waiting main thread hangs a waiter node on the running group before it blocks.
    while (opener.group->jobs.GetHead() == nullptr)
        Thread::Sleep(0);
    opener.sawWaiter = true;
    opener.gate->open.store(true);
    return nullptr;
}
} // namespace

TEST_F(JobQueueTest, MainThreadBlocksOnItsSemaphoreUntilTheLastJobEnds)
{
    ASSERT_TRUE(CurrentThread::IsMainThread());
    MakeQueue(2);
    JobQueueTestGate gate;
    JobFence fence;
    Queue().ScheduleJobForEach(fence, JobQueueTestWaitAtGate, &gate, 2, nullptr, kJobScheduleImmediate);
    while (gate.started.load() != 2)
        Thread::Sleep(0);

    JobQueueTestOpener opener{fence.group, &gate};
    Thread openerThread;
    openerThread.Run(JobQueueTestOpenWhenWaiterBlocks, &opener);
    Queue().SyncFence(fence);
    EXPECT_EQ(2, gate.finished.load());
    openerThread.WaitForExit();
    EXPECT_TRUE(opener.sawWaiter);
    EXPECT_FALSE(fence.HasGroup());
}

TEST_F(JobQueueTest, StopWhenIdleFinishesQueuedWork)
{
    MakeQueue(3);
    std::atomic<int> calls{0};
    std::vector<JobFence> fences(500);
    for (size_t i = 0; i < fences.size(); ++i)
        Queue().ScheduleJob(fences[i], JobQueueTestIncrement, &calls, i % 3 == 0 ? kJobScheduleImmediate : 0);
    Queue().Stop(JobQueue::kQuitWhenIdle);
    EXPECT_EQ(500, calls.load());
    for (JobFence& fence : fences)
        EXPECT_TRUE(Queue().IsFenceDone(fence));
    EXPECT_EQ(JobQueue::kQuitWhenIdle, Queue().GetQuitMode());
    Queue().Stop(JobQueue::kQuitAtOnce); // already stopping: nothing changes
    EXPECT_EQ(JobQueue::kQuitWhenIdle, Queue().GetQuitMode());
}

TEST_F(JobQueueTest, MultipleJobsRunEachPairOnceAndCountZeroDoesNothing)
{
    MakeQueue(2);
    std::atomic<int> counters[5] = {};
    JobInfo jobs[5];
    for (int i = 0; i < 5; ++i)
        jobs[i] = JobInfo{JobQueueTestIncrement, &counters[i]};
    JobFence fence;
    Queue().ScheduleMultipleJobs(fence, jobs, 0, JobFence());
    EXPECT_FALSE(fence.HasGroup());
    Queue().ScheduleMultipleJobs(fence, jobs, 5, JobFence(), kJobScheduleImmediate);
    EXPECT_TRUE(fence.HasGroup());
    Queue().SyncFence(fence);
    for (std::atomic<int>& counter : counters)
        EXPECT_EQ(1, counter.load());
}

namespace
{
struct JobQueueTestThreadNames
{
    char name[8][32];
    bool onMainThread[8];
};

void JobQueueTestRecordThreadName(void* userData, unsigned index)
{
    JobQueueTestThreadNames& names = *static_cast<JobQueueTestThreadNames*>(userData);
    pthread_getname_np(pthread_self(), names.name[index], sizeof(names.name[index]));
    names.onMainThread[index] = CurrentThread::IsMainThread();
}
} // namespace

TEST_F(JobQueueTest, WorkersCarryTheQueuesThreadName)
{
    MakeQueue(2);
    EXPECT_STREQ("Test Jobs", Queue().GetName());
    EXPECT_EQ(2, Queue().GetThreadCount());
    JobQueueTestThreadNames names = {};
    JobFence fence;
    Queue().ScheduleJobForEach(fence, JobQueueTestRecordThreadName, &names, 8, nullptr, kJobScheduleImmediate);
    Queue().SyncFence(fence);
    // Each job ran on a worker or on this waiting thread.
    for (int i = 0; i < 8; ++i)
    {
        if (!names.onMainThread[i])
        {
            EXPECT_STREQ("Test Worker", names.name[i]);
        }
    }
    EXPECT_STREQ("Test Worker", Queue().GetWorker(0)->GetName());
    EXPECT_EQ(0x10000u, Queue().GetWorker(1)->GetTempAllocatorSize());
}

TEST(JobWorkerCount, OneFewerThanTheProcessorsWithinOneTo128)
{
    const int cases[][2] = {{1, 1}, {0, 1}, {-3, 1}, {2, 1}, {3, 2}, {8, 7}, {128, 127}, {129, 128}, {130, 128},
                            {1000, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], ComputeJobWorkerCount(c[0])) << c[0] << " processors";
}

namespace
{
// Several threads schedule on one queue at once: chains of single jobs and parallel-fors with
// completions, mixed flags, all recycling the same groups and nodes.
struct JobQueueTestProducer
{
    JobQueue* queue;
    int seed;
    std::atomic<int> errors{0};
    std::atomic<int> work{0};
};

struct JobQueueTestLink
{
    std::atomic<int>* previousDone;
    std::atomic<int> done{0};
    std::atomic<int>* errors;
};

void JobQueueTestLinkStep(void* userData)
{
    JobQueueTestLink& link = *static_cast<JobQueueTestLink*>(userData);
    if (link.previousDone != nullptr && link.previousDone->load() != 1)
        link.errors->fetch_add(1);
    link.done.fetch_add(1);
}

void* JobQueueTestProduce(void* userData)
{
    JobQueueTestProducer& producer = *static_cast<JobQueueTestProducer*>(userData);
    for (int round = 0; round < 60; ++round)
    {
        const int kLinks = 12;
        JobQueueTestLink links[kLinks];
        JobFence fences[kLinks];
        JobFence previous;
        for (int i = 0; i < kLinks; ++i)
        {
            links[i].previousDone = i > 0 ? &links[i - 1].done : nullptr;
            links[i].errors = &producer.errors;
            int flags = (producer.seed + round + i) % 3 == 0 ? kJobScheduleImmediate : kJobScheduleDefault;
            producer.queue->ScheduleJobDepends(fences[i], JobQueueTestLinkStep, &links[i], previous, flags);
            previous = fences[i];
        }
        JobQueueTestCompletion counted;
        counted.count = 7 + round % 5;
        JobFence forEach;
        producer.queue->ScheduleJobForEachDepends(forEach, JobQueueTestCountJob, &counted,
                                                  static_cast<unsigned>(counted.count), JobQueueTestCountCompletion,
                                                  fences[kLinks / 2], round % 2 == 0 ? kJobScheduleImmediate : 0);
        producer.queue->SyncFence(forEach);
        if (counted.completions.load() != 1 || counted.early.load() != 0 || links[kLinks / 2].done.load() != 1)
            producer.errors.fetch_add(1);
        for (int i = kLinks - 1; i >= 0; --i)
            producer.queue->SyncFence(fences[i]);
        for (JobQueueTestLink& link : links)
            producer.work.fetch_add(link.done.load());
    }
    return nullptr;
}
} // namespace

TEST_F(JobQueueTest, ManyThreadsScheduleAndWaitAtOnce)
{
    MakeQueue(3);
    const int kProducers = 4;
    JobQueueTestProducer producers[kProducers];
    Thread threads[kProducers];
    for (int i = 0; i < kProducers; ++i)
    {
        producers[i].queue = &Queue();
        producers[i].seed = i;
        threads[i].Run(JobQueueTestProduce, &producers[i]);
    }
    for (Thread& thread : threads)
        thread.WaitForExit();
    for (JobQueueTestProducer& producer : producers)
    {
        EXPECT_EQ(0, producer.errors.load());
        EXPECT_EQ(60 * 12, producer.work.load());
    }
}

// Threads that schedule and end at once leave their jobs behind in their own ready lists; more of them
// than the queue keeps per-thread lists for, so some use the shared list. With no workers, the thread
// that waits must find and run every one of them, and threads started later reuse the lists given up.
namespace
{
struct JobQueueTestLeftBehind
{
    JobQueue* queue;
    std::atomic<int>* calls;
    JobFence fence;
};

void* JobQueueTestScheduleAndLeave(void* userData)
{
    JobQueueTestLeftBehind& job = *static_cast<JobQueueTestLeftBehind*>(userData);
    job.queue->ScheduleJob(job.fence, JobQueueTestIncrement, job.calls, kJobScheduleImmediate);
    return nullptr;
}
} // namespace

TEST_F(JobQueueTest, JobsOfThreadsThatEndedRunForTheWaiter)
{
    MakeQueue(0);
    constexpr int kThreads = JobQueueSlots::kExternalSlotCount + 8;
    std::atomic<int> calls{0};
    for (int round = 0; round < 2; ++round)
    {
        JobQueueTestLeftBehind jobs[kThreads];
        Thread threads[kThreads];
        for (int i = 0; i < kThreads; ++i)
        {
            jobs[i] = JobQueueTestLeftBehind{&Queue(), &calls, JobFence()};
            threads[i].Run(JobQueueTestScheduleAndLeave, &jobs[i]);
        }
        for (Thread& thread : threads)
            thread.WaitForExit();
        EXPECT_EQ(round * kThreads, calls.load()) << "nothing runs without a waiter";
        for (JobQueueTestLeftBehind& job : jobs)
            EXPECT_FALSE(Queue().IsFenceDone(job.fence));
        // Waiting for one job runs others as well; every fence must be done in the end.
        for (JobQueueTestLeftBehind& job : jobs)
            Queue().SyncFence(job.fence);
        EXPECT_EQ((round + 1) * kThreads, calls.load());
        EXPECT_FALSE(Queue().ExecuteOneJob());
    }
}

namespace
{
struct JobQueueTestHits
{
    std::vector<std::atomic<uint8_t>> hits;
    std::atomic<int> completions{0};
    explicit JobQueueTestHits(size_t count) : hits(count) {}
};

void JobQueueTestHit(void* userData, unsigned index)
{
    static_cast<JobQueueTestHits*>(userData)->hits[index].fetch_add(1);
}

void JobQueueTestHitsCompleted(void* userData)
{
    static_cast<JobQueueTestHits*>(userData)->completions.fetch_add(1);
}

struct JobQueueTestSlot
{
    std::atomic<uint8_t>* hit;
};

void JobQueueTestHitSlot(void* userData)
{
    static_cast<JobQueueTestSlot*>(userData)->hit->fetch_add(1);
}
} // namespace

// Large groups make the threads take runs of jobs from the ready stack; single jobs and a group of
// different jobs between them put several chains on it.
TEST_F(JobQueueTest, LargeGroupsRunEveryJobExactlyOnce)
{
    MakeQueue(3);
    for (int round = 0; round < 4; ++round)
    {
        JobQueueTestHits big(20000);
        JobQueueTestHits second(7000);
        JobQueueTestHits singles(64);
        JobQueueTestHits different(3000);
        std::vector<JobQueueTestSlot> slots(3000);
        std::vector<JobInfo> jobs(3000);
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            slots[i].hit = &different.hits[i];
            jobs[i] = JobInfo{JobQueueTestHitSlot, &slots[i]};
        }
        std::vector<JobQueueTestSlot> singleSlots(64);
        JobFence fences[4];
        std::vector<JobFence> singleFences(64);
        int flags = round % 2 == 0 ? kJobScheduleImmediate : kJobScheduleDefault;
        Queue().ScheduleJobForEach(fences[0], JobQueueTestHit, &big, 20000, JobQueueTestHitsCompleted, flags);
        for (size_t i = 0; i < 32; ++i)
        {
            singleSlots[i].hit = &singles.hits[i];
            Queue().ScheduleJob(singleFences[i], JobQueueTestHitSlot, &singleSlots[i], flags);
        }
        Queue().ScheduleMultipleJobs(fences[1], jobs.data(), 3000, JobFence(), flags);
        Queue().ScheduleJobForEach(fences[2], JobQueueTestHit, &second, 7000, JobQueueTestHitsCompleted,
                                   kJobScheduleImmediate);
        for (size_t i = 32; i < 64; ++i)
        {
            singleSlots[i].hit = &singles.hits[i];
            Queue().ScheduleJob(singleFences[i], JobQueueTestHitSlot, &singleSlots[i], flags);
        }
        Queue().SyncFence(fences[2]);
        Queue().SyncFence(fences[0]);
        Queue().SyncFence(fences[1]);
        for (JobFence& fence : singleFences)
            Queue().SyncFence(fence);
        for (JobQueueTestHits* hits : {&big, &second, &singles, &different})
        {
            size_t wrong = 0;
            for (std::atomic<uint8_t>& hit : hits->hits)
                wrong += hit.load() != 1 ? 1 : 0;
            EXPECT_EQ(0u, wrong) << "round " << round << ", group of " << hits->hits.size();
        }
        EXPECT_EQ(1, big.completions.load());
        EXPECT_EQ(1, second.completions.load());
    }
}
