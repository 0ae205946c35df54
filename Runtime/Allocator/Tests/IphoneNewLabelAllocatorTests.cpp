#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"

TEST(IphoneNewLabelAllocator, OwnsOnlyItsOwnBlocks)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    void* ours = allocator.Allocate(40, 16);
    ASSERT_NE(nullptr, ours);
    EXPECT_TRUE(allocator.Contains(ours));
    EXPECT_EQ(40u, allocator.GetPtrSize(ours));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(ours) + 16));
    EXPECT_FALSE(allocator.Contains(nullptr));

    // Plain system-heap blocks and blocks of the default allocator are not ours.
    void* system = malloc(40);
    memset(system, 0, 40);
    EXPECT_FALSE(allocator.Contains(system));
    free(system);
    void* labelled = MallocWithLabel(40, 16, kMemDefault);
    EXPECT_FALSE(allocator.Contains(labelled));
    FreeWithLabel(labelled, kMemDefault);

    // Another instance recognises the block (both draw on the same heap).
    IphoneNewLabelAllocator other("IOS new_delete");
    EXPECT_TRUE(other.TryDeallocate(ours));
    EXPECT_EQ(0u, allocator.GetAllocationCount()); // statistics stay 0
}

TEST(IphoneNewLabelAllocator, AlignedBlocksAndReallocation)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    for (size_t alignment : {16u, 32u, 64u, 4096u})
    {
        char* ptr = static_cast<char*>(allocator.Allocate(100, alignment));
        ASSERT_NE(nullptr, ptr);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % alignment);
        EXPECT_TRUE(allocator.Contains(ptr));
        for (int i = 0; i < 100; ++i)
            ptr[i] = static_cast<char>(i);
        char* grown = static_cast<char*>(allocator.Reallocate(ptr, 20000, alignment));
        ASSERT_NE(nullptr, grown);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(grown) % alignment);
        EXPECT_EQ(20000u, allocator.GetPtrSize(grown));
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(static_cast<char>(i), grown[i]);
        char* small = static_cast<char*>(allocator.Reallocate(grown, 10, 16));
        EXPECT_EQ(0, memcmp(small, "\0\1\2\3\4\5\6\7\10\11", 10));
        EXPECT_EQ(nullptr, allocator.Reallocate(small, 0, 16));
    }
}

// Freed blocks may be kept for the thread's next request; a kept block is never reported as owned,
// comes back with its full size, and blocks of one thread may be freed on another (which keeps or
// releases them when it ends).
TEST(IphoneNewLabelAllocator, FreedBlocksAreNotOwnedAndServeAgain)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    for (size_t size : {1u, 16u, 100u, 1024u, 4096u, 5000u})
    {
        char* first = static_cast<char*>(allocator.Allocate(size, 16));
        ASSERT_NE(nullptr, first);
        memset(first, 0x5A, size);
        allocator.Deallocate(first);
        EXPECT_FALSE(allocator.Contains(first)) << size;
        char* second = static_cast<char*>(allocator.Allocate(size, 16));
        ASSERT_NE(nullptr, second);
        EXPECT_TRUE(allocator.Contains(second));
        EXPECT_EQ(size, allocator.GetPtrSize(second));
        memset(second, 0xA5, size); // the whole block is usable
        char* grown = static_cast<char*>(allocator.Reallocate(second, size + 3000, 16));
        ASSERT_NE(nullptr, grown);
        EXPECT_EQ(static_cast<char>(0xA5), grown[size - 1]);
        allocator.Deallocate(grown);
    }
    std::vector<void*> blocks;
    std::thread producer([&] {
        for (size_t size = 8; size < 6000; size += 500)
            blocks.push_back(allocator.Allocate(size, 16));
    });
    producer.join();
    std::thread consumer([&] {
        for (void* ptr : blocks)
            EXPECT_TRUE(allocator.TryDeallocate(ptr));
    });
    consumer.join();
    for (void* ptr : blocks)
        EXPECT_FALSE(allocator.Contains(ptr));
}

