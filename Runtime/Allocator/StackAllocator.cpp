#include "Runtime/Allocator/StackAllocator.h"
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace StackAllocatorDetail
{
// Alignment of requests handed to the fallback label: a multiple of 16.
inline size_t FallbackAlignment(size_t alignment)
{
    return ((alignment == 0 ? 0 : alignment - 1) | 15) + 1;
}
} // namespace StackAllocatorDetail

StackAllocator::StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize))),
      m_BlockSize(m_Block.load(std::memory_order_relaxed) != nullptr ? blockSize : 0),
      m_RequestedBlockSize(blockSize), m_FallbackLabel(fallbackLabel), m_Top(nullptr),
      m_Free(m_Block.load(std::memory_order_relaxed))
{
    m_ReservedBytes.store(GetBlockSize(), std::memory_order_relaxed);
    VELMO_POISON_MEMORY(m_Block.load(std::memory_order_relaxed), GetBlockSize());
}

StackAllocator::~StackAllocator()
{
    VELMO_UNPOISON_MEMORY(m_Block.load(std::memory_order_relaxed), GetBlockSize());
    LowLevelAllocator::Free(m_Block.load(std::memory_order_relaxed));
}

BaseAllocator* StackAllocator::GetFallbackAllocator() const
{
    return GetMemoryManager().GetAllocator(m_FallbackLabel);
}

void* StackAllocator::AllocateFromFallback(size_t size, size_t alignment)
{
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback != nullptr ? fallback->Allocate(size, StackAllocatorDetail::FallbackAlignment(alignment))
                               : nullptr;
}

void StackAllocator::Deallocate(void* ptr)
{
    if (!TryDeallocate(ptr))
        GetMemoryManager().DeallocateAnywhere(ptr, kMemTempAlloc);
}

bool StackAllocator::TryDeallocateSlow(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (m_Top != nullptr && IsInBlock(ptr))
    {
        // Freed out of order: the space stays taken until everything above it is gone.
        uint32_t sizeAndFreed = SizeAndFreedOf(ptr);
        if ((sizeAndFreed & 1) == 0)
        {
            RecordStackDeallocation(sizeAndFreed >> 1);
            SetSizeAndFreed(ptr, sizeAndFreed | 1);
            VELMO_POISON_MEMORY(ptr, sizeAndFreed >> 1);
        }
        return true;
    }
    if (IsInBlock(ptr))
        return true; // a stale pointer of an empty stack: nothing is live there
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback != nullptr && fallback->TryDeallocate(ptr);
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (ptr == m_Top || (m_Top != nullptr && IsInBlock(ptr)))
        return true;
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback != nullptr && fallback->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (IsInBlock(ptr))
        return SizeOf(ptr);
    // Requests that did not fit were served by the fallback allocator, which knows their size.
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback != nullptr ? fallback->GetPtrSize(ptr) : 0;
}

void StackAllocator::RecordStackResize(size_t oldSize, size_t newSize)
{
    size_t used = m_UsedBytes.load(std::memory_order_relaxed) - oldSize + newSize;
    m_UsedBytes.store(used, std::memory_order_relaxed);
    if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(used, std::memory_order_relaxed);
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!IsInBlock(ptr))
    {
        // Only a block the fallback allocator handed out may be reallocated by it; anything else is
        // refused (null), and the memory manager moves it through its real owner.
        BaseAllocator* fallback = GetFallbackAllocator();
        if (fallback == nullptr || !fallback->Contains(ptr))
            return nullptr;
        return fallback->Reallocate(ptr, size, StackAllocatorDetail::FallbackAlignment(alignment));
    }

    uint32_t sizeAndFreed = SizeAndFreedOf(ptr);
    size_t oldSize = sizeAndFreed >> 1;
    uintptr_t end = reinterpret_cast<uintptr_t>(GetBlockStart()) + GetBlockSize();
    size_t room = oldSize;
    if (m_Top != nullptr)
    {
        uintptr_t topEnd = AlignUpSize(reinterpret_cast<uintptr_t>(m_Top) + SizeOf(m_Top), alignment);
        if (topEnd < end)
            room += end - topEnd;
    }
    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    if ((oldSize >= size || ptr == m_Top) && aligned && room > size && size <= kMaxStackAllocationSize)
    {
        SetSizeAndFreed(ptr, static_cast<uint32_t>(size << 1) | (sizeAndFreed & 1));
        if (ptr == m_Top)
            m_Free = static_cast<char*>(ptr) + size;
        VELMO_POISON_MEMORY(ptr, oldSize);
        VELMO_UNPOISON_MEMORY(ptr, size);
        RecordStackResize(oldSize, size);
        return ptr;
    }

    return ReallocateByMoving(*this, ptr, oldSize, size, alignment);
}

void StackAllocator::ResizeBlock()
{
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(m_RequestedBlockSize));
    if (block == nullptr && m_RequestedBlockSize != 0)
        return; // keeps the old block; the next maintenance tries again
    VELMO_UNPOISON_MEMORY(m_Block.load(std::memory_order_relaxed), GetBlockSize());
    LowLevelAllocator::Free(m_Block.load(std::memory_order_relaxed));
    VELMO_POISON_MEMORY(block, m_RequestedBlockSize);
    m_Block.store(block, std::memory_order_relaxed);
    m_Free = block;
    m_BlockSize.store(m_RequestedBlockSize, std::memory_order_relaxed);
    m_ReservedBytes.store(m_RequestedBlockSize, std::memory_order_relaxed);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (m_RequestedBlockSize != GetBlockSize() && m_Top == nullptr)
        ResizeBlock();
}

void StackAllocator::SetBlockSize(size_t size)
{
    m_RequestedBlockSize = size;
    if (m_Top == nullptr && size != GetBlockSize())
        ResizeBlock();
}
