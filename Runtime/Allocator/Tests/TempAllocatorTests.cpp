// Temporary memory through the memory manager: every thread's own stack allocator behind label
// TempAlloc, its fallback label, resizing, and the thread-local dispatcher's table.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"

using namespace AllocatorTestSupport;

namespace
{
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

ThreadTempAllocator* TempThreadAllocator()
{
    return static_cast<ThreadTempAllocator*>(GetMemoryManager().GetAllocator(kMemTempAlloc));
}

StackAllocator* CurrentStack()
{
    return ThreadTempAllocator::GetCurrentThreadAllocator();
}

std::string OwnerName(const void* ptr)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContaining(ptr);
    return owner != nullptr ? owner->GetName() : "(none)";
}

// What one thread sees of its temporary memory: the stack's size and fallback, where a request that
// fits and one that does not end up, and that label 1 frees both.
struct TempMemoryObservation
{
    size_t stackSize = 0;
    int fallbackLabel = -1;
    bool fittingInOwnBlock = false;
    std::string fittingOwner;
    std::string overflowingOwner;
    bool fallbackCountedAndReturned = false;
    bool stackEmptyAfterFrees = false;
};

TempMemoryObservation ObserveTempMemory()
{
    TempMemoryObservation seen;
    StackAllocator* stack = CurrentStack();
    if (stack == nullptr)
        return seen;
    seen.stackSize = GetMemoryManager().GetTempAllocatorSize();
    seen.fallbackLabel = stack->GetFallbackLabel().identifier;
    BaseAllocator* fallback = GetMemoryManager().GetAllocator(stack->GetFallbackLabel());
    uint32_t fallbackCount = fallback->GetAllocationCount();

    size_t fitting = seen.stackSize - seen.stackSize / 8;
    void* inBlock = MallocWithLabel(fitting, 16, kMemTempAlloc);
    // The eighth left over cannot hold another eighth and its header.
    void* outside = MallocWithLabel(seen.stackSize / 8, 16, kMemTempAlloc);
    memset(inBlock, 1, fitting);
    memset(outside, 2, seen.stackSize / 8);
    seen.fittingInOwnBlock = stack->IsInBlock(inBlock);
    seen.fittingOwner = OwnerName(inBlock);
    seen.overflowingOwner = OwnerName(outside);
    bool counted = fallback->GetAllocationCount() == fallbackCount + 1;
    FreeWithLabel(outside, kMemTempAlloc);
    FreeWithLabel(inBlock, kMemTempAlloc);
    seen.fallbackCountedAndReturned = counted && fallback->GetAllocationCount() == fallbackCount;
    seen.stackEmptyAfterFrees = stack->IsEmpty();
    return seen;
}
} // namespace

// Every test leaves the main thread's stack as it found it: empty.
class TempAllocatorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, CurrentStack());
        ASSERT_TRUE(CurrentStack()->IsEmpty()) << "an earlier test left temporary memory on the main thread";
    }
    void TearDown() override { EXPECT_TRUE(CurrentStack()->IsEmpty()); }
};

// The main thread's 1 MiB stack falls back to label 2; a worker's stack of its own size to label 3.
TEST_F(TempAllocatorTest, EachThreadHasAStackWithItsFallbackLabel)
{
    struct Case
    {
        const char* thread;
        size_t stackSize;
        int fallbackLabel;
        const char* overflowingOwner;
    };
    const Case cases[] = {
        {"main", MemoryManager::kMainThreadTempAllocatorSize, kMemTempJobAllocId, "ALLOC_TEMP_JOB"},
        {"worker", 64 * 1024, kMemTempOverflowId, "ALLOC_DEFAULT"},
    };
    for (const Case& c : cases)
    {
        TempMemoryObservation seen;
        if (c.stackSize == MemoryManager::kMainThreadTempAllocatorSize)
        {
            seen = ObserveTempMemory();
        }
        else
        {
            std::thread worker(
                [&]
                {
                    GetMemoryManager().InitializeThreadAllocator(c.stackSize);
                    seen = ObserveTempMemory();
                    GetMemoryManager().CleanupThreadAllocator();
                });
            worker.join();
        }
        EXPECT_EQ(c.stackSize, seen.stackSize) << c.thread;
        EXPECT_EQ(c.fallbackLabel, seen.fallbackLabel) << c.thread;
        EXPECT_TRUE(seen.fittingInOwnBlock) << c.thread;
        EXPECT_EQ("ALLOC_TEMP_THREAD", seen.fittingOwner) << c.thread;
        EXPECT_EQ(c.overflowingOwner, seen.overflowingOwner) << c.thread;
        EXPECT_TRUE(seen.fallbackCountedAndReturned) << c.thread;
        EXPECT_TRUE(seen.stackEmptyAfterFrees) << c.thread;
    }
}

