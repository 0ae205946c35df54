#include <gtest/gtest.h>
#include <sched.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
constexpr const char* kFourFramesText = "Internal: JobTempAlloc has allocations that are more than 4 frames "
                                        "old - this is not allowed and likely a leak";
constexpr const char* kShutdownLeakText = "Internal: There are remaining Allocations on the JobTempAlloc. "
                                          "This is a leak, and will impact performance";
constexpr const char* kInvalidPointerText =
    "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";

// The header in front of a linear allocation, decoded by hand from its documented bit layout.
struct LinearHeaderView
{
    uint64_t size;
    unsigned blockIndex;
    bool overflow;
    size_t distance;
    uint32_t magic;
    unsigned frame;
};

LinearHeaderView ReadLinearHeader(const void* ptr)
{
    // Headers are marked unaddressable in the address-sanitizer build.
    uint64_t words[2] = {LoadUnchecked<uint64_t>(static_cast<const char*>(ptr) - 16),
                         LoadUnchecked<uint64_t>(static_cast<const char*>(ptr) - 8)};
    LinearHeaderView view;
    view.size = words[0];
    view.blockIndex = static_cast<unsigned>(words[1] % 256);
    view.overflow = (words[1] / 256) % 2 == 1;
    view.distance = static_cast<size_t>((words[1] / 512) % (1u << 23));
    view.magic = static_cast<uint32_t>((words[1] / (uint64_t(1) << 32)) % (1u << 28));
    view.frame = static_cast<unsigned>(words[1] / (uint64_t(1) << 60));
    return view;
}

BaseAllocator* OverflowLabelAllocator()
{
    return GetMemoryManager().GetAllocator(kMemTempOverflow);
}
} // namespace

TEST(ThreadsafeLinearAllocator, HeaderRecordsSizeBlockDistanceMagicAndFrame)
{
    ThreadsafeLinearAllocator linear(4096, 4, "TEST_LINEAR");
    ASSERT_EQ(1u, linear.GetBlockCount());
    EXPECT_EQ(0, linear.GetCurrentBlock());
    EXPECT_EQ(4096u, linear.GetReservedBytes());
    linear.FrameMaintenance(false); // frame index 1
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{1, 16}, {100, 16}, {24, 32}, {40, 64}, {0, 16}, {8, 256}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* ptr = linear.Allocate(c.size, c.alignment);
        ASSERT_NE(nullptr, ptr);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % c.alignment) << c.alignment;
        EXPECT_TRUE(linear.Contains(ptr));
        LinearHeaderView header = ReadLinearHeader(ptr);
        EXPECT_EQ(c.size, header.size);
        EXPECT_EQ(c.size, linear.GetPtrSize(ptr));
        EXPECT_EQ(0u, header.blockIndex);
        EXPECT_FALSE(header.overflow);
        // The reserved space is size + alignment + 15 bytes; the pointer sits at least 16 bytes in.
        EXPECT_GE(header.distance, 16u);
        EXPECT_LE(header.distance, c.alignment + 15);
        EXPECT_EQ(0xD06F00Du, header.magic);
        EXPECT_EQ(1u, header.frame);
        blocks.push_back(ptr);
    }
    EXPECT_EQ(blocks.size(), linear.GetAllocationCount());
    EXPECT_EQ(1u + 31 + 100 + 31 + 24 + 47 + 40 + 79 + 0 + 31 + 8 + 271, linear.GetUsedBytes());
    // No frame maintenance has sampled the peak yet: it is never below what is used.
    EXPECT_EQ(linear.GetUsedBytes(), linear.GetPeakUsedBytes());
    for (void* ptr : blocks)
    {
        linear.Deallocate(ptr);
        EXPECT_EQ(0xDCDCDCDu, ReadLinearHeader(ptr).magic);
        EXPECT_EQ(1u, ReadLinearHeader(ptr).frame);
    }
    EXPECT_EQ(0u, linear.GetAllocationCount());
    EXPECT_EQ(0u, linear.GetUsedBytes()); // a block without live allocations counts nothing
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsOrMovesTheBlock)
{
    ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
    char* ptr = static_cast<char*>(linear.Allocate(200, 16));
    memset(ptr, 'x', 200);
    EXPECT_EQ(ptr, linear.Reallocate(ptr, 150, 16));
    char* grown = static_cast<char*>(linear.Reallocate(ptr, 400, 16));
    ASSERT_NE(ptr, grown);
    EXPECT_EQ(0xDCDCDCDu, ReadLinearHeader(ptr).magic);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ('x', grown[i]) << i;
    EXPECT_EQ(400u, linear.GetPtrSize(grown));
    EXPECT_EQ(1u, linear.GetAllocationCount());
    char* fresh = static_cast<char*>(linear.Reallocate(nullptr, 32, 16));
    EXPECT_TRUE(linear.Contains(fresh));
    linear.Deallocate(grown);
    linear.Deallocate(fresh);
    EXPECT_EQ(0u, linear.GetAllocationCount());
}

