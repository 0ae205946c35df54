#include "Runtime/Allocator/MemoryManager.h"
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/VelmoDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

MemoryManager* gMemoryManagerInstance = nullptr;

typedef TLSAllocator<StackAllocator> ManagerTLSAllocator;

namespace
{
// The manager and the allocators it creates live in static storage and never go back to a heap.
// Allocators destroyed by the final cleanup leave their space to the next initialisation.
constexpr size_t kMemoryManagerStaticAreaSize = 16 * 1024;
alignas(64) unsigned char gMemoryManagerStaticArea[kMemoryManagerStaticAreaSize];
size_t gMemoryManagerStaticAreaUsed = 0;
alignas(MemoryManager) unsigned char gMemoryManagerStorage[sizeof(MemoryManager)];
std::atomic<int> gMemoryManagerState{0}; // 0 none, 1 under construction, 2 ready

constexpr const char* kOutOfMemoryShortText = "Could not allocate memory: System out of memory!\n";
constexpr const char* kOutOfMemoryFormat =
    "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: "
    "%s\nAllocation happend at: Line:%d in %s\n";
constexpr const char* kMemoryOverviewTitle = "Memory overview\n\n";
constexpr const char* kMemoryOverviewLineFormat = "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n";

[[noreturn]] void MemoryManagerProgrammingError(const char* text)
{
    // Nothing here may allocate: the allocators themselves are not set up.
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
    abort();
}

void* AllocateFromMemoryManagerStaticArea(size_t size, size_t alignment)
{
    size_t offset = AlignUpSize(gMemoryManagerStaticAreaUsed, alignment);
    if (offset > kMemoryManagerStaticAreaSize || size > kMemoryManagerStaticAreaSize - offset)
        MemoryManagerProgrammingError("The memory manager's static area is exhausted.\n");
    gMemoryManagerStaticAreaUsed = offset + size;
    return gMemoryManagerStaticArea + offset;
}

template <class T, class... Args>
T* NewInMemoryManagerStaticArea(Args... args)
{
    return new (AllocateFromMemoryManagerStaticArea(sizeof(T), alignof(T))) T(args...);
}

// Applies the overflow rule and the alignment rule. The alignment becomes ((align - 1) | 15) + 1
// (at least 16) and then the next power of two, which every allocator can honour.
inline bool MemoryManagerAdjustRequest(size_t size, size_t& align, int options)
{
    size_t adjusted = align <= 16 ? 16 : ((align - 1) | 15) + 1;
    if (adjusted != 0 && size <= SIZE_MAX - MemoryManager::kOverflowMargin - adjusted)
    {
        if (__builtin_expect(IsPowerOfTwoSize(adjusted), 1))
        {
            align = adjusted;
            return true;
        }
        adjusted = NextPowerOfTwoSize(adjusted);
        if (adjusted != 0 && size <= SIZE_MAX - MemoryManager::kOverflowMargin - adjusted)
        {
            align = adjusted;
            return true;
        }
    }
    LogEngineMessage("Overflow in memory allocator.", 0, "", __LINE__,
                     (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarning : kLogModeFatal);
    return false;
}

inline bool IsTemporaryMemLabel(int32_t identifier)
{
    return static_cast<uint32_t>(identifier) <= kMemTempBackgroundJobAllocId;
}
}

MemoryManager& CreateMemoryManagerOnFirstUse()
{
    int expected = 0;
    if (gMemoryManagerState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        MemoryManager* manager = new (gMemoryManagerStorage) MemoryManager();
        __atomic_store_n(&gMemoryManagerInstance, manager, __ATOMIC_RELEASE);
        gMemoryManagerState.store(2, std::memory_order_release);
    }
    else
    {
        while (gMemoryManagerState.load(std::memory_order_acquire) != 2)
            sched_yield();
    }
    return *gMemoryManagerInstance;
}

MemoryManager::MemoryManager()
    : m_AllocatorCount(0),
      m_ThreadAllocatorsReady(false),
      m_Initialized(false),
      m_DebugAllocatorMode(false),
      m_TlsAllocator(nullptr),
      m_InlineJobAllocator(nullptr),
      m_StartupAllocator(nullptr),
      m_OperatorNewAllocator(nullptr),
      m_EarlyTempAllocations(0),
      m_Allocators(),
      m_FirstFreeCustomSlot(0),
      m_Labels(),
      m_DebugAllocatorRequested(false),
      m_DebugAllocatorGuardMode(2),
      m_StaticAreaMark(0)
{
    for (uint32_t slot = 0; slot < kMemCustomSlotCount; ++slot)
        m_CustomAllocators[slot].store(slot + 1, std::memory_order_relaxed);
    IphoneNewLabelAllocator* startup = NewInMemoryManagerStaticArea<IphoneNewLabelAllocator>("IOS new_delete");
    m_StartupAllocator = startup;
    m_OperatorNewAllocator.store(startup, std::memory_order_release);
    PointAllLabelsAt(m_StartupAllocator);
    m_StaticAreaMark = gMemoryManagerStaticAreaUsed;
}

// ---- Allocation ------------------------------------------------------------------------------------

void* MemoryManager::AllocateGeneral(size_t size, size_t align, MemLabelId label, int options, const char* file,
                                     int line)
{
    if (size == 0)
        size = 1;
    if (!MemoryManagerAdjustRequest(size, align, options))
        return nullptr;
    int32_t identifier = label.identifier;
    if (__builtin_expect(!m_Initialized.load(std::memory_order_acquire), 0))
    {
        // Before start-up (or after the final cleanup) the start-up allocator serves every label; a
        // failure is reported as it is afterwards.
        void* ptr = m_StartupAllocator->Allocate(size, align);
        if (ptr == nullptr)
            return OnAllocationFailed(size, align, label, options, file, line);
        if (IsTemporaryMemLabel(identifier))
            m_EarlyTempAllocations.fetch_add(1, std::memory_order_relaxed);
        return ptr;
    }
    if (identifier == kMemTempAllocId)
    {
        if (m_TlsAllocator != nullptr)
        {
            if (void* ptr = m_TlsAllocator->Allocate(size, align))
                return ptr;
        }
        identifier = kMemTempOverflowId; // no stack allocator on this thread
    }
    BaseAllocator* allocator = GetLabelAllocator(identifier);
    void* ptr = allocator != nullptr ? allocator->Allocate(size, align) : nullptr;
    if (ptr == nullptr)
        return OnAllocationFailed(size, align, MemLabelId(identifier), options, file, line);
    return ptr;
}

void* MemoryManager::OnAllocationFailed(size_t size, size_t align, MemLabelId label, int options, const char* file,
                                        int line)
{
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, align, label, line, file);
    return nullptr;
}

