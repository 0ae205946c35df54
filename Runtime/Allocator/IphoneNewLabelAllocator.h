#pragma once
// The allocator of operator new/delete (label "NewDelete") and the memory manager's start-up
// allocator: system-heap blocks with a 16-byte record in front of the user pointer,
//   [size << 8 | log2(offset of the user pointer in the block)][ownership tag]
// The tag is derived from the user pointer and the first word and is cleared when the block is
// freed, so Contains proves ownership from our own record and never hands a foreign pointer to the
// system heap's size query. Blocks of every instance carry the same kind of tag, so one instance
// recognises (and may free) the blocks of another. Its statistics stay 0.
#include "Runtime/Allocator/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    static constexpr size_t kRecordSize = 16;

    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
};
