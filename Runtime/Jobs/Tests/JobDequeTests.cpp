#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Jobs/JobDeque.h"
#include "Runtime/Jobs/JobGroup.h"

namespace
{
// Entries are only compared, never followed: nodes of a plain array serve.
std::vector<JobNode> MakeJobDequeTestNodes(size_t count)
{
    return std::vector<JobNode>(count);
}
} // namespace

// The owner takes its newest entry, a thief the oldest; both see an empty deque as empty. Enough entries
// to make the ring grow several times while the order holds across the growth.
TEST(JobDeque, OwnerTakesNewestThiefOldestAcrossGrowth)
{
    constexpr size_t kCount = 3000;
    std::vector<JobNode> nodes = MakeJobDequeTestNodes(kCount);
    JobDeque deque;
    EXPECT_TRUE(deque.IsEmpty());
    EXPECT_EQ(nullptr, deque.Pop());
    for (JobNode& node : nodes)
        deque.Push(&node);
    EXPECT_FALSE(deque.IsEmpty());
    bool lost = false;
    size_t low = 0;
    size_t high = kCount;
    while (low < high)
    {
        JobNode* stolen = deque.Steal(lost);
        ASSERT_EQ(&nodes[low++], stolen);
        if (low < high)
        {
            ASSERT_EQ(&nodes[--high], deque.Pop());
        }
    }
    EXPECT_FALSE(lost);
    EXPECT_TRUE(deque.IsEmpty());
    EXPECT_EQ(nullptr, deque.Pop());
    EXPECT_EQ(nullptr, deque.Steal(lost));
}

// The owner pushes and pops while thieves steal: every entry is taken exactly once, also the last entry
// that the owner and a thief race for.
TEST(JobDeque, EveryEntryIsTakenExactlyOnceUnderStealing)
{
    constexpr size_t kCount = 200000;
    constexpr int kThieves = 3;
    std::vector<JobNode> nodes = MakeJobDequeTestNodes(kCount);
    std::vector<std::atomic<int>> taken(kCount);
    JobDeque deque;
    std::atomic<bool> done{false};
    auto take = [&](JobNode* node) { taken[static_cast<size_t>(node - nodes.data())].fetch_add(1); };

    std::vector<std::thread> thieves;
    for (int t = 0; t < kThieves; ++t)
    {
        thieves.emplace_back([&] {
            for (;;)
            {
                bool lost = false;
                if (JobNode* node = deque.Steal(lost))
                    take(node);
                else if (!lost && done.load())
                    return;
            }
        });
    }
    // Short bursts keep the deque near empty, where the owner's pop and a steal meet on one entry.
    for (size_t i = 0; i < kCount;)
    {
        for (size_t burst = 0; burst < 3 && i < kCount; ++burst)
            deque.Push(&nodes[i++]);
        if (JobNode* node = deque.Pop())
            take(node);
    }
    while (JobNode* node = deque.Pop())
        take(node);
    done.store(true);
    for (std::thread& thief : thieves)
        thief.join();

    EXPECT_TRUE(deque.IsEmpty());
    size_t wrong = 0;
    for (std::atomic<int>& count : taken)
        wrong += count.load() != 1;
    EXPECT_EQ(0u, wrong);
}