void MemoryManager::DeallocateGeneral(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    int32_t identifier = label.identifier;
    if (__builtin_expect(!m_Initialized.load(std::memory_order_acquire), 0))
    {
        if (IsTemporaryMemLabel(identifier))
            m_EarlyTempAllocations.fetch_sub(1, std::memory_order_relaxed);
        DeallocateAnywhere(ptr, label);
        return;
    }
    if (identifier == kMemTempAllocId)
    {
        if (m_TlsAllocator != nullptr && m_TlsAllocator->TryDeallocate(ptr))
            return;
        identifier = kMemTempOverflowId;
    }
    // Every label asks its allocator first and falls back to the owner search, temporary labels
    // included: a pointer that is not the allocator's own is never handed to it.
    BaseAllocator* allocator = GetLabelAllocator(identifier);
    if (allocator != nullptr && allocator->TryDeallocate(ptr))
        return;
    DeallocateAnywhere(ptr, label);
}

void MemoryManager::DeallocateAnywhere(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContaining(ptr))
        owner->Deallocate(ptr);
    else if (m_Initialized.load(std::memory_order_acquire))
        ReportUnownedFree(ptr, label);
}

// The system heap would accept many such pointers (a block of another thread's stack lies inside a heap
// block) and be corrupted; the pointer is leaked instead.
void MemoryManager::ReportUnownedFree(const void* ptr, MemLabelId label) const
{
    char message[320];
    if (m_TlsAllocator != nullptr && static_cast<ManagerTLSAllocator*>(m_TlsAllocator)->IsInAnotherThreadsBlock(ptr))
        snprintf(message, sizeof(message),
                 "Temporary memory %p freed with label %s on a thread that did not allocate it: it is not freed "
                 "(temporary memory must be freed on the thread that allocated it)",
                 ptr, GetMemLabelName(label));
    else
        snprintf(message, sizeof(message), "Memory %p freed with label %s belongs to no allocator: it is not freed",
                 ptr, GetMemLabelName(label));
    ErrorString(message);
}