// Larger than the whole block: label 2 sends it on to label 3 (it does not fit a job block either);
// freeing it with label 1 still finds it.
TEST_F(TempAllocatorTest, RequestLargerThanTheBlockIsServedByTheFallback)
{
    BaseAllocator* tempJob = GetMemoryManager().GetAllocator(kMemTempJobAlloc);
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    uint32_t tempJobCount = tempJob->GetAllocationCount();
    uint32_t overflowCount = overflow->GetAllocationCount();
    size_t size = 2 * MemoryManager::kMainThreadTempAllocatorSize;
    char* ptr = static_cast<char*>(MallocWithLabel(size, 16, kMemTempAlloc));
    ASSERT_NE(nullptr, ptr);
    memset(ptr, 0x5A, size);
    EXPECT_FALSE(CurrentStack()->IsInBlock(ptr));
    EXPECT_EQ("ALLOC_TEMP_JOB", OwnerName(ptr));
    EXPECT_EQ(tempJobCount + 1, tempJob->GetAllocationCount());
    EXPECT_EQ(overflowCount + 1, overflow->GetAllocationCount());
    EXPECT_EQ(size, TempThreadAllocator()->GetPtrSize(ptr));
    FreeWithLabel(ptr, kMemTempAlloc);
    EXPECT_EQ(tempJobCount, tempJob->GetAllocationCount());
    EXPECT_EQ(overflowCount, overflow->GetAllocationCount());
}

// The most recent block grows in place; an older one is copied to the top.
TEST_F(TempAllocatorTest, ReallocationGrowsTheTopInPlaceAndCopiesOlderBlocks)
{
    char* older = static_cast<char*>(MallocWithLabel(100, 16, kMemTempAlloc));
    char* top = static_cast<char*>(MallocWithLabel(100, 16, kMemTempAlloc));
    memset(older, 'o', 100);
    memset(top, 't', 100);
    char* grownTop = static_cast<char*>(ReallocWithLabel(top, 5000, 16, kMemTempAlloc));
    EXPECT_EQ(top, grownTop);
    char* movedOlder = static_cast<char*>(ReallocWithLabel(older, 5000, 16, kMemTempAlloc));
    ASSERT_NE(nullptr, movedOlder);
    EXPECT_NE(older, movedOlder);
    EXPECT_GT(movedOlder, grownTop);
    EXPECT_TRUE(CurrentStack()->IsInBlock(movedOlder));
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ('o', movedOlder[i]) << i;
        ASSERT_EQ('t', grownTop[i]) << i;
    }
    EXPECT_EQ(10000u, CurrentStack()->GetUsedBytes());
    FreeWithLabel(grownTop, kMemTempAlloc);
    EXPECT_FALSE(CurrentStack()->IsEmpty());
    FreeWithLabel(movedOlder, kMemTempAlloc);
}

// Label-1 memory moves between labels like any other block.
TEST_F(TempAllocatorTest, ReallocationAcrossLabelsKeepsTheContents)
{
    char* regular = static_cast<char*>(MallocWithLabel(64, 16, kMemDefault));
    memset(regular, 'r', 64);
    char* temp = static_cast<char*>(ReallocWithLabel(regular, 128, 16, kMemTempAlloc));
    ASSERT_NE(nullptr, temp);
    EXPECT_TRUE(CurrentStack()->IsInBlock(temp));
    EXPECT_EQ(std::string(64, 'r'), std::string(temp, 64));
    char* back = static_cast<char*>(ReallocWithLabel(temp, 32, 16, kMemBaseObject));
    EXPECT_EQ("ALLOC_GAMEOBJECT", OwnerName(back));
    EXPECT_EQ(std::string(32, 'r'), std::string(back, 32));
    EXPECT_TRUE(CurrentStack()->IsEmpty());
    FreeWithLabel(back, kMemBaseObject);
}

