#pragma once
// The labelled allocation front. Every engine allocation and free passes a MemLabelId; memory is
// freed with the label it was allocated with (a different label still finds the real owner).
//
// The process-wide MemoryManager turns a label into one of a few allocators: before start-up
// everything goes to the start-up allocator; EnsureMainThreadAllocator (early start-up, on the
// recorded main thread) creates the allocators and puts the label table in force. The global
// operator new/delete use the label "NewDelete" through the same manager.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/SmallBlockHeap.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Threads/Mutex.h"

class IphoneNewLabelAllocator;

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    // The caller copes with failure: null comes back without the out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr size_t kMainThreadTempAllocatorSize = 0x100000;
    static constexpr size_t kMinTempAllocatorSize = 0x100000;
    // A request is refused when size + alignment + this margin would not fit in 64 bits.
    static constexpr size_t kOverflowMargin = 65536;
    static constexpr size_t kOutOfMemoryReportCapacity = 32 * 1024;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Alignments are raised to a multiple of 16 (((align - 1) | 15) + 1, at least 16) and then to a
    // power of two. Size 0 allocates one byte. Options bit 0: null on failure without the report.
    inline void* Allocate(size_t size, size_t align, MemLabelId label, int options = kAllocateOptionNone,
                          const char* file = "", int line = 0);
    // Null pointer: Allocate. Size 0: frees and returns null. On failure the old block stays valid.
    void* Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options = kAllocateOptionNone,
                     const char* file = "", int line = 0);
    // Null does nothing. A block freed under another label still goes back to its real owner.
    inline void Deallocate(void* ptr, MemLabelId label);
    // Frees a pointer through whichever allocator owns it. A pointer that no allocator owns is never
    // handed to the system heap: it is left alone, and once initialised an error names the label it was
    // freed with (and says so when it lies in another thread's temporary memory).
    void DeallocateAnywhere(void* ptr, MemLabelId label);

    // 0-143: the label's allocator (the debug allocator in debug mode); 144 and above: the custom
    // slot's allocator, null when the slot is free. Null for negative labels.
    BaseAllocator* GetAllocator(MemLabelId label) const;
    // The alternate of label 1 is 2 (TempAlloc becomes TempJobAlloc); every other label is its own.
    MemLabelId GetAlternateLabel(MemLabelId label) const;
    // The allocator that handed out the pointer, or null.
    BaseAllocator* GetAllocatorContaining(const void* ptr);

    // Custom allocators (labels 144 and above): takes a slot from the free list and returns its label,
    // or MemLabelId(-1) when all 512 slots are taken. The allocator must outlive its registration.
    MemLabelId RegisterCustomAllocator(BaseAllocator* allocator);
    bool UnregisterCustomAllocator(MemLabelId label);

    // Start-up gives the "debugallocator" command-line argument here before EnsureMainThreadAllocator:
    // its presence, and its value (null when none): '0' no guard page, '1' read-only, else inaccessible.
    void SetDebugAllocatorArgument(bool present, const char* value);
    static int GetDebugAllocatorGuardMode(const char* value);

    // Gives the calling thread its stack allocator; the first call on the main thread creates the
    // allocators and puts the label table in force.
    void InitializeThreadAllocator(size_t blockSize);
    void EnsureMainThreadAllocator();
    // Removes the calling thread's stack allocator; on the main thread also destroys the allocators
    // and returns every label to the start-up allocator.
    void CleanupThreadAllocator();
    void RunFrameMaintenance(bool cleanup);
    void RunThreadFrameMaintenance();
    // Called around the unloading of unused assets; nothing to do.
    void BeforeUnloadUnusedAssets() {}
    void AfterUnloadUnusedAssets() {}

    size_t GetTotalUsedBytes() const;
    size_t GetTotalReservedBytes() const;
    size_t GetTotalUnusedReservedBytes() const;
    // Block size of the calling thread's stack allocator; 0 without the thread-local temp allocator.
    size_t GetTempAllocatorSize() const;
    // Refused below 1 MiB or without the thread-local temp allocator.
    bool SetTempAllocatorSize(size_t size);

    // Writes the out-of-memory report (with the memory overview) to the console and logs it as a
    // fatal error, which stops the process.
    void ReportOutOfMemory(size_t size, size_t align, MemLabelId label, int line, const char* file);
    // The report's first part; 0 when it does not fit.
    static size_t FormatOutOfMemoryMessage(char* buffer, size_t capacity, size_t size, size_t align, MemLabelId label,
                                           int line, const char* file);
    // Appends "Memory overview\n\n" and one line per allocator (name, used, peak, reserved) while they
    // fit; returns the new length (the text stays NUL-terminated).
    size_t AppendMemoryOverview(char* buffer, size_t length, size_t capacity) const;

    // The allocator of label "NewDelete" when it is an IphoneNewLabelAllocator (always, except in
    // debug-allocator mode): the global operator new and delete call it directly.
    IphoneNewLabelAllocator* GetOperatorNewAllocator() const
    {
        return m_OperatorNewAllocator.load(std::memory_order_acquire);
    }

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    bool IsDebugAllocatorMode() const { return m_DebugAllocatorMode; }
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetStartupAllocator() const { return m_StartupAllocator; }
    // TempJobAlloc's own allocator while the label is served by it (its inline road), else null.
    ThreadsafeLinearAllocator* GetInlineJobAllocator() const
    {
        ThreadsafeLinearAllocator* linear = m_InlineJobAllocator;
        return linear != nullptr && m_Labels[kMemTempJobAllocId].allocator == linear &&
                       m_Initialized.load(std::memory_order_acquire)
                   ? linear
                   : nullptr;
    }
    int32_t GetEarlyTempAllocationCount() const { return m_EarlyTempAllocations.load(std::memory_order_relaxed); }

