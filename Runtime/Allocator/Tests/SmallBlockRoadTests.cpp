// The small-block road of the default heap allocators: size classes and block starts against plain
// arithmetic, ownership and statistics of small blocks freed on their own thread, on another thread
// and twice, reallocation across the two roads, and the label Default's inline road through the
// memory manager.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SmallBlockHeap.h"
#include "Runtime/Allocator/VelmoDefaultAllocator.h"

namespace
{
typedef VelmoDefaultAllocator<LowLevelAllocator> SmallRoadAllocator;

template <class Body> void RunSmallRoadOnOtherThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

void FillSmallBlock(void* ptr, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        static_cast<unsigned char*>(ptr)[i] = static_cast<unsigned char>(seed + i * 13);
}

bool HoldsSmallBlock(const void* ptr, size_t size, unsigned seed)
{
    for (size_t i = 0; i < size; ++i)
        if (static_cast<const unsigned char*>(ptr)[i] != static_cast<unsigned char>(seed + i * 13))
            return false;
    return true;
}
} // namespace

// Every size has the smallest class that holds it: the classes listed by hand, in order.
TEST(SmallBlockClasses, EachSizeGetsTheSmallestClassThatHoldsIt)
{
    std::vector<size_t> classes;
    for (size_t size = 16; size <= 1024; size += 16)
        classes.push_back(size);
    for (size_t size = 1280; size <= 4096; size += 256)
        classes.push_back(size);
    ASSERT_EQ(kSmallBlockClassCount, classes.size());
    size_t expected = 0;
    for (size_t size = 1; size <= kSmallBlockMaxSize; ++size)
    {
        while (classes[expected] < size)
            ++expected;
        ASSERT_EQ(expected, SmallBlockClassOf(size)) << size;
        ASSERT_EQ(classes[expected], SmallBlockClassSize(SmallBlockClassOf(size))) << size;
    }
}

// A slab answers for the starts of its blocks alone: every offset of a 64 KiB slab of each class,
// against division.
TEST(SmallBlockClasses, SlabKnowsExactlyItsBlockStarts)
{
    void* storage = aligned_alloc(kSmallBlockSlabSize, kSmallBlockSlabSize);
    ASSERT_NE(nullptr, storage);
    SmallBlockSlab* slab = static_cast<SmallBlockSlab*>(storage);
    for (unsigned classIndex = 0; classIndex < kSmallBlockClassCount; ++classIndex)
    {
        uint32_t stride = static_cast<uint32_t>(SmallBlockClassSize(classIndex) + kSmallBlockOverhead);
        uint32_t count = static_cast<uint32_t>((kSmallBlockSlabSize - kSmallBlockSlabHeaderSize) / stride);
        slab->stride = stride;
        slab->reciprocal = static_cast<uint32_t>(((uint64_t(1) << 32) + stride - 1) / stride);
        slab->span = count * stride;
        const char* base = static_cast<const char*>(storage);
        for (size_t offset = 0; offset < kSmallBlockSlabSize; ++offset)
        {
            bool expected = offset >= kSmallBlockFirstUserOffset &&
                            (offset - kSmallBlockFirstUserOffset) % stride == 0 &&
                            (offset - kSmallBlockFirstUserOffset) / stride < count;
            if (expected != slab->IsBlockStart(base + offset))
            {
                ADD_FAILURE() << "class " << classIndex << ", offset " << offset << ": expected " << expected;
                break;
            }
        }
        // The last block ends inside the slab.
        EXPECT_LE(kSmallBlockFirstUserOffset + size_t(count - 1) * stride + SmallBlockClassSize(classIndex),
                  kSmallBlockSlabSize);
    }
    free(storage);
}

