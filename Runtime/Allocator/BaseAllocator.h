#pragma once
// The interface every allocator of the memory manager shares, with its statistics. The virtual
// operations are declared in a fixed order; the memory manager and the temporary allocators rely on
// the default behaviours given here.
#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Alignments passed by the memory manager are powers of two of at least 16. Null on failure.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the pointer when this allocator owns it and says so; false leaves it untouched.
    virtual bool TryDeallocate(void* ptr);
    // Whether this allocator handed out the pointer (the start of a live block).
    virtual bool Contains(const void* ptr) const = 0;
    // Requested size of a live allocation.
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // The owner search of the memory manager skips allocators that answer false.
    virtual bool IsUsable() const { return true; }
    virtual bool CheckIntegrity() const { return true; }

    virtual size_t GetUsedBytes() const;
    virtual size_t GetReservedBytes() const;
    virtual size_t GetPeakUsedBytes() const;
    virtual size_t GetBookkeepingBytes() const;
    virtual uint32_t GetAllocationCount() const;

    // Called around the unloading of unused assets; nothing to do for the heap allocators.
    virtual void OnBeforeAssetUnload() {}
    virtual void OnAfterAssetUnload() {}

    // The thread-local temporary allocator records (attach) or removes and destroys (detach) the
    // calling thread's stack allocator; every other allocator ignores both.
    virtual void AttachThreadAllocator(BaseAllocator* threadAllocator) {}
    virtual void DetachThreadAllocator() {}
    // End-of-frame work; cleanup is true once, at shutdown.
    virtual void FrameMaintenance(bool cleanup) {}
    virtual size_t GetLargestFreeBlockSize() const { return 0; }
    virtual bool CanFreeFromAnyThread() const { return true; }

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Statistics updates for allocators that serialise their own calls (under their mutex): readers
    // on other threads see consistent values without a read-modify-write on the hot path.
    void RecordAllocationLocked(size_t size, size_t reserved, size_t bookkeeping);
    void RecordDeallocationLocked(size_t size, size_t reserved, size_t bookkeeping);
    void AdjustReservedBytes(ptrdiff_t delta);

private:
    const char* m_Name;
    int32_t m_AllocatorIdentifier;

protected:
    std::atomic<uint32_t> m_AllocationCount{0};
    std::atomic<size_t> m_UsedBytes{0};
    std::atomic<size_t> m_ReservedBytes{0};
    std::atomic<size_t> m_PeakUsedBytes{0};
    std::atomic<size_t> m_BookkeepingBytes{0};
};
