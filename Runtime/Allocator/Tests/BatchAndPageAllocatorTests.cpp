#include <gtest/gtest.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PerThreadPageAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"

namespace
{
struct BatchTestNode
{
    int value;
    uint16_t* children;
    float* weights;
};
}

TEST(BatchAllocator, LaysOutArraysAndParentRelativePointers)
{
    BatchTestNode* nodes = nullptr;
    char* bytes = nullptr;
    double* values = nullptr;
    BatchAllocator batch;
    EXPECT_EQ(4u, batch.GetAlignment());
    EXPECT_EQ(0, batch.AllocateField(&bytes, -1, 5, 1, 1));
    EXPECT_EQ(1, batch.AllocateField(&nodes, -1, 3, sizeof(BatchTestNode), alignof(BatchTestNode)));
    // The children array of node 0 and the weights of node 2 live in the same block.
    EXPECT_EQ(2, batch.AllocateField(reinterpret_cast<void*>(offsetof(BatchTestNode, children)), 1, 7, sizeof(uint16_t), 2));
    EXPECT_EQ(3, batch.AllocateField(reinterpret_cast<void*>(2 * sizeof(BatchTestNode) + offsetof(BatchTestNode, weights)), 1,
                                     4, sizeof(float), 4));
    batch.AlignToCacheLine();
    EXPECT_EQ(4, batch.AllocateField(&values, -1, 2, sizeof(double), 32));

    // Offsets: 0 (5 bytes), 8 (3 nodes of 24), 80 (7 shorts), 96 (4 floats), cache line, 128 (2 doubles).
    EXPECT_EQ(0u, batch.GetOffset(0));
    EXPECT_EQ(8u, batch.GetOffset(1));
    EXPECT_EQ(80u, batch.GetOffset(2));
    EXPECT_EQ(96u, batch.GetOffset(3));
    EXPECT_EQ(128u, batch.GetOffset(4));
    EXPECT_EQ(144u, batch.GetTotalSize());
    EXPECT_EQ(64u, batch.GetAlignment());

    char* block = static_cast<char*>(batch.Commit(kMemDefault));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    EXPECT_EQ(block, bytes);
    EXPECT_EQ(reinterpret_cast<BatchTestNode*>(block + 8), nodes);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(block + 80), nodes[0].children);
    EXPECT_EQ(reinterpret_cast<float*>(block + 96), nodes[2].weights);
    EXPECT_EQ(reinterpret_cast<double*>(block + 128), values);
    EXPECT_EQ(144u, GetMemoryManager().GetAllocatorContaining(block)->GetPtrSize(block));
    FreeWithLabel(block, kMemDefault);
}

TEST(BatchAllocator, CopiesPreviousContentsWhenAsked)
{
    int old[3] = {7, 8, 9};
    int* moved = old;
    BatchAllocator batch;
    batch.AllocateField(&moved, -1, 3, sizeof(int), 4, sizeof(old));
    void* block = batch.Commit(kMemDefault);
    EXPECT_NE(old, moved);
    EXPECT_EQ(0, memcmp(old, moved, sizeof(old)));
    FreeWithLabel(block, kMemDefault);
}

TEST(BatchAllocator, OverflowingSizesFailTheCommit)
{
    AllocatorTestSupport::ScopedLogCapture capture;
    void* a = nullptr;
    void* b = reinterpret_cast<void*>(0x1);
    BatchAllocator batch;
    EXPECT_EQ(0, batch.AllocateField(&a, -1, 10, 8, 8));
    EXPECT_EQ(-1, batch.AllocateField(&b, -1, SIZE_MAX / 4, 8, 8));
    EXPECT_EQ(-1, batch.AllocateField(&b, 5, 1, 8, 8)); // unknown parent
    EXPECT_EQ(nullptr, batch.Commit(kMemDefault));
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(reinterpret_cast<void*>(0x1), b);
    EXPECT_EQ(1, capture.Count("Overflow in memory allocator."));
}

TEST(PageAllocator, PagesAreLabelledAndFreedTogether)
{
    PageAllocator pages(kMemBaseObject, "RenderNodeQueue");
    BaseAllocator* owner = GetMemoryManager().GetAllocator(kMemBaseObject);
    uint32_t before = owner->GetAllocationCount();
    void* first = pages.AllocatePage(PageAllocator::kDefaultPageSize);
    void* second = pages.AllocatePage(1000);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 64);
    EXPECT_EQ(owner, GetMemoryManager().GetAllocatorContaining(second));
    EXPECT_EQ(2u, pages.GetPageCount());
    EXPECT_EQ(before + 2, owner->GetAllocationCount());
    pages.FreeAllPages();
    EXPECT_EQ(0u, pages.GetPageCount());
    EXPECT_EQ(before, owner->GetAllocationCount());
}

TEST(PageAllocator, PerThreadCursorFillsPages)
{
    PageAllocator pages(kMemDefault, "TestPages");
    PerThreadPageAllocator cursor(pages);
    EXPECT_EQ(PageAllocator::kDefaultPageSize, cursor.GetCapacity());
    EXPECT_EQ(0u, cursor.GetUsedBytes());
    EXPECT_EQ(1u, pages.GetPageCount());
    char* a = static_cast<char*>(cursor.Allocate(100, 16));
    char* b = static_cast<char*>(cursor.Allocate(8, 16));
    EXPECT_EQ(a, cursor.GetCurrentPage());
    EXPECT_EQ(a + 112, b);
    void* big = cursor.Allocate(PageAllocator::kDefaultPageSize * 2, 16);
    EXPECT_EQ(big, cursor.GetCurrentPage());
    EXPECT_EQ(2u, pages.GetPageCount());
    cursor.AcquireNewPage(4096);
    EXPECT_EQ(4096u, cursor.GetCapacity());
    EXPECT_EQ(3u, pages.GetPageCount());
}

TEST(PageAllocatorDeathTest, PageBeyondTheLimitIsFatal)
{
    EXPECT_DEATH(
        {
            AllocatorTestSupport::EchoLogsToStderr();
            static PageAllocator pages(kMemDefault, "RenderNodeQueue");
            for (uint32_t i = 0; i <= PageAllocator::kMaxPages; ++i)
                pages.AllocatePage(16);
        },
        "\\[log mode 17\\] RenderNodeQueue Page Allocator out of memory\\. Maximum allowed memory: 256\\.0 MB");
}

TEST(AllocateZeroedBlocks, ZeroFilledAndOverflowChecked)
{
    unsigned char* block = static_cast<unsigned char*>(AllocateZeroedBlocks(17, 8));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 136; ++i)
        EXPECT_EQ(0, block[i]);
    FreeZeroedBlocks(block);
    EXPECT_DEATH(
        {
            AllocatorTestSupport::EchoLogsToStderr();
            AllocateZeroedBlocks(SIZE_MAX / 2, 4);
        },
        "\\[log mode 17\\] Overflow in memory allocator\\.");
}