// Sizes at the edges of the classes and of the road: each block is aligned, keeps its bytes apart from
// its neighbours, is owned at its start alone and counted exactly; once freed it is no longer owned
// and a second free is refused.
TEST(SmallBlockRoad, BlocksAtClassEdgesAreOwnedCountedAndFreedOnce)
{
    SmallRoadAllocator allocator("TEST_SMALL");
    const size_t sizes[] = {1, 15, 16, 17, 31, 1023, 1024, 1025, 1280, 1281, 4095, 4096, 4097, 10000};
    std::vector<void*> blocks;
    size_t total = 0;
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i)
    {
        for (int copy = 0; copy < 3; ++copy)
        {
            void* ptr = allocator.Allocate(sizes[i], 16);
            ASSERT_NE(nullptr, ptr) << sizes[i];
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % 16) << sizes[i];
            EXPECT_EQ(sizes[i], allocator.GetPtrSize(ptr)) << sizes[i];
            EXPECT_TRUE(allocator.Contains(ptr)) << sizes[i];
            EXPECT_FALSE(allocator.Contains(static_cast<char*>(ptr) + 16)) << sizes[i];
            FillSmallBlock(ptr, sizes[i], static_cast<unsigned>(blocks.size()));
            blocks.push_back(ptr);
            total += sizes[i];
        }
    }
    EXPECT_EQ(blocks.size(), allocator.GetAllocationCount());
    EXPECT_EQ(total, allocator.GetUsedBytes());
    EXPECT_EQ(total, allocator.GetPeakUsedBytes());
    for (size_t b = 0; b < blocks.size(); ++b)
        EXPECT_TRUE(HoldsSmallBlock(blocks[b], sizes[b / 3], static_cast<unsigned>(b))) << sizes[b / 3];
    for (void* ptr : blocks)
        EXPECT_TRUE(allocator.TryDeallocate(ptr));
    for (void* ptr : blocks)
    {
        EXPECT_FALSE(allocator.Contains(ptr));
        EXPECT_FALSE(allocator.TryDeallocate(ptr));
    }
    EXPECT_EQ(0u, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(total, allocator.GetPeakUsedBytes());
}

// A small block belongs to the allocator that handed it out: another allocator neither owns nor frees it.
TEST(SmallBlockRoad, AnotherAllocatorNeitherOwnsNorFreesABlock)
{
    SmallRoadAllocator first("TEST_SMALL_A");
    SmallRoadAllocator second("TEST_SMALL_B");
    void* ptr = first.Allocate(100, 16);
    ASSERT_NE(nullptr, ptr);
    EXPECT_FALSE(second.Contains(ptr));
    EXPECT_FALSE(second.TryDeallocate(ptr));
    EXPECT_TRUE(first.Contains(ptr));
    EXPECT_EQ(1u, first.GetAllocationCount());
    EXPECT_TRUE(first.TryDeallocate(ptr));
}

