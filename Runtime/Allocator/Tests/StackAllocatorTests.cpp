#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"

using namespace AllocatorTestSupport;

namespace
{
// The stack's header in front of a user pointer, read back by hand: previous top, then the 32-bit
// word (size << 1) | freed, then 4 bytes kept 0.
struct StackHeaderView
{
    const void* previousTop;
    uint32_t sizeAndFreed;
    uint32_t unused;
};

StackHeaderView ReadStackHeader(const void* ptr)
{
    // Headers are marked unaddressable in the address-sanitizer build.
    StackHeaderView view;
    view.previousTop = LoadUnchecked<const void*>(static_cast<const char*>(ptr) - 16);
    view.sizeAndFreed = LoadUnchecked<uint32_t>(static_cast<const char*>(ptr) - 8);
    view.unused = LoadUnchecked<uint32_t>(static_cast<const char*>(ptr) - 4);
    return view;
}

BaseAllocator* OverflowAllocator()
{
    return GetMemoryManager().GetAllocator(kMemTempOverflow);
}

} // namespace

// A stack of its own over a small block, falling back to label TempOverflow.
class StackAllocatorTest : public ::testing::Test
{
  protected:
    static constexpr size_t kBlockSize = 256;
    StackAllocator m_Stack{kBlockSize, kMemTempOverflow, "TEST_STACK"};

    const char* Block() const { return static_cast<const char*>(m_Stack.GetBlockStart()); }
};

TEST_F(StackAllocatorTest, LaysOutHeadersAndAlignedPointers)
{
    ASSERT_NE(nullptr, Block());
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(Block()) % 16);
    char* a = static_cast<char*>(m_Stack.Allocate(10, 16));
    char* b = static_cast<char*>(m_Stack.Allocate(20, 64));
    char* c = static_cast<char*>(m_Stack.Allocate(1, 16));
    // a: header at the block start. b: a ends at +26; raised to 64 and a 64-byte header space.
    EXPECT_EQ(Block() + 16, a);
    uintptr_t bPosition = (reinterpret_cast<uintptr_t>(Block()) + 26 + 63) & ~uintptr_t(63);
    EXPECT_EQ(reinterpret_cast<char*>(bPosition + 64), b);
    EXPECT_EQ(b + 20 + 12 + 16, c); // b ends at +20, raised to 16, then the header

    StackHeaderView header = ReadStackHeader(b);
    EXPECT_EQ(a, header.previousTop);
    EXPECT_EQ(40u, header.sizeAndFreed);
    EXPECT_EQ(0u, header.unused);
    EXPECT_EQ(nullptr, ReadStackHeader(a).previousTop);
    EXPECT_EQ(20u, m_Stack.GetPtrSize(b));

    EXPECT_EQ(31u, m_Stack.GetUsedBytes());
    EXPECT_EQ(48u, m_Stack.GetBookkeepingBytes());
    EXPECT_EQ(3u, m_Stack.GetAllocationCount());
    EXPECT_EQ(kBlockSize, m_Stack.GetReservedBytes());
    m_Stack.Deallocate(c);
    m_Stack.Deallocate(b);
    m_Stack.Deallocate(a);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(0u, m_Stack.GetUsedBytes());
    EXPECT_EQ(0u, m_Stack.GetBookkeepingBytes());
    EXPECT_EQ(31u, m_Stack.GetPeakUsedBytes());
    // The space is used again from the start.
    void* again = m_Stack.Allocate(10, 16);
    EXPECT_EQ(a, again);
    m_Stack.Deallocate(again);
}

