#include "Runtime/Allocator/BaseAllocator.h"

namespace
{
std::atomic<int32_t> gBaseAllocatorCounter{0};

template <class T>
void AddRelaxedUnshared(std::atomic<T>& value, T delta)
{
    value.store(value.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(gBaseAllocatorCounter.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

size_t BaseAllocator::GetUsedBytes() const
{
    return m_UsedBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetReservedBytes() const
{
    return m_ReservedBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetPeakUsedBytes() const
{
    return m_PeakUsedBytes.load(std::memory_order_relaxed);
}

size_t BaseAllocator::GetBookkeepingBytes() const
{
    return m_BookkeepingBytes.load(std::memory_order_relaxed);
}

uint32_t BaseAllocator::GetAllocationCount() const
{
    return m_AllocationCount.load(std::memory_order_relaxed);
}

void BaseAllocator::RecordAllocationLocked(size_t size, size_t reserved, size_t bookkeeping)
{
    AddRelaxedUnshared(m_AllocationCount, 1u);
    size_t used = m_UsedBytes.load(std::memory_order_relaxed) + size;
    m_UsedBytes.store(used, std::memory_order_relaxed);
    AddRelaxedUnshared(m_ReservedBytes, reserved);
    AddRelaxedUnshared(m_BookkeepingBytes, bookkeeping);
    if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(used, std::memory_order_relaxed);
}

void BaseAllocator::RecordDeallocationLocked(size_t size, size_t reserved, size_t bookkeeping)
{
    AddRelaxedUnshared(m_AllocationCount, static_cast<uint32_t>(-1));
    AddRelaxedUnshared(m_UsedBytes, static_cast<size_t>(0) - size);
    AddRelaxedUnshared(m_ReservedBytes, static_cast<size_t>(0) - reserved);
    AddRelaxedUnshared(m_BookkeepingBytes, static_cast<size_t>(0) - bookkeeping);
}

void BaseAllocator::AdjustReservedBytes(ptrdiff_t delta)
{
    m_ReservedBytes.fetch_add(static_cast<size_t>(delta), std::memory_order_relaxed);
}