// Blocks freed on another thread are off the statistics and no longer owned at once; the owner takes
// them back for its next requests, and a second free anywhere is refused.
TEST(SmallBlockRoad, FreesOnAnotherThreadAreExactAtOnceAndReturnToTheOwner)
{
    SmallRoadAllocator allocator("TEST_SMALL_REMOTE");
    constexpr int kBlocks = 200;
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(allocator.Allocate(48, 16));
    EXPECT_EQ(size_t(kBlocks) * 48, allocator.GetUsedBytes());
    RunSmallRoadOnOtherThread(
        [&]
        {
            for (int i = 0; i < kBlocks; i += 2)
                EXPECT_TRUE(allocator.TryDeallocate(blocks[i]));
        });
    EXPECT_EQ(size_t(kBlocks / 2), allocator.GetAllocationCount());
    EXPECT_EQ(size_t(kBlocks / 2) * 48, allocator.GetUsedBytes());
    for (int i = 0; i < kBlocks; ++i)
        EXPECT_EQ(i % 2 != 0, allocator.Contains(blocks[i])) << i;
    RunSmallRoadOnOtherThread([&] { EXPECT_FALSE(allocator.TryDeallocate(blocks[0])); });
    EXPECT_FALSE(allocator.TryDeallocate(blocks[2]));

    // The owner's next blocks of the class are the ones handed back.
    std::vector<void*> again;
    for (int i = 0; i < kBlocks / 2; ++i)
        again.push_back(allocator.Allocate(40, 16));
    int reused = 0;
    for (void* ptr : again)
        for (int i = 0; i < kBlocks; i += 2)
            reused += ptr == blocks[i];
    EXPECT_EQ(kBlocks / 2, reused);
    EXPECT_EQ(size_t(kBlocks / 2) * (48 + 40), allocator.GetUsedBytes());
    EXPECT_EQ(size_t(kBlocks), allocator.GetAllocationCount());
    for (int i = 1; i < kBlocks; i += 2)
        EXPECT_TRUE(allocator.TryDeallocate(blocks[i]));
    for (void* ptr : again)
        EXPECT_TRUE(allocator.TryDeallocate(ptr));
    EXPECT_EQ(0u, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(size_t(kBlocks) * 48, allocator.GetPeakUsedBytes());
}

// Reallocation between sizes of either road keeps the bytes, owns the new block alone and counts only
// the live size: the peak is the larger of the two sizes, as a reallocation in place would leave it.
TEST(SmallBlockRoad, ReallocationAcrossRoadsKeepsBytesAndCounts)
{
    struct Case
    {
        size_t from;
        size_t to;
        bool otherThread; // the block was allocated on another thread
    };
    const Case cases[] = {
        {64, 100, false},   {100, 64, false},    {64, 3000, false},   {3000, 8000, false},
        {8000, 200, false}, {4096, 4097, false}, {4097, 4096, false}, {16, 16, false},
        {64, 100000, true}, {500, 40, true},     {20000, 30, true},
    };
    for (const Case& c : cases)
    {
        SmallRoadAllocator allocator("TEST_SMALL_REALLOC");
        void* ptr = nullptr;
        auto allocate = [&]
        {
            ptr = allocator.Allocate(c.from, 16);
            FillSmallBlock(ptr, c.from, 7);
        };
        if (c.otherThread)
            RunSmallRoadOnOtherThread(allocate);
        else
            allocate();
        ASSERT_NE(nullptr, ptr);
        void* moved = allocator.Reallocate(ptr, c.to, 16);
        ASSERT_NE(nullptr, moved) << c.from << "->" << c.to;
        EXPECT_TRUE(HoldsSmallBlock(moved, c.from < c.to ? c.from : c.to, 7)) << c.from << "->" << c.to;
        EXPECT_TRUE(allocator.Contains(moved));
        EXPECT_EQ(moved == ptr, allocator.Contains(ptr)) << c.from << "->" << c.to;
        EXPECT_EQ(c.to, allocator.GetPtrSize(moved));
        EXPECT_EQ(1u, allocator.GetAllocationCount()) << c.from << "->" << c.to;
        EXPECT_EQ(c.to, allocator.GetUsedBytes()) << c.from << "->" << c.to;
        EXPECT_EQ(c.from > c.to ? c.from : c.to, allocator.GetPeakUsedBytes()) << c.from << "->" << c.to;
        EXPECT_TRUE(allocator.TryDeallocate(moved));
        EXPECT_EQ(0u, allocator.GetUsedBytes());
    }
}

// A block of a thread that ended is freed by a later thread; the next thread takes over the heap.
TEST(SmallBlockRoad, HeapsOutliveTheirThread)
{
    SmallRoadAllocator allocator("TEST_SMALL_EXIT");
    std::vector<void*> first;
    RunSmallRoadOnOtherThread(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                first.push_back(allocator.Allocate(200, 16));
        });
    std::vector<void*> second;
    RunSmallRoadOnOtherThread(
        [&]
        {
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(allocator.TryDeallocate(first[i]));
            for (int i = 0; i < 50; ++i)
                second.push_back(allocator.Allocate(200, 16));
        });
    EXPECT_EQ(75u, allocator.GetAllocationCount());
    for (int i = 25; i < 50; ++i)
        EXPECT_TRUE(allocator.TryDeallocate(first[i]));
    for (void* ptr : second)
        EXPECT_TRUE(allocator.TryDeallocate(ptr));
    EXPECT_EQ(0u, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
}

// Blocks still in use when their allocator goes keep their bytes (as the allocator's system-heap blocks
// do) and are owned by no later allocator. Kept in static storage (every repetition's): never freed.
std::vector<void*> gSmallBlocksOutlivingTheirAllocator;

TEST(SmallBlockRoad, LiveBlocksOutliveTheirAllocator)
{
    void* kept[2];
    {
        SmallRoadAllocator allocator("TEST_SMALL_GONE");
        kept[0] = allocator.Allocate(64, 16);
        void* freed = allocator.Allocate(64, 16);
        kept[1] = allocator.Allocate(3000, 16);
        allocator.Deallocate(freed);
        gSmallBlocksOutlivingTheirAllocator.push_back(kept[0]);
        gSmallBlocksOutlivingTheirAllocator.push_back(kept[1]);
        FillSmallBlock(kept[0], 64, 3);
        FillSmallBlock(kept[1], 3000, 4);
    }
    SmallRoadAllocator later("TEST_SMALL_LATER");
    void* fresh = later.Allocate(64, 16);
    EXPECT_TRUE(HoldsSmallBlock(kept[0], 64, 3));
    EXPECT_TRUE(HoldsSmallBlock(kept[1], 3000, 4));
    EXPECT_FALSE(later.Contains(kept[0]));
    EXPECT_FALSE(later.TryDeallocate(kept[1]));
    later.Deallocate(fresh);
}

// Threads allocate small blocks through the label Default, pass half of them to a neighbour, which
// frees them (inline or through the manager), and reallocate some: bytes stay intact, ownership
// answers stay exact and the allocator's counts return to where they were.
TEST(SmallBlockInlineRoad, ThreadsPassBlocksAndTheCountsReturn)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
    uint32_t countBefore = allocator->GetAllocationCount();
    constexpr int kThreads = 6;
    constexpr int kRounds = 400;
    std::vector<std::atomic<void*>> mailbox(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                uint32_t seed = 99u + t;
                auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
                for (int round = 0; round < kRounds; ++round)
                {
                    size_t size = 1 + next() % kSmallBlockMaxSize;
                    unsigned char* ptr = static_cast<unsigned char*>(MallocWithLabel(size, 16, kMemDefault));
                    failures +=
                        ptr == nullptr || !allocator->Contains(ptr) || allocator->GetPtrSize(ptr) != size;
                    memset(ptr, t, size);
                    if (round % 3 == 0)
                    {
                        size_t grown = 1 + next() % 6000;
                        ptr = static_cast<unsigned char*>(ReallocWithLabel(ptr, grown, 16, kMemDefault));
                        for (size_t i = 0; i < (size < grown ? size : grown); ++i)
                            failures += ptr[i] != static_cast<unsigned char>(t);
                        size = grown;
                        memset(ptr, t, size);
                    }
                    if (round % 2 == 0)
                    {
                        FreeWithLabel(ptr, kMemDefault);
                        continue;
                    }
                    // Slots are shared in turn, so a block is mostly freed by another thread than its writer.
                    void* left = mailbox[(t + round) % kThreads].exchange(ptr);
                    if (left != nullptr)
                    {
                        failures +=
                            *static_cast<unsigned char*>(left) >= kThreads || !allocator->Contains(left);
                        FreeWithLabel(left, kMemDefault);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& slot : mailbox)
        if (void* left = slot.exchange(nullptr))
            FreeWithLabel(left, kMemDefault);
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(countBefore, allocator->GetAllocationCount());
}

// Blocks of the inline road freed under another label, and blocks of other labels freed under
// Default, reach their real owner; the counts of both allocators follow.
TEST(SmallBlockInlineRoad, FreesUnderAnotherLabelReachTheOwner)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* defaultAllocator = manager.GetAllocator(kMemDefault);
    const MemLabelId others[] = {kMemTexture, kMemBaseObject, kMemNewDelete, kMemProfiler};
    for (MemLabelId other : others)
    {
        BaseAllocator* otherAllocator = manager.GetAllocator(other);
        ASSERT_NE(defaultAllocator, otherAllocator);
        uint32_t defaultCount = defaultAllocator->GetAllocationCount();
        uint32_t otherCount = otherAllocator->GetAllocationCount();

        void* mine = MallocWithLabel(40, 16, kMemDefault);
        void* theirs = MallocWithLabel(40, 16, other);
        EXPECT_EQ(defaultAllocator, manager.GetAllocatorContaining(mine));
        EXPECT_EQ(defaultCount + 1, defaultAllocator->GetAllocationCount());
        FreeWithLabel(mine, other);
        EXPECT_EQ(defaultCount, defaultAllocator->GetAllocationCount()) << other.identifier;
        EXPECT_FALSE(defaultAllocator->Contains(mine));
        FreeWithLabel(theirs, kMemDefault);
        EXPECT_EQ(otherCount, otherAllocator->GetAllocationCount()) << other.identifier;
        EXPECT_EQ(defaultCount, defaultAllocator->GetAllocationCount()) << other.identifier;
    }
}

// The inline road closes with the allocators: after the final cleanup the label Default is served by
// the start-up allocator, and after a new start-up by the new default allocator.
TEST(SmallBlockInlineRoadDeathTest, ClosesWithTheAllocators)
{
    EXPECT_EXIT(
        {
            MemoryManager& manager = GetMemoryManager();
            void* before = MallocWithLabel(64, 16, kMemDefault);
            bool ok = manager.GetAllocatorContaining(before) == manager.GetAllocator(kMemDefault);
            FreeWithLabel(before, kMemDefault);
            manager.RunFrameMaintenance(true);
            manager.CleanupThreadAllocator();
            void* early = MallocWithLabel(64, 16, kMemDefault);
            ok = ok && manager.GetAllocatorContaining(early) == manager.GetStartupAllocator();
            manager.EnsureMainThreadAllocator();
            uint32_t count = manager.GetAllocator(kMemDefault)->GetAllocationCount();
            void* after = MallocWithLabel(64, 16, kMemDefault);
            ok = ok && manager.GetAllocatorContaining(after) == manager.GetAllocator(kMemDefault) &&
                 manager.GetAllocator(kMemDefault)->GetAllocationCount() == count + 1;
            FreeWithLabel(after, kMemDefault);
            FreeWithLabel(early, kMemDefault);
            ok = ok && manager.GetAllocator(kMemDefault)->GetAllocationCount() == count &&
                 !manager.GetStartupAllocator()->Contains(early);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
