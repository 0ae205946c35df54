#pragma once
// A thread's temporary allocator (label TempAlloc): one fixed block used last-in-first-out. Each
// allocation is preceded by a 16-byte header
//   [previous top (pointer)][(size << 1) | freed flag (32-bit)][4 bytes, kept 0]
// and the header space is raised to the allocation's alignment, so the user pointer keeps it.
// Freeing the top allocation pops it and every allocation below it that was already freed out of
// order; freeing any other allocation only marks it. What does not fit in the block goes to the
// fallback label's allocator (TempJobAlloc on the main thread, TempOverflow elsewhere).
//
// In the address-sanitizer build every byte of the block outside a live allocation (headers, padding,
// free space, allocations freed out of order) is marked unaddressable.
//
// Only the owning thread calls it; statistics are plain stores that other threads may read, and the
// block's place is readable from other threads too (IsInBlock), so that memory freed on the wrong thread
// can be recognised.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator final : public BaseAllocator
{
  public:
    static constexpr size_t kHeaderSize = 16;
    // Sizes live in 31 bits of the header; larger requests go to the fallback label.
    static constexpr size_t kMaxStackAllocationSize = 0x7FFFFFFF;

    StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name);
    ~StackAllocator() override;

    // Alignments are powers of two.
    void* Allocate(size_t size, size_t alignment) override
    {
        if (void* ptr = AllocateInBlock(size, alignment); __builtin_expect(ptr != nullptr, 1))
            return ptr;
        return AllocateFromFallback(size, alignment);
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // Frees blocks of the stack (true) and hands every other pointer to the fallback allocator's
    // TryDeallocate: a pointer that neither owns is left untouched (false).
    bool TryDeallocate(void* ptr) override
    {
        if (__builtin_expect(TryDeallocateTop(ptr), 1))
            return true;
        return TryDeallocateSlow(ptr);
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;
    // One header per live allocation.
    size_t GetBookkeepingBytes() const override
    {
        return m_AllocationCount.load(std::memory_order_relaxed) * kHeaderSize;
    }

    // The block takes this size at once when the stack is empty, else at the next frame maintenance
    // that finds it empty.
    void SetBlockSize(size_t size);
    size_t GetBlockSize() const { return m_BlockSize.load(std::memory_order_relaxed); }
    size_t GetRequestedBlockSize() const { return m_RequestedBlockSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }
    bool IsEmpty() const { return m_Top == nullptr; }
    const void* GetBlockStart() const { return m_Block.load(std::memory_order_relaxed); }
    // Whether the pointer lies inside the block (it may or may not be a live allocation). Any thread may
    // ask; from another thread the answer may be stale while the owner resizes its (then empty) block.
    bool IsInBlock(const void* ptr) const
    {
        return reinterpret_cast<uintptr_t>(ptr) - reinterpret_cast<uintptr_t>(GetBlockStart()) < GetBlockSize();
    }

    // The in-block road of Allocate (the memory manager's TempAlloc fast road calls it directly); null
    // when the request does not fit.
    void* AllocateInBlock(size_t size, size_t alignment)
    {
        char* block = m_Block.load(std::memory_order_relaxed);
        char* free = m_Free;
        uintptr_t end = reinterpret_cast<uintptr_t>(block) + m_BlockSize.load(std::memory_order_relaxed);
        uintptr_t position = (reinterpret_cast<uintptr_t>(free) + alignment - 1) & ~(alignment - 1);
        size_t headerSpace = alignment > kHeaderSize ? alignment : kHeaderSize;
        if (__builtin_expect(position >= end || end - position < headerSpace ||
                                 end - position - headerSpace < size || size > kMaxStackAllocationSize,
                             0))
            return nullptr;
        char* user = reinterpret_cast<char*>(position + headerSpace);
        WriteHeader(user, m_Top, static_cast<uint32_t>(size << 1));
        VELMO_UNPOISON_MEMORY(user, size);
        m_Top = user;
        m_Free = user + size;
        RecordStackAllocation(size);
        return user;
    }
    // Frees the pointer when it is the top allocation (the common case), with every freed allocation
    // below it; false for any other pointer.
    bool TryDeallocateTop(void* ptr)
    {
        if (ptr != m_Top || ptr == nullptr)
            return false;
        PopTop();
        return true;
    }

  private:
    struct Header
    {
        char* previousTop;
        uint32_t sizeAndFreed;
        uint32_t unused;
    };
    static_assert(sizeof(Header) == kHeaderSize);

    static Header* HeaderOf(const void* ptr)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
    }
    // The header's fields; headers lie in bytes marked for the address sanitizer.
    static uint32_t SizeAndFreedOf(const void* ptr)
    {
        return LoadUnchecked<uint32_t>(&HeaderOf(ptr)->sizeAndFreed);
    }
    static void SetSizeAndFreed(void* ptr, uint32_t value) { StoreUnchecked(&HeaderOf(ptr)->sizeAndFreed, value); }
    static char* PreviousTopOf(const void* ptr) { return LoadUnchecked<char*>(&HeaderOf(ptr)->previousTop); }
    static void WriteHeader(void* ptr, char* previousTop, uint32_t sizeAndFreed)
    {
        StoreUnchecked(&HeaderOf(ptr)->previousTop, previousTop);
        StoreUnchecked(&HeaderOf(ptr)->sizeAndFreed, sizeAndFreed);
        StoreUnchecked(&HeaderOf(ptr)->unused, uint32_t(0));
    }
    static size_t SizeOf(const void* ptr) { return SizeAndFreedOf(ptr) >> 1; }

    // Pops the top allocation and every freed allocation below it.
    void PopTop()
    {
        uint32_t sizeAndFreed = SizeAndFreedOf(m_Top);
        RecordStackDeallocation(sizeAndFreed >> 1);
        SetSizeAndFreed(m_Top, sizeAndFreed | 1);
        char* top = PreviousTopOf(m_Top);
        while (top != nullptr && (SizeAndFreedOf(top) & 1) != 0)
            top = PreviousTopOf(top);
        char* free = top != nullptr ? top + SizeOf(top) : m_Block.load(std::memory_order_relaxed);
        VELMO_POISON_MEMORY(free, static_cast<size_t>(m_Free - free));
        m_Top = top;
        m_Free = free;
    }
    // Statistics of the owning thread, readable from any thread: plain stores, no read-modify-write.
    void RecordStackAllocation(size_t size)
    {
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + 1,
                                std::memory_order_relaxed);
        size_t used = m_UsedBytes.load(std::memory_order_relaxed) + size;
        m_UsedBytes.store(used, std::memory_order_relaxed);
        if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
            m_PeakUsedBytes.store(used, std::memory_order_relaxed);
    }
    void RecordStackDeallocation(size_t size)
    {
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) - 1,
                                std::memory_order_relaxed);
        m_UsedBytes.store(m_UsedBytes.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
    }
    void RecordStackResize(size_t oldSize, size_t newSize);

    void* AllocateFromFallback(size_t size, size_t alignment);
    bool TryDeallocateSlow(void* ptr);
    BaseAllocator* GetFallbackAllocator() const;
    // Replaces the (empty) block by one of the requested size; keeps the old one when the system
    // refuses.
    void ResizeBlock();

    // Written only by the owning thread; atomic so that other threads may read them (IsInBlock).
    std::atomic<char*> m_Block;
    std::atomic<size_t> m_BlockSize;
    size_t m_RequestedBlockSize;
    MemLabelId m_FallbackLabel;
    char* m_Top;
    // End of the top allocation (the block's start when the stack is empty): where the next one goes.
    char* m_Free;
};