// Reallocation by one allocator: in place when it owns the block, else a move (new block, copy of the
// smaller size, free through the owner). Null on failure, with the old block untouched.
void* MemoryManager::ReallocateWith(BaseAllocator* allocator, void* ptr, size_t size, size_t align)
{
    if (allocator == nullptr)
        return nullptr;
    if (allocator->Contains(ptr))
        return allocator->Reallocate(ptr, size, align);
    BaseAllocator* owner = GetAllocatorContaining(ptr);
    if (owner == nullptr)
    {
        // Its size is unknown: nothing can be copied safely.
        ErrorString("Reallocation of a pointer that no allocator owns was refused.");
        return nullptr;
    }
    return ReallocateByMoving(*allocator, *owner, ptr, owner->GetPtrSize(ptr), size, align);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file,
                                int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (!MemoryManagerAdjustRequest(size, align, options))
        return nullptr;

    int32_t identifier = label.identifier;
    void* result = nullptr;
    if (!m_Initialized.load(std::memory_order_acquire))
    {
        result = ReallocateWith(m_StartupAllocator, ptr, size, align);
    }
    else if (IsTemporaryMemLabel(identifier))
    {
        // Label 1 goes to the thread-local allocator (null when the thread has no stack allocator).
        BaseAllocator* allocator = identifier == kMemTempAllocId ? m_TlsAllocator : GetLabelAllocator(identifier);
        result = ReallocateWith(allocator, ptr, size, align);
        if (result == nullptr && identifier != kMemTempOverflowId)
        {
            identifier = kMemTempOverflowId;
            result = ReallocateWith(GetLabelAllocator(identifier), ptr, size, align);
        }
    }
    else
    {
        result = ReallocateWith(GetLabelAllocator(identifier), ptr, size, align);
    }
    if (result == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, align, MemLabelId(identifier), line, file);
    return result;
}

// ---- Label table and owners ------------------------------------------------------------------------

BaseAllocator* MemoryManager::GetCustomSlotAllocator(int32_t identifier) const
{
    uint32_t slot = static_cast<uint32_t>(identifier) - kMemFirstCustomLabel;
    if (identifier < kMemFirstCustomLabel || slot >= kMemCustomSlotCount)
        return nullptr;
    uintptr_t value = m_CustomAllocators[slot].load(std::memory_order_acquire);
    return value > kMemCustomSlotCount ? reinterpret_cast<BaseAllocator*>(value) : nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    int32_t identifier = label.identifier;
    if (m_DebugAllocatorMode && static_cast<uint32_t>(identifier) < kMemLabelCount)
        return m_Allocators[0];
    return GetLabelAllocator(identifier);
}

MemLabelId MemoryManager::GetAlternateLabel(MemLabelId label) const
{
    if (static_cast<uint32_t>(label.identifier) < kMemLabelCount && m_Labels[label.identifier].alternateLabel != 0)
        return MemLabelId(m_Labels[label.identifier].alternateLabel);
    return label;
}

BaseAllocator* MemoryManager::GetAllocatorContaining(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsUsable() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_StartupAllocator->Contains(ptr))
        return m_StartupAllocator;
    {
        Mutex::AutoLock lock(m_CustomAllocatorsMutex);
        for (uint32_t slot = 0; slot < kMemCustomSlotCount; ++slot)
        {
            BaseAllocator* allocator = GetCustomSlotAllocator(static_cast<int32_t>(kMemFirstCustomLabel + slot));
            if (allocator != nullptr && allocator->Contains(ptr))
                return allocator;
        }
    }
    if (m_TlsAllocator != nullptr && m_TlsAllocator->Contains(ptr))
        return m_TlsAllocator;
    return nullptr;
}

MemLabelId MemoryManager::RegisterCustomAllocator(BaseAllocator* allocator)
{
    if (allocator == nullptr)
        return MemLabelId(-1);
    Mutex::AutoLock lock(m_CustomAllocatorsMutex);
    uint32_t slot = m_FirstFreeCustomSlot;
    if (slot >= kMemCustomSlotCount)
        return MemLabelId(-1);
    m_FirstFreeCustomSlot = static_cast<uint32_t>(m_CustomAllocators[slot].load(std::memory_order_relaxed));
    m_CustomAllocators[slot].store(reinterpret_cast<uintptr_t>(allocator), std::memory_order_release);
    return MemLabelId(static_cast<int32_t>(kMemFirstCustomLabel + slot));
}