// A new size takes effect at once on an empty stack, else at the first frame maintenance that finds
// the stack empty; RunThreadFrameMaintenance does it for the calling thread alone.
TEST_F(TempAllocatorTest, SetTempAllocatorSizeWaitsForFrameMaintenance)
{
    const size_t kDefaultSize = MemoryManager::kMainThreadTempAllocatorSize;
    EXPECT_FALSE(GetMemoryManager().SetTempAllocatorSize(512 * 1024));
    void* held = MallocWithLabel(64, 16, kMemTempAlloc);
    EXPECT_TRUE(GetMemoryManager().SetTempAllocatorSize(2 * kDefaultSize));
    EXPECT_EQ(kDefaultSize, GetMemoryManager().GetTempAllocatorSize());
    GetMemoryManager().RunFrameMaintenance(false);
    EXPECT_EQ(kDefaultSize, GetMemoryManager().GetTempAllocatorSize());
    FreeWithLabel(held, kMemTempAlloc);
    GetMemoryManager().RunFrameMaintenance(false);
    EXPECT_EQ(2 * kDefaultSize, GetMemoryManager().GetTempAllocatorSize());
    void* large = MallocWithLabel(kDefaultSize + kDefaultSize / 2, 16, kMemTempAlloc);
    EXPECT_TRUE(CurrentStack()->IsInBlock(large));
    FreeWithLabel(large, kMemTempAlloc);
    EXPECT_TRUE(GetMemoryManager().SetTempAllocatorSize(kDefaultSize));
    EXPECT_EQ(kDefaultSize, GetMemoryManager().GetTempAllocatorSize());

    size_t workerBefore = 0;
    size_t workerAfter = 0;
    std::thread worker(
        [&]
        {
            GetMemoryManager().InitializeThreadAllocator(64 * 1024);
            void* temp = MallocWithLabel(16, 16, kMemTempAlloc);
            GetMemoryManager().SetTempAllocatorSize(kDefaultSize);
            FreeWithLabel(temp, kMemTempAlloc);
            workerBefore = GetMemoryManager().GetTempAllocatorSize();
            GetMemoryManager().RunThreadFrameMaintenance();
            workerAfter = GetMemoryManager().GetTempAllocatorSize();
            GetMemoryManager().CleanupThreadAllocator();
        });
    worker.join();
    EXPECT_EQ(64u * 1024, workerBefore);
    EXPECT_EQ(kDefaultSize, workerAfter);
}

// Threads attach their stacks to the table while they live; the dispatcher's statistics sum over them,
// and a thread that has cleaned up is served as label 3 again.
TEST_F(TempAllocatorTest, TableTracksLiveThreadsAndSumsTheirStatistics)
{
    const int kThreads = 8;
    const size_t kStackSize = 32 * 1024;
    ThreadTempAllocator* dispatcher = TempThreadAllocator();
    int tableBefore = dispatcher->GetThreadAllocatorCount();
    size_t reservedBefore = dispatcher->GetReservedBytes();
    size_t usedBefore = dispatcher->GetUsedBytes();
    std::latch attached(kThreads + 1);
    std::latch measured(1);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                GetMemoryManager().InitializeThreadAllocator(kStackSize);
                GetMemoryManager().InitializeThreadAllocator(2 *
                                                             kStackSize); // the thread keeps its first stack
                void* held = MallocWithLabel(1000 + t, 16, kMemTempAlloc);
                attached.count_down();
                measured.wait();
                FreeWithLabel(held, kMemTempAlloc);
                GetMemoryManager().CleanupThreadAllocator();
                // Without a stack allocator label 1 is served as label 3.
                void* after = MallocWithLabel(16, 16, kMemTempAlloc);
                if (OwnerName(after) != "ALLOC_DEFAULT" || GetMemoryManager().GetTempAllocatorSize() != 0)
                    ++failures;
                FreeWithLabel(after, kMemTempAlloc);
            });
    }
    attached.arrive_and_wait();
    EXPECT_EQ(tableBefore + kThreads, dispatcher->GetThreadAllocatorCount());
    EXPECT_EQ(reservedBefore + kThreads * kStackSize, dispatcher->GetReservedBytes());
    EXPECT_EQ(usedBefore + kThreads * 1000 + (kThreads - 1) * kThreads / 2, dispatcher->GetUsedBytes());
    measured.count_down();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(tableBefore, dispatcher->GetThreadAllocatorCount());
    EXPECT_EQ(reservedBefore, dispatcher->GetReservedBytes());
}

