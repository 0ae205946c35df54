#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <vector>
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobFenceList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Jobs/JobWorkBlocks.h"

namespace
{
void JobBatchingTestIncrement(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

void JobBatchingTestIncrementEach(void* userData, unsigned)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
} // namespace

TEST(ComputeJobRanges, SplitsByWorkersMinimumAndSixteenJobs)
{
    struct Case
    {
        size_t count;
        size_t minimum;
        int workers;
        int jobs;
        size_t perJob;
        size_t lastCount;
    };
    const Case cases[] = {
        {10, 1, 4, 10, 1, 1},        // limited by the items
        {1000, 1, 4, 10, 100, 100},  // 2 x 4 + 2 jobs
        {1000, 1, 100, 16, 63, 55},  // at most 16 jobs; the last takes the rest
        {1000, 300, 4, 4, 250, 250}, // ceil(1000 / 300) jobs
        {1000, 1, 0, 1, 1000, 1000}, // no worker threads: one job
        {7, 0, 2, 6, 2, 1},          // a minimum of 0 counts as 1; 6 jobs of 2 make 4 ranges
        {0, 1, 4, 0, 0, 0},          // nothing to split
        {0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " items, minimum " << c.minimum << ", " << c.workers << " workers");
        JobRange ranges[kMaxJobRanges];
        int n = ComputeJobRangesForWorkers(ranges, c.count, c.minimum, c.workers);
        size_t expectedRanges = c.perJob == 0 ? 0 : (c.count + c.perJob - 1) / c.perJob;
        ASSERT_EQ(static_cast<int>(expectedRanges), n);
        size_t next = 0;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(next, ranges[i].start);
            EXPECT_EQ(i + 1 < n ? c.perJob : c.lastCount, ranges[i].count);
            EXPECT_EQ(static_cast<size_t>(n), ranges[i].rangeCount);
            next += ranges[i].count;
        }
        EXPECT_EQ(c.count, next);
    }
}

TEST(ComputeJobRanges, UsesTheJobSystemsWorkers)
{
    JobRange ranges[kMaxJobRanges];
    ASSERT_EQ(nullptr, GetJobQueue());
    EXPECT_EQ(1, ComputeJobRanges(ranges, 1000, 1));
    InitializeJobSystemWithWorkers(4);
    EXPECT_EQ(10, ComputeJobRanges(ranges, 1000, 1));
    CleanupJobSystem();
}

class JobBatchDispatcherTest : public ::testing::Test
{
protected:
    void MakeQueue(int workers) { m_Queue.reset(new JobQueue(workers, 0x10000, "Batch Test", "Batch Worker")); }

    std::unique_ptr<JobQueue> m_Queue;
};

TEST_F(JobBatchDispatcherTest, ThresholdOfThreadCountKicksEveryFourthJobOnFourWorkers)
{
    MakeQueue(4);
    std::atomic<int> calls{0};
    JobBatchDispatcher dispatcher(0, -2, m_Queue.get());
    EXPECT_EQ(4, dispatcher.GetKickThreshold());
    JobFence fences[9];
    for (int i = 0; i < 9; ++i)
    {
        dispatcher.ScheduleJob(fences[i], JobBatchingTestIncrement, &calls);
        EXPECT_EQ((i + 1) % 4, dispatcher.GetPendingCount()) << "after job " << i;
    }
    for (int i = 0; i < 8; ++i)
        JobQueue::SyncFence(fences[i]);
    dispatcher.KickJobs();
    EXPECT_EQ(0, dispatcher.GetPendingCount());
    JobQueue::SyncFence(fences[8]);
    EXPECT_EQ(9, calls.load());

    // With no workers the threshold is 1: every job is handed over at once.
    MakeQueue(0);
    JobBatchDispatcher single(0, -2, m_Queue.get());
    EXPECT_EQ(1, single.GetKickThreshold());
}

TEST_F(JobBatchDispatcherTest, DestroyedDispatcherKicksWhatItHolds)
{
    // No workers: the groups become visible to the queue only through the kick.
    MakeQueue(0);
    std::atomic<int> calls{0};
    std::vector<JobFence> fences(6);
    {
        JobBatchDispatcher dispatcher(0, -1, m_Queue.get());
        for (size_t i = 0; i < 5; ++i)
            dispatcher.ScheduleJob(fences[i], JobBatchingTestIncrement, &calls);
        dispatcher.ScheduleJobForEach(fences[5], JobBatchingTestIncrementEach, &calls, 3);
        EXPECT_EQ(8, dispatcher.GetPendingCount());
        EXPECT_FALSE(m_Queue->ExecuteOneJob());
    }
    while (m_Queue->ExecuteOneJob())
    {
    }
    EXPECT_EQ(8, calls.load());
    for (JobFence& fence : fences)
        EXPECT_TRUE(JobQueue::IsFenceDone(fence));
}

