#pragma once
// The single allocator of label TempAlloc ("ALLOC_TEMP_THREAD"): it forwards every call to the calling
// thread's own allocator (a StackAllocator), found through a thread-local key without a lock. The
// process-wide table of the threads' allocators (128 entries, changed under one process-wide mutex)
// serves the statistics and the final cleanup. Only one instance may exist: the key is process-wide.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"

class Mutex;

template <class ThreadAllocator> class TLSAllocator final : public BaseAllocator
{
  public:
    static constexpr int kMaxThreadAllocators = 128;

    explicit TLSAllocator(const char* name);
    // Destroys (and frees with label Manager) every thread allocator still in the table.
    ~TLSAllocator() override;

    // The calling thread's allocator; null when it has none.
    static ThreadAllocator* GetCurrentThreadAllocator() { return s_CurrentThreadAllocator; }

    void* Allocate(size_t size, size_t alignment) override
    {
        ThreadAllocator* allocator = s_CurrentThreadAllocator;
        return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        ThreadAllocator* allocator = s_CurrentThreadAllocator;
        return allocator != nullptr ? allocator->Reallocate(ptr, size, alignment) : nullptr;
    }
    void Deallocate(void* ptr) override
    {
        if (ThreadAllocator* allocator = s_CurrentThreadAllocator)
            allocator->TryDeallocate(ptr);
    }
    // False when the thread has no allocator or when neither it nor its fallback owns the pointer.
    bool TryDeallocate(void* ptr) override
    {
        ThreadAllocator* allocator = s_CurrentThreadAllocator;
        return allocator != nullptr && allocator->TryDeallocate(ptr);
    }
    bool Contains(const void* ptr) const override
    {
        ThreadAllocator* allocator = s_CurrentThreadAllocator;
        return allocator != nullptr && allocator->Contains(ptr);
    }
    size_t GetPtrSize(const void* ptr) const override
    {
        ThreadAllocator* allocator = s_CurrentThreadAllocator;
        return allocator != nullptr ? allocator->GetPtrSize(ptr) : 0;
    }
    bool IsUsable() const override { return s_CurrentThreadAllocator != nullptr; }

    // Sums over the table.
    size_t GetUsedBytes() const override { return Sum(&BaseAllocator::GetUsedBytes); }
    size_t GetReservedBytes() const override { return Sum(&BaseAllocator::GetReservedBytes); }
    size_t GetBookkeepingBytes() const override { return Sum(&BaseAllocator::GetBookkeepingBytes); }
    size_t GetPeakUsedBytes() const override { return Sum(&BaseAllocator::GetPeakUsedBytes); }
    uint32_t GetAllocationCount() const override { return Sum(&BaseAllocator::GetAllocationCount); }

    // Makes the allocator the calling thread's, and enters it into the table (a full table leaves
    // it out of the sums only).
    void AttachThreadAllocator(BaseAllocator* threadAllocator) override;
    // Takes the calling thread's allocator away, destroys it and frees it with label Manager.
    void DetachThreadAllocator() override;
    void FrameMaintenance(bool cleanup) override
    {
        if (ThreadAllocator* allocator = s_CurrentThreadAllocator)
            allocator->FrameMaintenance(cleanup);
    }

    // Whether the pointer lies in the block of another thread's allocator: temporary memory that is
    // being freed on a thread that did not allocate it.
    bool IsInAnotherThreadsBlock(const void* ptr) const;

    // Live instances in the process (more than one is an error: they share the key).
    static int GetInstanceCount();
    // Allocators in the table (tests).
    int GetThreadAllocatorCount() const;

  private:
    template <class Value>
    Value Sum(Value (BaseAllocator::*statistic)() const) const;
    static Mutex& GetTableMutex();
    static void DestroyThreadAllocator(ThreadAllocator* allocator);
    // Under the table's mutex, the first entry holding `from` takes `to` (nothing when none does).
    void ReplaceTableEntry(ThreadAllocator* from, ThreadAllocator* to);

    ThreadAllocator* m_ThreadAllocators[kMaxThreadAllocators];
    // Constant-initialised, so every unit reads it directly (no thread-local init wrapper).
    static inline constinit thread_local ThreadAllocator* s_CurrentThreadAllocator = nullptr;
};

extern template class TLSAllocator<StackAllocator>;