bool MemoryManager::UnregisterCustomAllocator(MemLabelId label)
{
    Mutex::AutoLock lock(m_CustomAllocatorsMutex);
    if (GetCustomSlotAllocator(label.identifier) == nullptr)
        return false;
    uint32_t slot = static_cast<uint32_t>(label.identifier - kMemFirstCustomLabel);
    m_CustomAllocators[slot].store(m_FirstFreeCustomSlot, std::memory_order_release);
    m_FirstFreeCustomSlot = slot;
    return true;
}

void MemoryManager::PointAllLabelsAt(BaseAllocator* allocator)
{
    for (int i = 0; i < kMemLabelCount; ++i)
        m_Labels[i] = LabelEntry{allocator, 0};
    m_Labels[kMemTempAllocId].alternateLabel = kMemTempJobAllocId;
}

BaseAllocator* MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    if (m_AllocatorCount == kMaxAllocators)
        MemoryManagerProgrammingError("The memory manager holds at most 16 allocators.\n");
    m_Allocators[m_AllocatorCount++] = allocator;
    return allocator;
}

// ---- Start-up and cleanup --------------------------------------------------------------------------

void MemoryManager::SetDebugAllocatorArgument(bool present, const char* value)
{
    m_DebugAllocatorRequested = present;
    m_DebugAllocatorGuardMode = GetDebugAllocatorGuardMode(value);
}

int MemoryManager::GetDebugAllocatorGuardMode(const char* value)
{
    if (value != nullptr && value[0] == '0')
        return 0;
    if (value != nullptr && value[0] == '1')
        return 1;
    return 2;
}

// Creation order is the order of the out-of-memory report and of frame maintenance.
void MemoryManager::CreateStandardAllocators()
{
    typedef VelmoDefaultAllocator<LowLevelAllocator> DefaultAllocator;
    DefaultAllocator* defaultHeap = NewInMemoryManagerStaticArea<DefaultAllocator>("ALLOC_DEFAULT");
    BaseAllocator* defaultAllocator = AddAllocator(defaultHeap);
    BaseAllocator* tempJob = AddAllocator(CreateLinearTempAllocator(0x40000, 64, "ALLOC_TEMP_JOB"));
    BaseAllocator* tempBackgroundJob = AddAllocator(CreateLinearTempAllocator(0x100000, 64, "ALLOC_TEMP_BACKGROUND_JOB"));
    IphoneNewLabelAllocator* newDelete = NewInMemoryManagerStaticArea<IphoneNewLabelAllocator>("IOS new_delete");
    AddAllocator(newDelete);
    BaseAllocator* gameObject = AddAllocator(NewInMemoryManagerStaticArea<DefaultAllocator>("ALLOC_GAMEOBJECT"));
    BaseAllocator* gfx = AddAllocator(NewInMemoryManagerStaticArea<DefaultAllocator>("ALLOC_GFX"));
    BaseAllocator* profiler = AddAllocator(NewInMemoryManagerStaticArea<DefaultAllocator>("ALLOC_PROFILER"));

    PointAllLabelsAt(defaultAllocator);
    m_Labels[kMemTempJobAllocId].allocator = tempJob != nullptr ? tempJob : defaultAllocator;
    m_InlineJobAllocator = static_cast<ThreadsafeLinearAllocator*>(tempJob);
    m_Labels[kMemTempBackgroundJobAllocId].allocator = tempBackgroundJob != nullptr ? tempBackgroundJob : defaultAllocator;
    m_Labels[kMemNewDeleteId].allocator = newDelete;
    for (int label : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId,
                      kMemBatchedGeometryId, kMemTextureId})
        m_Labels[label].allocator = gfx;
    m_Labels[kMemBaseObjectId].allocator = gameObject;
    for (int label : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
        m_Labels[label].allocator = profiler;
    m_Labels[kMemBootstrapId].allocator = m_StartupAllocator;
    m_OperatorNewAllocator.store(newDelete, std::memory_order_release);
    // The label Default's small requests are served inline (MallocWithLabel, FreeWithLabel).
    if (defaultHeap != nullptr)
        defaultHeap->ServeInlineSmallRoad(true);
}