TEST(GlobalNewDelete, EveryFormGoesThroughTheNewDeleteLabel)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* newDelete = manager.GetAllocator(kMemNewDelete);
    ASSERT_STREQ("IOS new_delete", newDelete->GetName());

    int* single = new int(3);
    EXPECT_EQ(newDelete, manager.GetAllocatorContaining(single));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(single) % 16);
    delete single;

    char* array = new char[10];
    EXPECT_EQ(newDelete, manager.GetAllocatorContaining(array));
    delete[] array;

    void* zero = ::operator new(0);
    EXPECT_EQ(4u, newDelete->GetPtrSize(zero));
    ::operator delete(zero, size_t(0));
    void* zeroArray = ::operator new[](0);
    EXPECT_EQ(4u, newDelete->GetPtrSize(zeroArray));
    ::operator delete[](zeroArray);

    void* nothrow = ::operator new(0, std::nothrow);
    ASSERT_NE(nullptr, nothrow);
    EXPECT_EQ(1u, newDelete->GetPtrSize(nothrow)); // no size-0 rule for the nothrow form
    ::operator delete(nothrow, std::nothrow);

    struct alignas(128) Wide
    {
        char bytes[200];
    };
    Wide* wide = new Wide;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 128);
    EXPECT_EQ(newDelete, manager.GetAllocatorContaining(wide));
    delete wide;
    Wide* wides = new Wide[3];
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wides) % 128);
    delete[] wides;
    void* alignedNothrow = ::operator new(24, std::align_val_t(64), std::nothrow);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(alignedNothrow) % 64);
    ::operator delete(alignedNothrow, std::align_val_t(64), std::nothrow);
}

TEST(GlobalNewDelete, BlocksOfOtherLabelsCanBeDeleted)
{
    // operator delete finds the real owner of a labelled block (DeleteWithLabel's counterpart).
    MemoryManager& manager = GetMemoryManager();
    void* labelled = MallocWithLabel(32, 16, kMemBaseObject);
    BaseAllocator* owner = manager.GetAllocatorContaining(labelled);
    ASSERT_NE(nullptr, owner);
    uint32_t ownerCount = owner->GetAllocationCount();
    ::operator delete(labelled);
    EXPECT_EQ(ownerCount - 1, owner->GetAllocationCount());
    // And a block of operator new freed under another label goes back to operator new's allocator.
    int* object = new int(1);
    EXPECT_EQ(static_cast<BaseAllocator*>(manager.GetOperatorNewAllocator()), manager.GetAllocatorContaining(object));
    FreeWithLabel(object, kMemDefault);
}

TEST(GlobalNewDelete, NothrowFormReturnsNullOnOverflow)
{
    SetLogCallback(nullptr);
    volatile size_t huge = SIZE_MAX - 10;
    void* ptr = ::operator new(huge, std::nothrow);
    EXPECT_EQ(nullptr, ptr);
}

TEST(StlAllocator, VectorUsesItsLabel)
{
    std::vector<uint64_t, stl_allocator<uint64_t, kMemBaseObjectId>> values;
    for (uint64_t i = 0; i < 1000; ++i)
        values.push_back(i * i);
    EXPECT_STREQ("ALLOC_GAMEOBJECT", GetMemoryManager().GetAllocatorContaining(values.data())->GetName());
    EXPECT_EQ(999u * 999u, values.back());
    std::vector<char, stl_allocator<char, kMemSTLId, 64>> aligned(10);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned.data()) % 64);
    EXPECT_STREQ("ALLOC_DEFAULT", GetMemoryManager().GetAllocatorContaining(aligned.data())->GetName());
    EXPECT_TRUE((stl_allocator<int, kMemSTLId>() == stl_allocator<char, kMemSTLId>()));
}