TEST_F(JobBatchDispatcherTest, DependenciesAndReusedFencesWithinABatch)
{
    MakeQueue(3);
    struct Order
    {
        std::atomic<int> step{0};
        std::atomic<int> errors{0};
        std::atomic<int> others{0};
    } order;
    auto first = [](void* userData) {
        Order& o = *static_cast<Order*>(userData);
        if (o.step.exchange(1) != 0)
            o.errors.fetch_add(1);
    };
    auto second = [](void* userData) {
        Order& o = *static_cast<Order*>(userData);
        if (o.step.exchange(2) != 1)
            o.errors.fetch_add(1);
    };
    JobBatchDispatcher dispatcher(kJobScheduleIndependent, -1, m_Queue.get());
    JobFence a;
    JobFence b;
    dispatcher.ScheduleJob(a, first, &order);
    dispatcher.ScheduleJob(b, second, &order, a);
    // Reusing a fence that holds a prepared group waits for that group first (it runs here).
    dispatcher.ScheduleJob(a, JobBatchingTestIncrement, &order.others);
    EXPECT_EQ(1, order.step.load());
    dispatcher.KickJobs();
    JobQueue::SyncFence(b);
    JobQueue::SyncFence(a);
    EXPECT_EQ(0, order.errors.load());
    EXPECT_EQ(2, order.step.load());
    EXPECT_EQ(1, order.others.load());
}

TEST(JobFenceList, ItsFenceCompletesAfterEveryAddedGroup)
{
    InitializeJobSystemWithWorkers(3);
    std::atomic<int> calls{0};
    JobFence gate;
    JobFence listFence;
    {
        JobFenceList list(listFence, 3);
        EXPECT_EQ(3u, list.GetCapacity());
        for (int i = 0; i < 3; ++i)
            list.AddJobForEach(JobBatchingTestIncrementEach, &calls, 10, nullptr, gate);
        EXPECT_EQ(3u, list.GetCount());
        list.Finish();
        EXPECT_TRUE(listFence.HasGroup());
    }
    SyncFence(listFence);
    EXPECT_EQ(30, calls.load());
    CleanupJobSystem();
}

TEST(JobWorkBlocks, FillsBlocksUpToTheirCapacity)
{
    JobWorkBlocks blocks(10);
    EXPECT_EQ(0u, blocks.GetRangesEnd());
    JobWorkBlocks::AddResult first = blocks.Add(4);
    EXPECT_EQ(0u, first.firstRange);
    EXPECT_EQ(1u, first.rangeCount);
    JobWorkBlocks::AddResult second = blocks.Add(23); // 6 fill block 0, then 10 and 7
    EXPECT_EQ(1u, second.firstRange);
    EXPECT_EQ(3u, second.rangeCount);
    JobWorkBlocks::AddResult empty = blocks.Add(0);
    EXPECT_EQ(4u, empty.firstRange);
    EXPECT_EQ(0u, empty.rangeCount);
    EXPECT_EQ(3u, blocks.GetCallCounter());

    const JobWorkBlocks::Range expected[] = {{0, 4}, {0, 6}, {6, 10}, {16, 7}};
    const uint32_t calls[] = {0, 1, 1, 1};
    ASSERT_EQ(4u, blocks.GetRanges().size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].start, blocks.GetRanges()[i].start) << i;
        EXPECT_EQ(expected[i].count, blocks.GetRanges()[i].count) << i;
        EXPECT_EQ(calls[i], blocks.GetCallIndices()[i]) << i;
    }
    ASSERT_EQ(3u, blocks.GetBlocks().size());
    EXPECT_EQ(2u, blocks.GetBlocks()[0].rangeCount);
    EXPECT_EQ(2u, blocks.GetBlocks()[1].firstRange);
    EXPECT_EQ(3u, blocks.GetBlocks()[2].firstRange);
    EXPECT_EQ(7u, blocks.GetCurrentFill());
    EXPECT_EQ(4u, blocks.GetRangesEnd());

    // Consumers take ranges from the last blocks down to the one above theirs.
    EXPECT_EQ(3, blocks.TakeRangeAbove(0));
    EXPECT_EQ(2, blocks.TakeRangeAbove(0));
    EXPECT_EQ(-1, blocks.TakeRangeAbove(0));
    EXPECT_EQ(2u, blocks.GetRangesEnd());
    EXPECT_EQ(-1, blocks.TakeRangeAbove(2));
}