void MemoryManager::InitializeThreadAllocator(size_t blockSize)
{
    bool mainThread = CurrentThread::IsMainThread();
    if (mainThread && !m_ThreadAllocatorsReady)
    {
        if (m_DebugAllocatorRequested)
        {
            BaseAllocator* debug =
                AddAllocator(NewInMemoryManagerStaticArea<DebugAllocator>("ALLOC_DEBUG", m_DebugAllocatorGuardMode));
            PointAllLabelsAt(debug);
            m_DebugAllocatorMode = true;
            m_OperatorNewAllocator.store(nullptr, std::memory_order_release);
        }
        else if (!m_DebugAllocatorMode)
        {
            CreateStandardAllocators();
        }
        m_TlsAllocator = AddAllocator(CreateThreadTempAllocator("ALLOC_TEMP_THREAD"));
        // Without the thread-local allocator, label 1 is served as label 3 (see Allocate).
        m_Labels[kMemTempAllocId].allocator =
            m_TlsAllocator != nullptr ? m_TlsAllocator : m_Labels[kMemTempOverflowId].allocator;
        m_Labels[kMemTempAllocId].alternateLabel = kMemTempJobAllocId;
        m_ThreadAllocatorsReady = true;
        m_Initialized.store(true, std::memory_order_release);
    }
    if (m_DebugAllocatorMode || m_TlsAllocator == nullptr)
        return; // threads have no stack allocator: label 1 falls through to label 3
    if (ManagerTLSAllocator::GetCurrentThreadAllocator() != nullptr)
        return; // a second stack would replace the first, which then could never be freed
    MemLabelId fallback = mainThread ? kMemTempJobAlloc : kMemTempOverflow;
    if (BaseAllocator* stack = CreateStackAllocator(blockSize, fallback, "ALLOC_TEMP_THREAD"))
        m_TlsAllocator->AttachThreadAllocator(stack);
}

void MemoryManager::EnsureMainThreadAllocator()
{
    if (!m_ThreadAllocatorsReady)
        InitializeThreadAllocator(kMainThreadTempAllocatorSize);
}

void MemoryManager::CleanupThreadAllocator()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->DetachThreadAllocator();
    if (!CurrentThread::IsMainThread() || !m_ThreadAllocatorsReady)
        return;
    m_Initialized.store(false, std::memory_order_release);
    SmallBlockInlineRoad::Close();
    m_OperatorNewAllocator.store(static_cast<IphoneNewLabelAllocator*>(m_StartupAllocator), std::memory_order_release);
    m_ThreadAllocatorsReady = false;
    m_DebugAllocatorMode = false;
    m_TlsAllocator = nullptr;
    m_InlineJobAllocator = nullptr;
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
    PointAllLabelsAt(m_StartupAllocator);
    gMemoryManagerStaticAreaUsed = m_StaticAreaMark;
}

void MemoryManager::RunFrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::RunThreadFrameMaintenance()
{
    if (m_TlsAllocator != nullptr)
        m_TlsAllocator->FrameMaintenance(false);
}

// ---- Temporary allocators ---------------------------------------------------------------------------
//  - "ALLOC_TEMP_JOB" (label 2, 256 KiB blocks) and "ALLOC_TEMP_BACKGROUND_JOB" (label 4, 1 MiB blocks):
//    linear allocators of at most 64 blocks each, in the static area.
//  - "ALLOC_TEMP_THREAD" (label 1): the thread-local dispatcher, appended last, in the static area.
//  - Each thread's stack allocator: an object under label Manager over its own block.

BaseAllocator* MemoryManager::CreateLinearTempAllocator(size_t blockSize, uint32_t maxBlocks, const char* name)
{
    return NewInMemoryManagerStaticArea<ThreadsafeLinearAllocator>(blockSize, maxBlocks, name);
}

BaseAllocator* MemoryManager::CreateThreadTempAllocator(const char* name)
{
    return NewInMemoryManagerStaticArea<ManagerTLSAllocator>(name);
}

BaseAllocator* MemoryManager::CreateStackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name)
{
    void* storage = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (storage == nullptr)
        return nullptr;
    return new (storage) StackAllocator(blockSize, fallbackLabel, name);
}

size_t MemoryManager::GetThreadStackAllocatorSize() const
{
    StackAllocator* stack = ManagerTLSAllocator::GetCurrentThreadAllocator();
    return stack != nullptr ? stack->GetBlockSize() : 0;
}

void MemoryManager::SetThreadStackAllocatorSize(size_t size)
{
    if (StackAllocator* stack = ManagerTLSAllocator::GetCurrentThreadAllocator())
        stack->SetBlockSize(size);
}

size_t MemoryManager::GetTempAllocatorSize() const
{
    return m_TlsAllocator != nullptr ? GetThreadStackAllocatorSize() : 0;
}

bool MemoryManager::SetTempAllocatorSize(size_t size)
{
    if (size < kMinTempAllocatorSize || m_TlsAllocator == nullptr)
        return false;
    SetThreadStackAllocatorSize(size);
    return true;
}

