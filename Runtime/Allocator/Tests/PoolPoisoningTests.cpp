// The engine's pools mark the bytes they do not hand out for AddressSanitizer: an access past the end of
// a block handed out, or to a freed one, is reported although the bytes lie inside memory the pool
// owns. Death tests, so only in the address-sanitizer build.
#include <gtest/gtest.h>
#include <cstddef>
#include <functional>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PerThreadPageAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/VelmoDefaultAllocator.h"

namespace
{
// Touches one byte the way a faulty caller would; volatile keeps the access in the program.
void Touch(void* ptr, size_t offset)
{
    static_cast<volatile char*>(ptr)[offset] = 1;
}

struct PoisonCase
{
    const char* name;
    // Sets a pool up, then touches a byte the pool has not handed out (or took back).
    std::function<void()> badAccess;
};

const PoisonCase kPoisonCases[] = {
    {"stack: past the top allocation into free space",
     []
     {
         StackAllocator stack(256, kMemTempOverflow, "TEST_STACK");
         Touch(stack.Allocate(24, 16), 24);
     }},
    {"stack: past an allocation into the next one's header",
     []
     {
         StackAllocator stack(256, kMemTempOverflow, "TEST_STACK");
         void* below = stack.Allocate(32, 16);
         stack.Allocate(16, 16);
         Touch(below, 32);
     }},
    {"stack: an allocation freed out of order",
     []
     {
         StackAllocator stack(256, kMemTempOverflow, "TEST_STACK");
         void* below = stack.Allocate(32, 16);
         stack.Allocate(16, 16);
         stack.Deallocate(below);
         Touch(below, 0);
     }},
    {"stack: a popped allocation",
     []
     {
         StackAllocator stack(256, kMemTempOverflow, "TEST_STACK");
         void* top = stack.Allocate(32, 16);
         stack.Deallocate(top);
         Touch(top, 8);
     }},
    {"linear: past an allocation",
     []
     {
         ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
         Touch(linear.Allocate(40, 16), 40);
     }},
    {"linear: a freed allocation",
     []
     {
         ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
         void* first = linear.Allocate(40, 16);
         linear.Allocate(40, 16);
         linear.Deallocate(first);
         Touch(first, 0);
     }},
    {"memory pool: past an element into a free one",
     []
     {
         MemoryPool pool(kMemDefault, false, "TEST_POOL", 32, 4096, 16);
         Touch(pool.Allocate(), 32);
     }},
    {"memory pool: a released element",
     []
     {
         MemoryPool pool(kMemDefault, false, "TEST_POOL", 32, 4096, 16);
         void* element = pool.Allocate();
         pool.Allocate();
         pool.Deallocate(element);
         Touch(element, 16);
     }},
    {"batch: past an array into the alignment padding",
     []
     {
         int* numbers = nullptr;
         char* aligned = nullptr;
         BatchAllocator batch;
         batch.AllocateField(&numbers, -1, 3, sizeof(int), alignof(int));
         batch.AllocateField(&aligned, -1, 8, 1, 64);
         void* block = batch.Commit(kMemDefault);
         Touch(numbers, 3 * sizeof(int));
         FreeWithLabel(block, kMemDefault);
     }},
    {"page: past a bump allocation into the rest of the page",
     []
     {
         PageAllocator pages(kMemDefault, "TEST_PAGES");
         PerThreadPageAllocator cursor(pages);
         Touch(cursor.Allocate(24, 16), 24);
     }},
    {"small blocks: past a block into the rest of its class",
     []
     {
         VelmoDefaultAllocator<LowLevelAllocator> heap("TEST_SMALL");
         Touch(heap.Allocate(20, 16), 20);
     }},
    {"small blocks: a freed block",
     []
     {
         VelmoDefaultAllocator<LowLevelAllocator> heap("TEST_SMALL");
         void* block = heap.Allocate(100, 16);
         heap.Deallocate(block);
         Touch(block, 0);
     }},
    {"small blocks: a block of the label Default freed on the inline road",
     []
     {
         void* block = MallocWithLabel(64, 16, kMemDefault);
         FreeWithLabel(block, kMemDefault);
         Touch(block, 8);
     }},
};

TEST(PoolPoisoning, AccessOutsideHandedOutBytesIsCaught)
{
#if !defined(VELMO_ASAN)
    GTEST_SKIP() << "only the address-sanitizer build marks pool memory";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const PoisonCase& poisonCase : kPoisonCases)
    {
        SCOPED_TRACE(poisonCase.name);
        EXPECT_DEATH(poisonCase.badAccess(), "AddressSanitizer: use-after-poison");
    }
#endif
}
} // namespace
