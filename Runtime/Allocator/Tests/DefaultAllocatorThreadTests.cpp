// The default allocator across threads: blocks allocated on one thread and freed, reallocated or
// looked up on another, statistics summed over threads, and a peak that follows live bytes alone.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/VelmoDefaultAllocator.h"

namespace
{
typedef VelmoDefaultAllocator<LowLevelAllocator> SystemDefaultAllocator;

template <class Body>
void RunOnOtherThread(Body body)
{
    std::thread thread(body);
    thread.join();
}
}

TEST(DefaultAllocatorThreads, BlocksOfOneThreadAreOwnedEverywhereAndFreedByAnother)
{
    SystemDefaultAllocator allocator("TEST_THREADS");
    std::vector<void*> blocks;
    RunOnOtherThread([&] {
        for (size_t size : {16, 100, 1000, 5000, 70000})
            blocks.push_back(allocator.Allocate(size, 16));
    });
    EXPECT_EQ(5u, allocator.GetAllocationCount());
    EXPECT_EQ(16u + 100 + 1000 + 5000 + 70000, allocator.GetUsedBytes());
    for (void* ptr : blocks)
    {
        ASSERT_NE(nullptr, ptr);
        EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_FALSE(allocator.Contains(static_cast<char*>(ptr) + 16));
    }
    // Freed on a third thread, which never allocated from this allocator.
    RunOnOtherThread([&] {
        for (void* ptr : blocks)
            EXPECT_TRUE(allocator.TryDeallocate(ptr));
    });
    for (void* ptr : blocks)
        EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_EQ(0u, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0u, allocator.GetReservedBytes());
    EXPECT_EQ(76116u, allocator.GetPeakUsedBytes());
}

TEST(DefaultAllocatorThreads, ReallocationMovesABlockOfAnotherThread)
{
    SystemDefaultAllocator allocator("TEST_THREADS");
    unsigned char* ptr = nullptr;
    RunOnOtherThread([&] {
        ptr = static_cast<unsigned char*>(allocator.Allocate(64, 16));
        for (int i = 0; i < 64; ++i)
            ptr[i] = static_cast<unsigned char>(i);
    });
    unsigned char* moved = static_cast<unsigned char*>(allocator.Reallocate(ptr, 100000, 16));
    ASSERT_NE(nullptr, moved);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(i, moved[i]);
    EXPECT_TRUE(allocator.Contains(moved));
    EXPECT_EQ(moved == ptr, allocator.Contains(ptr));
    EXPECT_EQ(1u, allocator.GetAllocationCount());
    EXPECT_EQ(100000u, allocator.GetUsedBytes());
    EXPECT_EQ(100000u, allocator.GetPeakUsedBytes());
    EXPECT_TRUE(allocator.TryDeallocate(moved));
    EXPECT_EQ(0u, allocator.GetUsedBytes());
}

// Bytes freed on one thread are credit there; they must not count towards the peak when another
// thread allocates.
TEST(DefaultAllocatorThreads, PeakIsTheLargestSumOfLiveBytes)
{
    SystemDefaultAllocator allocator("TEST_THREADS");
    allocator.Deallocate(allocator.Allocate(1000, 16));
    EXPECT_EQ(1000u, allocator.GetPeakUsedBytes());
    void* other = nullptr;
    RunOnOtherThread([&] { other = allocator.Allocate(600, 16); });
    EXPECT_EQ(1000u, allocator.GetPeakUsedBytes());
    void* mine = allocator.Allocate(700, 16);
    EXPECT_EQ(1300u, allocator.GetPeakUsedBytes());
    EXPECT_EQ(1300u, allocator.GetUsedBytes());
    allocator.Deallocate(other);
    allocator.Deallocate(mine);
    void* again = allocator.Allocate(1200, 16);
    EXPECT_EQ(1300u, allocator.GetPeakUsedBytes());
    RunOnOtherThread([&] { allocator.Deallocate(again); });
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(1300u, allocator.GetPeakUsedBytes());
}

// Threads allocate, hand half of their blocks to a neighbour to free, and look up blocks of others:
// every answer stays exact and the statistics return to zero. The peak never exceeds what can be live
// at once.
TEST(DefaultAllocatorThreads, ConcurrentAllocationAndCrossThreadFrees)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    constexpr int kBlocksPerRound = 8;
    constexpr size_t kMaxSize = 3000;
    SystemDefaultAllocator allocator("TEST_THREADS");
    std::vector<std::atomic<void*>> mailbox(kThreads * kBlocksPerRound);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            for (int round = 0; round < kRounds; ++round)
            {
                void* blocks[kBlocksPerRound];
                for (void*& block : blocks)
                {
                    block = allocator.Allocate(1 + random() % kMaxSize, 16);
                    failures += block == nullptr || !allocator.Contains(block);
                }
                for (int i = 0; i < kBlocksPerRound; ++i)
                {
                    if (i % 2 == 0)
                    {
                        failures += !allocator.TryDeallocate(blocks[i]);
                        continue;
                    }
                    // Leave it for the next thread; free whatever that thread's predecessor left here.
                    void* left = mailbox[((t + 1) % kThreads) * kBlocksPerRound + i].exchange(blocks[i]);
                    if (left != nullptr)
                        failures += !allocator.TryDeallocate(left);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& slot : mailbox)
    {
        void* left = slot.exchange(nullptr);
        if (left != nullptr)
        {
            EXPECT_TRUE(allocator.TryDeallocate(left));
        }
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0u, allocator.GetReservedBytes());
    // Each thread holds at most its round's blocks; the mailboxes hold at most their slots.
    EXPECT_LE(allocator.GetPeakUsedBytes(), (kThreads * kBlocksPerRound + mailbox.size()) * kMaxSize);
    EXPECT_GE(allocator.GetPeakUsedBytes(), 1u);
}

// A thread that ends leaves its blocks registered; a later thread frees them.
TEST(DefaultAllocatorThreads, BlocksOutliveTheirThread)
{
    SystemDefaultAllocator allocator("TEST_THREADS");
    std::vector<void*> blocks;
    for (int t = 0; t < 4; ++t)
        RunOnOtherThread([&] { blocks.push_back(allocator.Allocate(48, 16)); });
    RunOnOtherThread([&] {
        for (void* ptr : blocks)
            EXPECT_TRUE(allocator.Contains(ptr));
    });
    for (void* ptr : blocks)
        EXPECT_TRUE(allocator.TryDeallocate(ptr));
    EXPECT_EQ(0u, allocator.GetAllocationCount());
}