// A pointer without the live magic (a foreign pointer, or one freed already) is reported and nothing
// changes; TryDeallocate does not even look at pointers it does not recognise.
TEST(ThreadsafeLinearAllocator, WrongMagicIsReportedAndChangesNothing)
{
    ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
    void* live = linear.Allocate(64, 16);
    void* freed = linear.Allocate(64, 16);
    linear.Deallocate(freed);
    alignas(16) unsigned char foreign[64] = {};
    foreign[8] = 0x0D; // block index 13, no magic
    size_t used = linear.GetUsedBytes();
    uint32_t count = linear.GetAllocationCount();

    LogCapture capture;
    linear.Deallocate(foreign + 16);
    linear.Deallocate(freed);
    EXPECT_EQ(2, capture.Count(kInvalidPointerText));
    EXPECT_EQ(2, capture.CountMode(kLogModeError));
    EXPECT_EQ(used, linear.GetUsedBytes());
    EXPECT_EQ(count, linear.GetAllocationCount());
    EXPECT_EQ(1u, linear.GetBlockLiveAllocations(0));
    for (size_t i = 0; i < sizeof(foreign); ++i)
        EXPECT_EQ(i == 8 ? 0x0D : 0, foreign[i]) << i;

    capture.Clear();
    EXPECT_FALSE(linear.Contains(foreign + 16));
    EXPECT_FALSE(linear.TryDeallocate(foreign + 16));
    EXPECT_EQ(0u, capture.Size());
    linear.Deallocate(live);
    EXPECT_EQ(0u, linear.GetAllocationCount());
}