// ---- Statistics and the out-of-memory report -------------------------------------------------------

size_t MemoryManager::SumStatistic(size_t (BaseAllocator::*statistic)() const) const
{
    size_t total = 0;
    for (int i = 0; i < m_AllocatorCount; ++i)
        total += (m_Allocators[i]->*statistic)();
    Mutex::AutoLock lock(m_CustomAllocatorsMutex);
    for (uint32_t slot = 0; slot < kMemCustomSlotCount; ++slot)
        if (BaseAllocator* allocator = GetCustomSlotAllocator(static_cast<int32_t>(kMemFirstCustomLabel + slot)))
            total += (allocator->*statistic)();
    return total;
}

size_t MemoryManager::GetTotalUsedBytes() const
{
    return SumStatistic(&BaseAllocator::GetUsedBytes);
}

size_t MemoryManager::GetTotalReservedBytes() const
{
    return SumStatistic(&BaseAllocator::GetReservedBytes);
}

size_t MemoryManager::GetTotalUnusedReservedBytes() const
{
    return GetTotalReservedBytes() - GetTotalUsedBytes();
}

size_t MemoryManager::FormatOutOfMemoryMessage(char* buffer, size_t capacity, size_t size, size_t align,
                                               MemLabelId label, int line, const char* file)
{
    int length = snprintf(buffer, capacity, kOutOfMemoryFormat, size, align, GetMemLabelName(label), line,
                          file != nullptr ? file : "");
    if (length < 0 || static_cast<size_t>(length) >= capacity)
        return 0;
    return static_cast<size_t>(length);
}

size_t MemoryManager::AppendMemoryOverview(char* buffer, size_t length, size_t capacity) const
{
    size_t titleLength = strlen(kMemoryOverviewTitle);
    if (length >= capacity || capacity - length <= titleLength)
        return length;
    memcpy(buffer + length, kMemoryOverviewTitle, titleLength + 1);
    length += titleLength;
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        const BaseAllocator* allocator = m_Allocators[i];
        // Used and peak are read one after the other while other threads allocate, and some allocators
        // sample their peak only now and then: the peak shown is never below the used bytes shown.
        size_t used = allocator->GetUsedBytes();
        size_t peak = std::max(allocator->GetPeakUsedBytes(), used);
        char line[256];
        int lineLength = snprintf(line, sizeof(line), kMemoryOverviewLineFormat, allocator->GetName(), used, peak,
                                  allocator->GetReservedBytes());
        if (lineLength < 0 || lineLength > 255)
            continue;
        if (static_cast<size_t>(lineLength) >= capacity - length)
            break;
        memcpy(buffer + length, line, static_cast<size_t>(lineLength) + 1);
        length += static_cast<size_t>(lineLength);
    }
    return length;
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t align, MemLabelId label, int line, const char* file)
{
    char localBuffer[512];
    char* reportBuffer = static_cast<char*>(Allocate(kOutOfMemoryReportCapacity, 16, kMemTempAlloc,
                                                     kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    char* text = reportBuffer != nullptr ? reportBuffer : localBuffer;
    size_t capacity = reportBuffer != nullptr ? kOutOfMemoryReportCapacity : sizeof(localBuffer);
    size_t length = FormatOutOfMemoryMessage(text, capacity, size, align, label, line, file);
    const char* report = text;
    if (length == 0)
        report = kOutOfMemoryShortText;
    else if (reportBuffer != nullptr)
        AppendMemoryOverview(text, length, capacity);
    PrintConsole("%s", report);
    LogEngineMessage(report, 0, "", __LINE__, kLogModeOutOfMemory);
    Deallocate(reportBuffer, kMemTempAlloc);
}

// ---- Free functions --------------------------------------------------------------------------------

// The requests that MallocWithLabel and FreeWithLabel do not serve inline (see MemoryManager.h).
void* MallocWithLabelThroughManager(size_t size, size_t align, MemLabelId label, int options, const char* file,
                                    int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

void FreeWithLabelThroughManager(void* ptr, MemLabelId label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

void* operator new(size_t size, MemLabelId label, size_t align, const char* file, int line)
{
    void* ptr = GetMemoryManager().Allocate(size, align, label, kAllocateOptionNone, file, line);
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

void operator delete(void* ptr, MemLabelId label, size_t, const char*, int) noexcept
{
    GetMemoryManager().Deallocate(ptr, label);
}
