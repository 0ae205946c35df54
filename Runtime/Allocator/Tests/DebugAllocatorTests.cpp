#include <gtest/gtest.h>
#include <csignal>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

// A write to a protected page kills the process with SIGSEGV (a sanitizer reports it first).
#if defined(VELMO_SANITIZER)
#define VELMO_EXPECT_SEGFAULT(statement) EXPECT_DEATH(statement, "SEGV")
#else
#define VELMO_EXPECT_SEGFAULT(statement) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGSEGV), "")
#endif

namespace
{
char* GuardPageAfter(const DebugAllocator& allocator, const void* ptr, size_t size)
{
    return reinterpret_cast<char*>(AlignUpSize(reinterpret_cast<uintptr_t>(ptr) + size, allocator.GetPageSize()));
}
}

TEST(DebugAllocator, BlockEndsRightBeforeTheGuardPage)
{
    DebugAllocator allocator("ALLOC_DEBUG", 2);
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{100, 16}, {1, 16}, {4096, 16}, {5000, 64}, {333, 256}};
    for (const Case& c : cases)
    {
        char* ptr = static_cast<char*>(allocator.Allocate(c.size, c.alignment));
        ASSERT_NE(nullptr, ptr);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % c.alignment);
        char* guard = GuardPageAfter(allocator, ptr, c.size);
        EXPECT_LT(static_cast<size_t>(guard - (ptr + c.size)), c.alignment) << c.size;
        memset(ptr, 0x5A, c.size); // the whole block is writable
        EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_FALSE(allocator.Contains(ptr + 16));
        EXPECT_EQ(c.size, allocator.GetPtrSize(ptr));
        allocator.Deallocate(ptr);
    }
    EXPECT_EQ(0u, allocator.GetAllocationCount());
    EXPECT_EQ(0u, allocator.GetUsedBytes());
    EXPECT_EQ(0u, allocator.GetReservedBytes());
}

TEST(DebugAllocator, StatisticsCountTheWholeMapping)
{
    DebugAllocator allocator("ALLOC_DEBUG", 0);
    void* ptr = allocator.Allocate(100, 16);
    size_t page = allocator.GetPageSize();
    size_t length = AlignUpSize(100 + 16 + 2 * page + 15, page);
    EXPECT_EQ(100u, allocator.GetUsedBytes());
    EXPECT_EQ(length, allocator.GetReservedBytes());
    EXPECT_EQ(length - 100, allocator.GetBookkeepingBytes());
    allocator.Deallocate(ptr);
    EXPECT_EQ(0u, allocator.GetBookkeepingBytes());
}

TEST(DebugAllocator, ReallocationCopiesTheSmallerSize)
{
    DebugAllocator allocator("ALLOC_DEBUG", 2);
    char* ptr = static_cast<char*>(allocator.Reallocate(nullptr, 64, 16));
    for (int i = 0; i < 64; ++i)
        ptr[i] = static_cast<char>(i);
    char* grown = static_cast<char*>(allocator.Reallocate(ptr, 10000, 16));
    ASSERT_NE(nullptr, grown);
    EXPECT_NE(ptr, grown);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(static_cast<char>(i), grown[i]);
    char* shrunk = static_cast<char*>(allocator.Reallocate(grown, 8, 16));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<char>(i), shrunk[i]);
    allocator.Deallocate(shrunk);
    EXPECT_EQ(0u, allocator.GetAllocationCount());
}

// Neither allocator mistakes the other's blocks for its own.
TEST(DebugAllocator, ForeignBlocksAreNotContained)
{
    DebugAllocator debug("ALLOC_DEBUG", 2);
    IphoneNewLabelAllocator newLabel("IOS new_delete");
    void* fromDebug = debug.Allocate(48, 16);
    void* fromNewLabel = newLabel.Allocate(48, 16);
    EXPECT_FALSE(debug.Contains(fromNewLabel));
    EXPECT_FALSE(newLabel.Contains(fromDebug));
    debug.Deallocate(fromDebug);
    newLabel.Deallocate(fromNewLabel);
}

TEST(DebugAllocatorDeathTest, OverrunPastTheBlockFaultsInMode2)
{
    VELMO_EXPECT_SEGFAULT({
        static DebugAllocator allocator("ALLOC_DEBUG", 2);
        char* ptr = static_cast<char*>(allocator.Allocate(100, 16));
        volatile char* guard = GuardPageAfter(allocator, ptr, 100);
        guard[0] = 1;
    });
}

TEST(DebugAllocatorDeathTest, ReadOnlyGuardPageInMode1)
{
    static DebugAllocator allocator("ALLOC_DEBUG", 1);
    char* ptr = static_cast<char*>(allocator.Allocate(100, 16));
    volatile char* guard = GuardPageAfter(allocator, ptr, 100);
    EXPECT_EQ(0, guard[0]); // readable
    VELMO_EXPECT_SEGFAULT({ guard[0] = 1; });
    allocator.Deallocate(ptr);
}

TEST(DebugAllocator, Mode0LeavesTheGuardPageWritable)
{
    DebugAllocator allocator("ALLOC_DEBUG", 0);
    char* ptr = static_cast<char*>(allocator.Allocate(100, 16));
    volatile char* guard = GuardPageAfter(allocator, ptr, 100);
    guard[0] = 7;
    guard[allocator.GetPageSize() - 1] = 7;
    EXPECT_EQ(7, guard[0]);
    allocator.Deallocate(ptr);
}

TEST(DebugAllocatorDeathTest, FreedBlocksFault)
{
    VELMO_EXPECT_SEGFAULT({
        static DebugAllocator allocator("ALLOC_DEBUG", 2);
        volatile char* ptr = static_cast<char*>(allocator.Allocate(100, 16));
        allocator.Deallocate(const_cast<char*>(ptr));
        ptr[0] = 1;
    });
}