// With every block holding live allocations and the maximum count reached, requests come from label 3
// and go back there; so do requests of a block's size or more. An idle block is reused, never added.
TEST(ThreadsafeLinearAllocator, BusyBlocksOverflowToTempOverflowAndIdleBlocksAreReused)
{
    ThreadsafeLinearAllocator linear(1024, 2, "TEST_LINEAR");
    BaseAllocator* overflowLabel = OverflowLabelAllocator();
    uint32_t overflowCount = overflowLabel->GetAllocationCount();
    // 1024 / (100 + 31) = 7 allocations per block.
    std::vector<void*> first;
    std::vector<void*> second;
    for (int i = 0; i < 7; ++i)
    {
        first.push_back(linear.Allocate(100, 16));
        EXPECT_EQ(0u, ReadLinearHeader(first.back()).blockIndex);
    }
    EXPECT_EQ(1u, linear.GetBlockCount());
    for (int i = 0; i < 7; ++i)
    {
        second.push_back(linear.Allocate(100, 16));
        EXPECT_EQ(1u, ReadLinearHeader(second.back()).blockIndex);
    }
    EXPECT_EQ(2u, linear.GetBlockCount());
    EXPECT_EQ(0u, linear.GetOverflowAllocationCount());

    void* spilled = linear.Allocate(100, 16);
    EXPECT_EQ(-1, linear.GetCurrentBlock());
    LinearHeaderView header = ReadLinearHeader(spilled);
    EXPECT_TRUE(header.overflow);
    EXPECT_EQ(1u, linear.GetOverflowAllocationCount());
    EXPECT_EQ(overflowCount + 1, overflowLabel->GetAllocationCount());
    EXPECT_TRUE(overflowLabel->Contains(static_cast<char*>(spilled) - header.distance));
    EXPECT_TRUE(linear.Contains(spilled));
    EXPECT_EQ(100u, linear.GetPtrSize(spilled));

    void* large = linear.Allocate(1024, 16);
    EXPECT_TRUE(ReadLinearHeader(large).overflow);
    EXPECT_EQ(2u, linear.GetOverflowAllocationCount());
    EXPECT_TRUE(linear.TryDeallocate(large));
    linear.Deallocate(spilled);
    EXPECT_EQ(0u, linear.GetOverflowAllocationCount());
    EXPECT_EQ(overflowCount, overflowLabel->GetAllocationCount());
    EXPECT_FALSE(linear.Contains(spilled));

    // Emptying block 0 while no block is current makes it current again.
    for (void* ptr : first)
        linear.Deallocate(ptr);
    EXPECT_EQ(0, linear.GetCurrentBlock());
    void* reused = linear.Allocate(100, 16);
    EXPECT_EQ(0u, ReadLinearHeader(reused).blockIndex);
    EXPECT_FALSE(ReadLinearHeader(reused).overflow);
    EXPECT_EQ(2u, linear.GetBlockCount());
    linear.Deallocate(reused);
    for (void* ptr : second)
        linear.Deallocate(ptr);
    EXPECT_EQ(0u, linear.GetAllocationCount());
    EXPECT_EQ(2048u, linear.GetReservedBytes());
}

// The last free of a block while no block is current takes the lock to make the block current again.
// While it waits, other threads may make that block current, fill it with new allocations and give it
// up again; the hook runs exactly that on the freeing thread before it takes the lock. The block must
// then stay as it is: emptying it would hand its live bytes out a second time.
namespace
{
struct ReuseWhileWaiting
{
    void* lastOfOtherBlock = nullptr;
    std::vector<unsigned char*> reused;
};
ReuseWhileWaiting* gReuseWhileWaiting = nullptr;

void ReuseBlockBeforeTheLock(ThreadsafeLinearAllocator& linear, uint32_t blockIndex)
{
    ThreadsafeLinearAllocator::SetIdleBlockHookForTests(nullptr); // once
    // Another thread frees the other block's last allocation: an idle block becomes current, ...
    linear.Deallocate(gReuseWhileWaiting->lastOfOtherBlock);
    // ... and new allocations fill both blocks until none is current again (the 15th overflows).
    for (int i = 0; i < 15; ++i)
    {
        unsigned char* ptr = static_cast<unsigned char*>(linear.Allocate(100, 16));
        memset(ptr, 0x40 + i, 100);
        gReuseWhileWaiting->reused.push_back(ptr);
    }
}
} // namespace

