#pragma once
// Cuts a stream of items, added call by call, into ranges that fill blocks of a bounded number of items:
// a block takes ranges until it holds blockCapacity items, then the next block begins. Every range
// remembers the call that added it. Consumers take the ranges of later blocks while earlier blocks are
// being worked on.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"

class JobWorkBlocks
{
public:
    struct Range
    {
        size_t start; // offset of the range's first item within the items of its call
        size_t count;
    };
    struct Block
    {
        size_t firstRange;
        size_t rangeCount;
    };
    struct AddResult
    {
        size_t firstRange;
        size_t rangeCount;
    };

    // A capacity of 0 counts as 1.
    explicit JobWorkBlocks(size_t blockCapacity, MemLabelId label = kMemDynamicArray);

    // Splits itemCount items of the next call into ranges; the call counter grows by one.
    AddResult Add(size_t itemCount);
    // The end of the ranges: first + count of the last block that has ranges; 0 when none.
    size_t GetRangesEnd() const;
    // Takes the last range of the last block above `block` that still has ranges; -1 when none.
    ptrdiff_t TakeRangeAbove(size_t block);

    const dynamic_array<Range>& GetRanges() const { return m_Ranges; }
    // The call that added each range (parallel to GetRanges).
    const dynamic_array<uint32_t>& GetCallIndices() const { return m_CallIndices; }
    const dynamic_array<Block>& GetBlocks() const { return m_Blocks; }
    size_t GetCurrentBlock() const { return m_CurrentBlock; }
    size_t GetCurrentFill() const { return m_Fill; }
    uint32_t GetCallCounter() const { return m_CallCounter; }

private:
    size_t m_CurrentBlock;
    size_t m_Fill;
    uint32_t m_CallCounter;
    dynamic_array<Block> m_Blocks;
    size_t m_BlockCapacity;
    dynamic_array<Range> m_Ranges;
    dynamic_array<uint32_t> m_CallIndices;
};