// Frees out of order only mark a block; it is reclaimed once everything above it is gone.
TEST_F(StackAllocatorTest, OutOfOrderFreesAreReclaimedWhenTheTopGoes)
{
    struct Case
    {
        const char* name;
        int order[3]; // indices into (A, B, C), allocated in that order
    };
    const Case cases[] = {
        {"A C B", {0, 2, 1}}, {"A B C", {0, 1, 2}}, {"B A C", {1, 0, 2}},
        {"C B A", {2, 1, 0}}, {"B C A", {1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        void* blocks[3] = {m_Stack.Allocate(16, 16), m_Stack.Allocate(32, 16), m_Stack.Allocate(48, 16)};
        for (int i = 0; i < 3; ++i)
        {
            m_Stack.Deallocate(blocks[c.order[i]]);
            if (i < 2)
            {
                EXPECT_FALSE(m_Stack.IsEmpty()) << c.name << " after free " << i;
            }
        }
        EXPECT_TRUE(m_Stack.IsEmpty()) << c.name;
        EXPECT_EQ(0u, m_Stack.GetUsedBytes()) << c.name;
        EXPECT_EQ(0u, m_Stack.GetAllocationCount()) << c.name;
    }
    // A marked block keeps its place: freeing A then allocating again puts the new block above C.
    void* a = m_Stack.Allocate(16, 16);
    void* b = m_Stack.Allocate(16, 16);
    m_Stack.Deallocate(a);
    EXPECT_EQ(1u, ReadStackHeader(a).sizeAndFreed & 1);
    void* c = m_Stack.Allocate(16, 16);
    EXPECT_GT(c, b);
    m_Stack.Deallocate(b);
    m_Stack.Deallocate(c);
    EXPECT_TRUE(m_Stack.IsEmpty());
}

// What does not fit goes to the fallback label; the stack answers for it (ownership, size) through
// the fallback, and frees it there without touching its own statistics.
TEST_F(StackAllocatorTest, RequestsThatDoNotFitGoToTheFallback)
{
    uint32_t overflowCount = OverflowAllocator()->GetAllocationCount();
    void* a = m_Stack.Allocate(200, 16);
    void* big = m_Stack.Allocate(100, 16); // 256 - 216 left: does not fit
    void* huge = m_Stack.Allocate(4096, 16);
    ASSERT_NE(nullptr, big);
    ASSERT_NE(nullptr, huge);
    EXPECT_FALSE(m_Stack.IsInBlock(big));
    EXPECT_TRUE(OverflowAllocator()->Contains(big));
    EXPECT_TRUE(OverflowAllocator()->Contains(huge));
    EXPECT_EQ(overflowCount + 2, OverflowAllocator()->GetAllocationCount());
    EXPECT_TRUE(m_Stack.Contains(big));
    EXPECT_EQ(4096u, m_Stack.GetPtrSize(huge));
    EXPECT_EQ(200u, m_Stack.GetUsedBytes());
    EXPECT_EQ(1u, m_Stack.GetAllocationCount());

    EXPECT_TRUE(m_Stack.TryDeallocate(big));
    m_Stack.Deallocate(huge);
    EXPECT_EQ(overflowCount, OverflowAllocator()->GetAllocationCount());
    EXPECT_EQ(1u, m_Stack.GetAllocationCount());
    m_Stack.Deallocate(a);
    EXPECT_TRUE(m_Stack.IsEmpty());
}

// A pointer that neither the stack nor its fallback handed out is left alone.
TEST_F(StackAllocatorTest, ForeignPointersAreNotFreed)
{
    void* own = m_Stack.Allocate(16, 16);
    void* foreign = MallocWithLabel(64, 16, kMemNewDelete);
    EXPECT_FALSE(m_Stack.Contains(foreign));
    EXPECT_FALSE(m_Stack.TryDeallocate(foreign));
    EXPECT_EQ(nullptr, m_Stack.Reallocate(foreign, 128, 16));
    EXPECT_EQ(1u, m_Stack.GetAllocationCount());
    FreeWithLabel(foreign, kMemNewDelete);
    EXPECT_TRUE(m_Stack.TryDeallocate(nullptr));
    EXPECT_FALSE(m_Stack.Contains(nullptr));
    m_Stack.Deallocate(own);
    // An empty stack does not claim stale pointers of its block.
    EXPECT_FALSE(m_Stack.Contains(own));
}

// Reallocation changes a block in place when it is the top (or shrinks), keeps its alignment and the
// block has strictly more room than asked; otherwise it copies.
TEST(StackAllocatorReallocate, InPlaceOrCopy)
{
    struct Case
    {
        const char* name;
        size_t first;
        size_t second; // 0: the reallocated block is the only one
        bool reallocateFirst;
        size_t newSize;
        size_t alignment;
        bool inPlace;
        bool inBlock; // where the result lives
    };
    // Block of 256: the first block starts at +16; a 100-byte top leaves 256 - 128 behind its end.
    const Case cases[] = {
        {"top grows with room", 100, 0, true, 227, 16, true, true},
        {"top grows to exactly its room", 100, 0, true, 228, 16, false, false},
        {"top shrinks", 100, 0, true, 10, 16, true, true},
        {"older shrinks", 64, 32, true, 8, 16, true, true},
        {"older grows", 40, 32, true, 60, 16, false, true},
        {"older grows past the block", 40, 32, true, 300, 16, false, false},
        {"top needs a larger alignment", 100, 0, true, 50, 4096, false, false},
        {"second (top) grows", 40, 32, false, 100, 16, true, true},
    };
    for (const Case& c : cases)
    {
        StackAllocator stack(256, kMemTempOverflow, "TEST_STACK");
        char* first = static_cast<char*>(stack.Allocate(c.first, 16));
        char* second = c.second != 0 ? static_cast<char*>(stack.Allocate(c.second, 16)) : nullptr;
        char* target = c.reallocateFirst ? first : second;
        size_t oldSize = c.reallocateFirst ? c.first : c.second;
        FillBytes(target, oldSize, 7);
        size_t usedBefore = stack.GetUsedBytes();
        char* result = static_cast<char*>(stack.Reallocate(target, c.newSize, c.alignment));
        ASSERT_NE(nullptr, result) << c.name;
        bool inPlace = c.inPlace;
        bool inBlock = c.inBlock;
        if (reinterpret_cast<uintptr_t>(target) % c.alignment == 0 && c.newSize <= oldSize)
            inPlace = inBlock = true; // the heap happened to give the block that alignment already
        EXPECT_EQ(inPlace, result == target) << c.name;
        EXPECT_EQ(inBlock, stack.IsInBlock(result)) << c.name;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(result) % c.alignment) << c.name;
        EXPECT_TRUE(HasBytes(result, oldSize < c.newSize ? oldSize : c.newSize, 7)) << c.name;
        EXPECT_EQ(c.newSize, stack.GetPtrSize(result)) << c.name;
        if (inPlace)
        {
            EXPECT_EQ(usedBefore - oldSize + c.newSize, stack.GetUsedBytes()) << c.name;
        }
        else if (!inBlock)
        {
            EXPECT_EQ(usedBefore - oldSize, stack.GetUsedBytes()) << c.name;
        }
        stack.Deallocate(result);
        stack.Deallocate(c.reallocateFirst ? second : first);
        EXPECT_TRUE(stack.IsEmpty()) << c.name;
        EXPECT_EQ(0u, stack.GetUsedBytes()) << c.name;
    }
    StackAllocator stack(256, kMemTempOverflow, "TEST_STACK");
    void* fresh = stack.Reallocate(nullptr, 32, 16);
    EXPECT_TRUE(stack.IsInBlock(fresh));
    stack.Deallocate(fresh);
}

// A new block size is taken at once when the stack is empty, else at the first frame maintenance that
// finds it empty.
TEST_F(StackAllocatorTest, BlockResizeWaitsForAnEmptyStack)
{
    m_Stack.SetBlockSize(1024);
    EXPECT_EQ(1024u, m_Stack.GetBlockSize());
    EXPECT_EQ(1024u, m_Stack.GetReservedBytes());

    void* held = m_Stack.Allocate(600, 16);
    EXPECT_TRUE(m_Stack.IsInBlock(held));
    m_Stack.SetBlockSize(4096);
    EXPECT_EQ(1024u, m_Stack.GetBlockSize());
    EXPECT_EQ(4096u, m_Stack.GetRequestedBlockSize());
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(1024u, m_Stack.GetBlockSize());
    EXPECT_TRUE(m_Stack.IsInBlock(held));
    m_Stack.Deallocate(held);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(4096u, m_Stack.GetBlockSize());
    EXPECT_EQ(4096u, m_Stack.GetReservedBytes());
    void* large = m_Stack.Allocate(3000, 16);
    EXPECT_TRUE(m_Stack.IsInBlock(large));
    m_Stack.Deallocate(large);
}