TEST(ThreadsafeLinearAllocator, BlockReusedWhileItsLastFreeWaitsForTheLockKeepsItsNewAllocations)
{
    ThreadsafeLinearAllocator linear(1024, 2, "TEST_LINEAR");
    // 7 allocations of 100 bytes fill a block; the 15th request finds both blocks busy.
    std::vector<void*> first;
    std::vector<void*> second;
    for (int i = 0; i < 7; ++i)
        first.push_back(linear.Allocate(100, 16));
    for (int i = 0; i < 7; ++i)
        second.push_back(linear.Allocate(100, 16));
    void* spilled = linear.Allocate(100, 16);
    ASSERT_EQ(-1, linear.GetCurrentBlock());
    linear.Deallocate(spilled);
    for (int i = 0; i < 6; ++i)
    {
        linear.Deallocate(first[i]);
        linear.Deallocate(second[i]);
    }

    ReuseWhileWaiting reuse;
    reuse.lastOfOtherBlock = second[6];
    gReuseWhileWaiting = &reuse;
    ThreadsafeLinearAllocator::SetIdleBlockHookForTests(ReuseBlockBeforeTheLock);
    linear.Deallocate(first[6]);
    ThreadsafeLinearAllocator::SetIdleBlockHookForTests(nullptr);
    gReuseWhileWaiting = nullptr;
    ASSERT_EQ(15u, reuse.reused.size());
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(i == 14, ReadLinearHeader(reuse.reused[i]).overflow) << i;
    EXPECT_EQ(7u, linear.GetBlockLiveAllocations(0));
    EXPECT_EQ(7u, linear.GetBlockLiveAllocations(1));

    // Both blocks are busy: nothing is current, and a new request neither lands on live bytes nor
    // changes them.
    EXPECT_EQ(-1, linear.GetCurrentBlock());
    unsigned char* fresh = static_cast<unsigned char*>(linear.Allocate(100, 16));
    memset(fresh, 0xEE, 100);
    EXPECT_TRUE(ReadLinearHeader(fresh).overflow);
    for (size_t i = 0; i < reuse.reused.size(); ++i)
    {
        unsigned char* ptr = reuse.reused[i];
        EXPECT_TRUE(fresh + 100 <= ptr || ptr + 100 <= fresh) << i;
        for (int b = 0; b < 100; ++b)
            ASSERT_EQ(0x40 + i, ptr[b]) << i << " " << b;
    }
    linear.Deallocate(fresh);
    for (unsigned char* ptr : reuse.reused)
        linear.Deallocate(ptr);
    EXPECT_EQ(0u, linear.GetAllocationCount());
    EXPECT_EQ(0u, linear.GetOverflowAllocationCount());
}

// Memory must be freed within four frames: an allocation still live when the frame index wraps back
// to its own frame is reported once.
TEST(ThreadsafeLinearAllocator, FourFrameRuleWarnsOnceWhenTheFrameIndexWraps)
{
    ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
    LogCapture capture;
    linear.FrameMaintenance(false);
    linear.FrameMaintenance(false); // frame index 2
    void* old = linear.Allocate(32, 16);
    void* recent = nullptr;
    std::vector<int> warningsAfterFrame;
    for (int frame = 1; frame <= 9; ++frame)
    {
        linear.FrameMaintenance(false);
        warningsAfterFrame.push_back(capture.Count(kFourFramesText));
        if (frame == 2)
        {
            recent = linear.Allocate(32, 16); // freed within its four frames
        }
        if (frame == 5)
        {
            linear.Deallocate(old);
            linear.Deallocate(recent);
        }
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1}), warningsAfterFrame);
    EXPECT_EQ(1, capture.CountMode(kLogModeWarning));
    EXPECT_TRUE(capture.Has(kFourFramesText, kLogModeWarning));
    EXPECT_EQ(3u, linear.GetFrameIndex()); // (2 + 9) mod 4
}

TEST(ThreadsafeLinearAllocator, ShutdownWarnsAboutRemainingAllocations)
{
    ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
    LogCapture capture;
    void* held = linear.Allocate(32, 16);
    linear.FrameMaintenance(false);
    EXPECT_EQ(0, capture.Count(kShutdownLeakText));
    linear.FrameMaintenance(true);
    EXPECT_EQ(1, capture.Count(kShutdownLeakText));
    EXPECT_TRUE(capture.Has(kShutdownLeakText, kLogModeWarning));
    linear.Deallocate(held);
    capture.Clear();
    linear.FrameMaintenance(true);
    EXPECT_EQ(0u, capture.Size());
}

