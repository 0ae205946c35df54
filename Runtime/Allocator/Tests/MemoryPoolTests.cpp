#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

TEST(MemoryPool, SizesAreRaisedAndRounded)
{
    const MemoryPool small(kMemPoolAlloc, false, "small", 4, 5000, 16);
    EXPECT_EQ(8, small.GetElementSize());
    EXPECT_EQ(8192, small.GetBlockSize());
    EXPECT_EQ(1024, small.GetElementsPerBlock());
    const MemoryPool exact(kMemPoolAlloc, true, "exact", 48, 4096, 16);
    EXPECT_EQ(4096, exact.GetBlockSize());
    EXPECT_EQ(85, exact.GetElementsPerBlock());
}

TEST(MemoryPool, OnlyRequestsUpToTheElementSizeSucceed)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    MemoryPool pool(kMemPoolAlloc, false, "pool", 24, 4096, 16);
    void* element = pool.Allocate(24);
    EXPECT_NE(nullptr, element);
    EXPECT_EQ(nullptr, pool.Allocate(25));
    EXPECT_TRUE(
        capture.Has("requested larger amount than block size! requested: 25, blocksize: 24", kLogModeError));
    pool.Deallocate(element);
}

TEST(MemoryPool, BlocksAreAddedWhenTheFreeListRunsOut)
{
    MemoryPool pool(kMemPoolAlloc, false, "pool", 64, 4096, 16);
    const int perBlock = pool.GetElementsPerBlock();
    std::set<void*> handedOut;
    char* previous = nullptr;
    for (int i = 0; i < perBlock; ++i)
    {
        char* element = static_cast<char*>(pool.Allocate());
        // A new block hands out its elements in address order.
        if (previous != nullptr)
        {
            EXPECT_EQ(previous + 64, element);
        }
        previous = element;
        handedOut.insert(element);
    }
    EXPECT_EQ(1u, pool.GetBlockCount());
    handedOut.insert(pool.Allocate());
    EXPECT_EQ(2u, pool.GetBlockCount());
    EXPECT_EQ(static_cast<size_t>(perBlock + 1), handedOut.size());
}

TEST(MemoryPool, FreedElementsComeBackLastFreedFirst)
{
    MemoryPool pool(kMemPoolAlloc, false, "pool", 16, 4096, 16);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr); // ignored
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
}

TEST(MemoryPool, DeallocateAllStartsAFreshBlock)
{
    MemoryPool pool(kMemPoolAlloc, false, "pool", 32, 4096, 16);
    for (int i = 0; i < 10; ++i)
        pool.Allocate();
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBlockCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBlockCount());
}

TEST(MemoryPool, WithoutGrowthAllocationFailsWhenTheFreeListIsEmpty)
{
    MemoryPool pool(kMemPoolAlloc, false, "pool", 2048, 4096, 16);
    void* a = pool.Allocate();
    pool.SetAllowGrowth(false);
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(nullptr, pool.Allocate());
    pool.Deallocate(a);
    EXPECT_EQ(a, pool.Allocate());
}

TEST(MemoryPool, ElementLargerThanABlockFailsWithAMessage)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    MemoryPool pool(kMemPoolAlloc, false, "pool", 5000, 0, 16);
    EXPECT_EQ(0, pool.GetElementsPerBlock());
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0u, pool.GetBlockCount());
    EXPECT_EQ(1, capture.CountMode(kLogModeError));
}

// Runs in a fresh process, where no initialisation pass has run yet.
TEST(MemoryPoolDeathTest, RegistryListsPoolsBetweenThePassesAndForgetsDestroyedOnes)
{
    EXPECT_EXIT(
        {
            // The test main has run the initialisation pass; start from outside the passes.
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            bool ok = GetRegisteredMemoryPools() == nullptr;
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
            const dynamic_array<MemoryPool*>* pools = GetRegisteredMemoryPools();
            ok = ok && pools != nullptr && pools->get_memory_label() == kMemPoolAlloc && pools->empty();
            MemoryPool kept(kMemPoolAlloc, true, "mempoolalloc", 32, 32768, 16);
            {
                MemoryPool dropped(kMemPoolAlloc, true, "mempoolalloc", 64, 32768, 16);
                RegisterMemoryPool(&kept);
                RegisterMemoryPool(&dropped);
                ok = ok && pools->size() == 2;
            }
            // The destroyed pool left the list.
            ok = ok && pools->size() == 1 && (*pools)[0] == &kept;
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            ok = ok && GetRegisteredMemoryPools() == nullptr;
            RegisterMemoryPool(&kept); // no list: nothing recorded
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