private:
    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t alternateLabel;
    };

    BaseAllocator* GetLabelAllocator(int32_t identifier) const
    {
        if (static_cast<uint32_t>(identifier) < kMemLabelCount)
            return m_Labels[identifier].allocator;
        return GetCustomSlotAllocator(identifier);
    }
    BaseAllocator* GetCustomSlotAllocator(int32_t identifier) const;
    // Whether a request takes the short road: initialised, a built-in label other than TempAlloc, a
    // size that passes the overflow rule and an alignment of at most 16.
    bool IsCommonRequest(size_t size, size_t align, int32_t identifier) const
    {
        return size - 1 < SIZE_MAX - kOverflowMargin - 32 && align <= 16 && identifier != kMemTempAllocId &&
               static_cast<uint32_t>(identifier) < kMemLabelCount && m_Initialized.load(std::memory_order_acquire);
    }
    void* AllocateGeneral(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    void* OnAllocationFailed(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    void DeallocateGeneral(void* ptr, MemLabelId label);
    void ReportUnownedFree(const void* ptr, MemLabelId label) const;
    void* ReallocateWith(BaseAllocator* allocator, void* ptr, size_t size, size_t align);
    BaseAllocator* AddAllocator(BaseAllocator* allocator);
    void CreateStandardAllocators();
    void PointAllLabelsAt(BaseAllocator* allocator);
    size_t SumStatistic(size_t (BaseAllocator::*statistic)() const) const;

    // The temporary allocators (linear job memory, the thread-local dispatcher, a thread's stack).
    // A null result (no memory) leaves labels 2 and 4 at "ALLOC_DEFAULT" and serves label 1 as label 3.
    BaseAllocator* CreateLinearTempAllocator(size_t blockSize, uint32_t maxBlocks, const char* name);
    BaseAllocator* CreateThreadTempAllocator(const char* name);
    BaseAllocator* CreateStackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name);
    size_t GetThreadStackAllocatorSize() const;
    void SetThreadStackAllocatorSize(size_t size);

    int32_t m_AllocatorCount;
    bool m_ThreadAllocatorsReady;
    std::atomic<bool> m_Initialized;
    bool m_DebugAllocatorMode;
    BaseAllocator* m_TlsAllocator;
    ThreadsafeLinearAllocator* m_InlineJobAllocator;
    BaseAllocator* m_StartupAllocator;
    std::atomic<IphoneNewLabelAllocator*> m_OperatorNewAllocator;
    std::atomic<int32_t> m_EarlyTempAllocations;
    BaseAllocator* m_Allocators[kMaxAllocators];
    mutable Mutex m_CustomAllocatorsMutex;
    // Each slot holds an allocator or, as a value of at most kMemCustomSlotCount, the next free slot.
    std::atomic<uintptr_t> m_CustomAllocators[kMemCustomSlotCount];
    uint32_t m_FirstFreeCustomSlot;
    LabelEntry m_Labels[kMemLabelCount];
    bool m_DebugAllocatorRequested;
    int m_DebugAllocatorGuardMode;
    size_t m_StaticAreaMark;
};

// The common requests are served inline: one table read and the allocator's own call; everything
// else (start-up, TempAlloc, custom labels, large alignments, failures) takes the general road.
inline void* MemoryManager::Allocate(size_t size, size_t align, MemLabelId label, int options, const char* file,
                                     int line)
{
    if (__builtin_expect(IsCommonRequest(size, align, label.identifier), 1))
    {
        void* ptr = m_Labels[label.identifier].allocator->Allocate(size, 16);
        if (__builtin_expect(ptr != nullptr, 1))
            return ptr;
        return OnAllocationFailed(size, 16, label, options, file, line);
    }
    return AllocateGeneral(size, align, label, options, file, line);
}

