#include "Runtime/Allocator/TLSAllocator.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

namespace TLSAllocatorDetail
{
std::atomic<int> gInstanceCount{0};
}

template <class ThreadAllocator> Mutex& TLSAllocator<ThreadAllocator>::GetTableMutex()
{
    // Process-wide and never destroyed: allocators may be cleaned up during exit.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

template <class ThreadAllocator>
TLSAllocator<ThreadAllocator>::TLSAllocator(const char* name) : BaseAllocator(name), m_ThreadAllocators()
{
    if (TLSAllocatorDetail::gInstanceCount.fetch_add(1, std::memory_order_acq_rel) != 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template <class ThreadAllocator> TLSAllocator<ThreadAllocator>::~TLSAllocator()
{
    {
        Mutex::AutoLock lock(GetTableMutex());
        for (ThreadAllocator*& allocator : m_ThreadAllocators)
        {
            if (allocator == nullptr)
                continue;
            // The owning thread no longer reaches it through its key either.
            if (s_CurrentThreadAllocator == allocator)
                s_CurrentThreadAllocator = nullptr;
            DestroyThreadAllocator(allocator);
            allocator = nullptr;
        }
    }
    TLSAllocatorDetail::gInstanceCount.fetch_sub(1, std::memory_order_acq_rel);
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::DestroyThreadAllocator(ThreadAllocator* allocator)
{
    allocator->~ThreadAllocator();
    FreeWithLabel(allocator, kMemManager);
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::ReplaceTableEntry(ThreadAllocator* from, ThreadAllocator* to)
{
    Mutex::AutoLock lock(GetTableMutex());
    for (ThreadAllocator*& entry : m_ThreadAllocators)
    {
        if (entry == from)
        {
            entry = to;
            return;
        }
    }
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::AttachThreadAllocator(BaseAllocator* threadAllocator)
{
    ThreadAllocator* allocator = static_cast<ThreadAllocator*>(threadAllocator);
    s_CurrentThreadAllocator = allocator;
    ReplaceTableEntry(nullptr, allocator);
}

template <class ThreadAllocator>
void TLSAllocator<ThreadAllocator>::DetachThreadAllocator()
{
    ThreadAllocator* allocator = s_CurrentThreadAllocator;
    if (allocator == nullptr)
        return;
    s_CurrentThreadAllocator = nullptr;
    ReplaceTableEntry(allocator, nullptr);
    DestroyThreadAllocator(allocator);
}

template <class ThreadAllocator>
template <class Value>
Value TLSAllocator<ThreadAllocator>::Sum(Value (BaseAllocator::*statistic)() const) const
{
    Value total = 0;
    Mutex::AutoLock lock(GetTableMutex());
    for (ThreadAllocator* allocator : m_ThreadAllocators)
        if (allocator != nullptr)
            total += (allocator->*statistic)();
    return total;
}

template <class ThreadAllocator>
bool TLSAllocator<ThreadAllocator>::IsInAnotherThreadsBlock(const void* ptr) const
{
    ThreadAllocator* own = s_CurrentThreadAllocator;
    Mutex::AutoLock lock(GetTableMutex());
    for (ThreadAllocator* allocator : m_ThreadAllocators)
        if (allocator != nullptr && allocator != own && allocator->IsInBlock(ptr))
            return true;
    return false;
}

template <class ThreadAllocator> int TLSAllocator<ThreadAllocator>::GetThreadAllocatorCount() const
{
    int count = 0;
    Mutex::AutoLock lock(GetTableMutex());
    for (ThreadAllocator* allocator : m_ThreadAllocators)
        count += allocator != nullptr ? 1 : 0;
    return count;
}

template <class ThreadAllocator> int TLSAllocator<ThreadAllocator>::GetInstanceCount()
{
    return TLSAllocatorDetail::gInstanceCount.load(std::memory_order_acquire);
}

template class TLSAllocator<StackAllocator>;
// The class's explicit instantiation does not instantiate its member templates: the statistics that the
// header's inline overrides sum are instantiated here one by one.
template size_t TLSAllocator<StackAllocator>::Sum<size_t>(size_t (BaseAllocator::*)() const) const;
template uint32_t TLSAllocator<StackAllocator>::Sum<uint32_t>(uint32_t (BaseAllocator::*)() const) const;