// Many threads use their own stacks at once: nested blocks, reallocations and overflow to label 3.
TEST_F(TempAllocatorTest, ConcurrentThreadsUseOnlyTheirOwnStacks)
{
    const int kThreads = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                GetMemoryManager().InitializeThreadAllocator(16 * 1024);
                StackAllocator* own = CurrentStack();
                uint32_t seed = 777u + t;
                auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
                for (int round = 0; round < 2000; ++round)
                {
                    unsigned char* blocks[6];
                    size_t sizes[6];
                    for (int i = 0; i < 6; ++i)
                    {
                        sizes[i] = 1 + next() % 3000;
                        blocks[i] = static_cast<unsigned char*>(MallocWithLabel(sizes[i], 16, kMemTempAlloc));
                        memset(blocks[i], t * 16 + i, sizes[i]);
                    }
                    int grown = next() % 6;
                    sizes[grown] += next() % 2000;
                    blocks[grown] = static_cast<unsigned char*>(
                        ReallocWithLabel(blocks[grown], sizes[grown], 16, kMemTempAlloc));
                    memset(blocks[grown], t * 16 + grown, sizes[grown]);
                    for (int i = 0; i < 6; ++i)
                    {
                        int index = (i * 5 + round) % 6; // a different free order every round
                        for (size_t k = 0; k < sizes[index]; k += 97)
                            failures += blocks[index][k] != static_cast<unsigned char>(t * 16 + index);
                        FreeWithLabel(blocks[index], kMemTempAlloc);
                    }
                    failures += own->IsEmpty() ? 0 : 1;
                }
                GetMemoryManager().CleanupThreadAllocator();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

// A temporary block freed on a thread that did not allocate it belongs to no allocator as the freeing
// thread sees it (it lies inside the owner's stack block). It is reported as such and left alone, under
// its own label and under any other: handed to the system heap it would corrupt it.
TEST_F(TempAllocatorTest, BlockFreedOnAnotherThreadIsReportedAndLeftAlone)
{
    const char* kText = "on a thread that did not allocate it: it is not freed";
    unsigned char* block = nullptr;
    std::latch allocated(1);
    std::latch freedElsewhere(1);
    bool ownerStillHoldsIt = false;
    bool contentsKept = true;
    bool emptyAfterOwnFree = false;
    std::thread owner(
        [&]
        {
            GetMemoryManager().InitializeThreadAllocator(16 * 1024);
            block = static_cast<unsigned char*>(MallocWithLabel(64, 16, kMemTempAlloc));
            memset(block, 0x5A, 64);
            allocated.count_down();
            freedElsewhere.wait();
            ownerStillHoldsIt = CurrentStack()->Contains(block) && !CurrentStack()->IsEmpty();
            for (int i = 0; i < 64; ++i)
                contentsKept = contentsKept && block[i] == 0x5A;
            FreeWithLabel(block, kMemTempAlloc);
            emptyAfterOwnFree = CurrentStack()->IsEmpty();
            GetMemoryManager().CleanupThreadAllocator();
        });
    allocated.wait();
    {
        ScopedLogCapture capture;
        FreeWithLabel(block, kMemTempAlloc);
        FreeWithLabel(block, kMemDefault);
        std::vector<CapturedLog> logs = capture.Logs();
        ASSERT_EQ(2u, logs.size());
        for (const CapturedLog& log : logs)
        {
            EXPECT_NE(std::string::npos, log.text.find(kText)) << log.text;
            EXPECT_EQ(kLogModeError, log.mode);
        }
        EXPECT_NE(std::string::npos, logs[0].text.find("label TempAlloc")) << logs[0].text;
        EXPECT_NE(std::string::npos, logs[1].text.find("label Default")) << logs[1].text;
    }
    freedElsewhere.count_down();
    owner.join();
    EXPECT_TRUE(ownerStillHoldsIt);
    EXPECT_TRUE(contentsKept);
    EXPECT_TRUE(emptyAfterOwnFree);
}

TEST(TLSAllocator, SecondInstanceLogsTheSingleInstanceError)
{
    const char* kText = "Only one instance of the TLS allocator is allowed because of TLS implementation";
    ScopedLogCapture capture;
    int before = ThreadTempAllocator::GetInstanceCount();
    {
        ThreadTempAllocator second("SECOND_TLS");
        EXPECT_EQ(before + 1, ThreadTempAllocator::GetInstanceCount());
        EXPECT_EQ(0, second.GetThreadAllocatorCount());
        // The key is shared: the second instance forwards to the calling thread's stack as well.
        EXPECT_TRUE(second.IsUsable());
    }
    EXPECT_EQ(before, ThreadTempAllocator::GetInstanceCount());
    ASSERT_EQ(1u, capture.Logs().size());
    EXPECT_EQ(kText, capture.Logs()[0].text);
    EXPECT_EQ(kLogModeError, capture.Logs()[0].mode);
}