inline void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    if (__builtin_expect(IsCommonRequest(1, 0, label.identifier), 1))
    {
        if (__builtin_expect(m_Labels[label.identifier].allocator->TryDeallocate(ptr), 1))
            return;
        DeallocateAnywhere(ptr, label);
        return;
    }
    DeallocateGeneral(ptr, label);
}

// The manager, constructed in static storage on first use and never destroyed.
extern MemoryManager* gMemoryManagerInstance;
MemoryManager& CreateMemoryManagerOnFirstUse();
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = __atomic_load_n(&gMemoryManagerInstance, __ATOMIC_ACQUIRE);
    return manager != nullptr ? *manager : CreateMemoryManagerOnFirstUse();
}

void* MallocWithLabelThroughManager(size_t size, size_t align, MemLabelId label, int options, const char* file,
                                    int line);
void FreeWithLabelThroughManager(void* ptr, MemLabelId label);

// TempAlloc's common case is one bump of the calling thread's stack (and one pop to free it), served
// inline at the caller; every other request goes through the manager. A thread has a stack only while
// the manager is initialised and not in debug-allocator mode. The label Default's small requests are
// served inline from the calling thread's small-block heap of the label's allocator while that road is
// open (the manager initialised, not in debug-allocator mode; see SmallBlockHeap.h).
[[gnu::always_inline]] inline void* MallocWithLabel(size_t size, size_t align, MemLabelId label,
                                                    int options = kAllocateOptionNone, const char* file = "",
                                                    int line = 0)
{
    if (label.identifier == kMemDefaultId)
    {
        if (size - 1 < kSmallBlockMaxSize && align <= 16)
            if (void* ptr = SmallBlockInlineRoad::TryAllocate(size); __builtin_expect(ptr != nullptr, 1))
                return ptr;
    }
    else if (label.identifier == kMemTempAllocId && align <= 16)
    {
        if (StackAllocator* stack = TLSAllocator<StackAllocator>::GetCurrentThreadAllocator())
        {
            if (void* ptr = stack->AllocateInBlock(size != 0 ? size : 1, 16); __builtin_expect(ptr != nullptr, 1))
                return ptr;
        }
    }
    else if (label.identifier == kMemTempJobAllocId && align <= 16)
    {
        if (ThreadsafeLinearAllocator* linear = GetMemoryManager().GetInlineJobAllocator())
            if (void* ptr = linear->AllocateInThreadChunk(size); __builtin_expect(ptr != nullptr, 1))
                return ptr;
    }
    return MallocWithLabelThroughManager(size, align, label, options, file, line);
}

[[gnu::always_inline]] inline void FreeWithLabel(void* ptr, MemLabelId label)
{
    if (label.identifier == kMemDefaultId)
    {
        if (SmallBlockInlineRoad::TryFree(ptr))
            return;
    }
    else if (label.identifier == kMemTempAllocId)
    {
        StackAllocator* stack = TLSAllocator<StackAllocator>::GetCurrentThreadAllocator();
        if (stack != nullptr && stack->TryDeallocateTop(ptr))
            return;
    }
    else if (label.identifier == kMemTempJobAllocId)
    {
        ThreadsafeLinearAllocator* linear = GetMemoryManager().GetInlineJobAllocator();
        if (linear != nullptr && linear->FreeInThreadChunk(ptr))
            return;
    }
    FreeWithLabelThroughManager(ptr, label);
}

void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemLabelId label,
                       int options = kAllocateOptionNone, const char* file = "", int line = 0);

// Labelled placement forms: engine objects are created and destroyed with this pair.
void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, size_t align, const char* file, int line) noexcept;

template <class T>
inline void DeleteWithLabel(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(ptr); // the most derived object's start is the block's start
    else
        block = ptr;
    ptr->~T();
    FreeWithLabel(block, label);
}

#define VELMO_MALLOC(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_MALLOC_ALIGNED(label, size, align) \
    MallocWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_MALLOC_NULL(label, size) \
    MallocWithLabel((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define VELMO_REALLOC(label, ptr, size) \
    ReallocWithLabel((ptr), (size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_REALLOC_ALIGNED(label, ptr, size, align) \
    ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define VELMO_FREE(label, ptr) FreeWithLabel((ptr), (label))
#define VELMO_NEW(type, label) new ((label), alignof(type), "", __LINE__) type
#define VELMO_NEW_ALIGNED(type, label, align) new ((label), (align), "", __LINE__) type
#define VELMO_DELETE(ptr, label) DeleteWithLabel((ptr), (label))