// Threads allocate and free at once without a lock on the common road: small blocks force block
// changes, reuse and overflow; nothing is handed out twice and the books balance at the end. A free
// that empties a block while none is current gives its processor away before it takes the lock, which
// widens the window in which other threads reuse that block.
TEST(ThreadsafeLinearAllocator, ConcurrentAllocationAndFreeFromManyThreads)
{
    ThreadsafeLinearAllocator linear(16 * 1024, 4, "TEST_LINEAR");
    ThreadsafeLinearAllocator::SetIdleBlockHookForTests([](ThreadsafeLinearAllocator&, uint32_t) { sched_yield(); });
    BaseAllocator* overflowLabel = OverflowLabelAllocator();
    uint32_t overflowCount = overflowLabel->GetAllocationCount();
    const int kThreads = 8;
    std::atomic<int> corrupted{0};
    std::atomic<int> overflowed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                uint32_t seed = 4242u + t;
                auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
                unsigned char* live[16] = {};
                size_t sizes[16] = {};
                for (int step = 0; step < 20000; ++step)
                {
                    int slot = next() % 16;
                    if (live[slot] != nullptr)
                    {
                        // Every byte still holds the fill value (each byte equals the next one).
                        const unsigned char* bytes = live[slot];
                        corrupted += bytes[0] != static_cast<unsigned char>(t * 16 + slot) ||
                                     memcmp(bytes, bytes + 1, sizes[slot] - 1) != 0;
                        linear.Deallocate(live[slot]);
                        live[slot] = nullptr;
                        continue;
                    }
                    sizes[slot] = 1 + next() % 600;
                    size_t alignment = size_t(16) << (next() % 3);
                    live[slot] = static_cast<unsigned char*>(linear.Allocate(sizes[slot], alignment));
                    if (live[slot] == nullptr || reinterpret_cast<uintptr_t>(live[slot]) % alignment != 0)
                    {
                        ++corrupted;
                        continue;
                    }
                    overflowed += ReadLinearHeader(live[slot]).overflow ? 1 : 0;
                    memset(live[slot], t * 16 + slot, sizes[slot]);
                }
                for (int slot = 0; slot < 16; ++slot)
                    if (live[slot] != nullptr)
                        linear.Deallocate(live[slot]);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    ThreadsafeLinearAllocator::SetIdleBlockHookForTests(nullptr);
    EXPECT_EQ(0, corrupted.load());
    EXPECT_EQ(0u, linear.GetAllocationCount());
    EXPECT_EQ(0u, linear.GetOverflowAllocationCount());
    EXPECT_EQ(overflowCount, overflowLabel->GetAllocationCount());
    EXPECT_LE(linear.GetBlockCount(), 4u);
    for (uint32_t i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(0u, linear.GetBlockLiveAllocations(i)) << i;
    // The run is sized so that blocks fill up often; overflow is possible but not required.
    RecordProperty("overflowed", overflowed.load());
}

// The memory manager's own job allocators serve labels 2 and 4 from any thread.
TEST(ThreadsafeLinearAllocator, ManagerServesJobLabelsFromAnyThread)
{
    struct Case
    {
        MemLabelId label;
        const char* name;
        size_t blockSize;
    };
    const Case cases[] = {{kMemTempJobAlloc, "ALLOC_TEMP_JOB", 0x40000},
                          {kMemTempBackgroundJobAlloc, "ALLOC_TEMP_BACKGROUND_JOB", 0x100000}};
    for (const Case& c : cases)
    {
        auto* linear = static_cast<ThreadsafeLinearAllocator*>(GetMemoryManager().GetAllocator(c.label));
        ASSERT_STREQ(c.name, linear->GetName());
        EXPECT_EQ(c.blockSize, linear->GetBlockSize());
        EXPECT_EQ(64u, linear->GetMaxBlockCount());
        uint32_t before = linear->GetAllocationCount();
        void* handed = MallocWithLabel(1000, 16, c.label);
        // Allocated on the main thread, freed by a job thread (with the label's own free).
        std::thread job([&] { FreeWithLabel(handed, c.label); });
        job.join();
        void* moved = nullptr;
        std::thread other([&]
                          { moved = ReallocWithLabel(MallocWithLabel(10, 16, c.label), 5000, 16, c.label); });
        other.join();
        EXPECT_EQ(c.name, std::string(GetMemoryManager().GetAllocatorContaining(moved)->GetName()));
        FreeWithLabel(moved, kMemDefault); // a wrong label still finds the owner
        EXPECT_EQ(before, linear->GetAllocationCount());
    }
}

// Blocks of 64 KiB or more are handed to threads in chunks. The books must balance whichever thread
// frees: a thread that frees its own allocations, one that frees another's, a chunk given up while some
// of its allocations live on, and a thread that ends while holding a chunk.
TEST(ThreadsafeLinearAllocatorChunks, LiveCountsBalanceForLocalRemoteAndLateFrees)
{
    const size_t kBlockSize = 64 * 1024;
    ThreadsafeLinearAllocator linear(kBlockSize, 4, "TEST_LINEAR");
    LogCapture capture;
    // One thread fills several chunks (4 KiB each) and frees half of its allocations itself; the rest
    // are freed on another thread after the first has ended.
    std::vector<void*> handedOver;
    std::thread producer(
        [&]
        {
            std::vector<void*> own;
            for (int i = 0; i < 200; ++i)
            {
                void* ptr = linear.Allocate(48 + i % 64, 16);
                ASSERT_NE(nullptr, ptr);
                EXPECT_FALSE(ReadLinearHeader(ptr).overflow);
                EXPECT_TRUE(linear.Contains(ptr));
                EXPECT_EQ(48u + i % 64, linear.GetPtrSize(ptr));
                memset(ptr, i, 48);
                (i % 2 == 0 ? own : handedOver).push_back(ptr);
            }
            for (void* ptr : own)
                linear.Deallocate(ptr);
        });
    producer.join();
    EXPECT_EQ(100u, linear.GetAllocationCount());
    std::thread consumer(
        [&]
        {
            for (size_t i = 0; i < handedOver.size(); ++i)
            {
                EXPECT_EQ(static_cast<unsigned char>(2 * i + 1), *static_cast<unsigned char*>(handedOver[i]));
                linear.Deallocate(handedOver[i]);
            }
        });
    consumer.join();
    EXPECT_EQ(0u, linear.GetAllocationCount());
    for (uint32_t i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(0u, linear.GetBlockLiveAllocations(i)) << i;
    EXPECT_EQ(0u, linear.GetUsedBytes());
    linear.FrameMaintenance(true);
    EXPECT_EQ(0, capture.Count(kShutdownLeakText));
}

// A thread's chunk keeps its block busy only while the thread has live allocations in it or holds it:
// frame maintenance on the thread gives it back, so the shutdown check sees the true state.
TEST(ThreadsafeLinearAllocatorChunks, FrameMaintenanceGivesTheThreadsChunkBack)
{
    ThreadsafeLinearAllocator linear(64 * 1024, 2, "TEST_LINEAR");
    LogCapture capture;
    void* a = linear.Allocate(100, 16);
    void* b = linear.Allocate(100, 16);
    EXPECT_EQ(static_cast<char*>(a) + 128 + 16, b); // bumped inside one chunk: 100 + 31 rounded to 16
    linear.Deallocate(a);
    linear.Deallocate(b);
    // All of the chunk's allocations were freed by its thread: the chunk starts over.
    EXPECT_EQ(a, linear.Allocate(100, 16));
    linear.Deallocate(a);
    EXPECT_NE(0u, linear.GetBlockLiveAllocations(0)); // still held
    linear.FrameMaintenance(true);
    EXPECT_EQ(0u, linear.GetBlockLiveAllocations(0));
    EXPECT_EQ(0, capture.Count(kShutdownLeakText));
}

// Threads allocate in chunks and free each other's memory at once, over many times the blocks'
// capacity: blocks must keep coming back (no overflow once the first round is done, books balanced).
TEST(ThreadsafeLinearAllocatorChunks, BlocksComeBackWhenThreadsFreeEachOthersMemory)
{
    ThreadsafeLinearAllocator linear(64 * 1024, 4, "TEST_LINEAR");
    const int kThreads = 4;
    const int kRounds = 3000;
    // Each thread passes what it allocated to the next thread through a one-slot mailbox.
    struct Mailbox
    {
        std::atomic<void*> slot{nullptr};
    };
    Mailbox boxes[kThreads];
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                Mailbox& mine = boxes[t];
                Mailbox& next = boxes[(t + 1) % kThreads];
                for (int round = 0; round < kRounds; ++round)
                {
                    void* ptr = linear.Allocate(200 + round % 300, 16);
                    if (ptr == nullptr)
                    {
                        ++failures;
                        continue;
                    }
                    memset(ptr, t, 200);
                    void* expected = nullptr;
                    // Hand it over when the next thread's box is empty, else free it here.
                    if (!next.slot.compare_exchange_strong(expected, ptr))
                        linear.Deallocate(ptr);
                    if (void* received = mine.slot.exchange(nullptr))
                    {
                        failures += *static_cast<unsigned char*>(received) !=
                                    static_cast<unsigned char>((t + kThreads - 1) % kThreads);
                        linear.Deallocate(received);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (Mailbox& box : boxes)
        if (void* left = box.slot.exchange(nullptr))
            linear.Deallocate(left);
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, linear.GetAllocationCount());
    EXPECT_EQ(0u, linear.GetOverflowAllocationCount());
    for (uint32_t i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(0u, linear.GetBlockLiveAllocations(i)) << i;
}

// A thread that still holds a chunk of an allocator destroyed before it ends gives nothing back to it
// (the allocator is gone); one that ends first gives its chunk back.
TEST(ThreadsafeLinearAllocatorChunks, ThreadEndingAfterItsAllocatorIsGoneTouchesNothing)
{
    std::atomic<int> step{0};
    auto* linear = new ThreadsafeLinearAllocator(64 * 1024, 2, "TEST_LINEAR");
    std::thread worker(
        [&]
        {
            linear->Deallocate(linear->Allocate(64, 16));
            step.store(1);
            while (step.load() != 2)
                sched_yield();
        });
    while (step.load() != 1)
        sched_yield();
    delete linear;
    step.store(2);
    worker.join(); // its exit hook must not touch the destroyed allocator (the sanitizer builds check)

    ThreadsafeLinearAllocator kept(64 * 1024, 2, "TEST_LINEAR");
    std::thread ending([&] { kept.Deallocate(kept.Allocate(64, 16)); });
    ending.join();
    EXPECT_EQ(0u, kept.GetBlockLiveAllocations(0));
}

// A thread remembers a few allocators only: one it stops remembering gets its chunk back at once, and
// a chunk the thread takes there afterwards is still given back when the thread ends.
TEST(ThreadsafeLinearAllocatorChunks, ForgottenAllocatorGetsItsChunksBack)
{
    ThreadsafeLinearAllocator chunked(64 * 1024, 2, "TEST_LINEAR");
    std::vector<std::unique_ptr<ThreadsafeLinearAllocator>> others;
    for (int i = 0; i < 4; ++i)
        others.push_back(std::make_unique<ThreadsafeLinearAllocator>(4096, 2, "TEST_LINEAR"));
    uint32_t liveAfterForgetting = 1;
    std::thread worker(
        [&]
        {
            chunked.Deallocate(chunked.Allocate(64, 16)); // takes a chunk and keeps it
            for (auto& other : others)
                other->Deallocate(other->Allocate(64, 16));
            liveAfterForgetting = chunked.GetBlockLiveAllocations(0);
            chunked.Deallocate(chunked.Allocate(64, 16)); // a new chunk
        });
    worker.join();
    EXPECT_EQ(0u, liveAfterForgetting);
    for (uint32_t i = 0; i < chunked.GetBlockCount(); ++i)
        EXPECT_EQ(0u, chunked.GetBlockLiveAllocations(i)) << i;
}
