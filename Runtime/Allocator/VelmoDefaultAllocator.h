#pragma once
// The default heap allocator: one system-heap block per allocation, laid out as
//   [gap of p bytes][8-byte header: (size << 1) | (p > 0)][user bytes]
// where p makes the user pointer a multiple of the alignment; when p > 0 the gap is filled with 0xAA
// and its last 4 bytes hold p. Every user pointer is recorded in a pointer table, so that the owner
// of a pointer freed under another label can be found without reading the memory behind it.
// LowLevel is the system heap (LowLevelAllocator) or, in tests, a stand-in with the same interface;
// its blocks must be at least 8-byte aligned.
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/AllocationPointerTable.h"
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

template <class LowLevel>
class VelmoDefaultAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 8;
    // Fixed per-block estimate counted as bookkeeping (not the real gap and header size).
    static constexpr size_t kBookkeepingPerBlock = 23;

    explicit VelmoDefaultAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return ReadHeader(ptr) >> 1; }
    size_t GetBookkeepingBytes() const override
    {
        return BaseAllocator::GetBookkeepingBytes() + m_Table.GetBookkeepingBytes();
    }

    // Gap in front of the header of a live block (tests check the layout through it).
    static size_t GetGap(const void* ptr);

private:
    static uint64_t ReadHeader(const void* ptr)
    {
        uint64_t header;
        memcpy(&header, static_cast<const char*>(ptr) - kHeaderSize, sizeof(header));
        return header;
    }
    static char* LayOutBlock(char* block, size_t size, size_t alignment, size_t movedFromGap, size_t movedBytes);
    void LogOverflowNotice();

    mutable Mutex m_Mutex;
    AllocationPointerTable m_Table;
};

template <class LowLevel>
size_t VelmoDefaultAllocator<LowLevel>::GetGap(const void* ptr)
{
    if ((ReadHeader(ptr) & 1) == 0)
        return 0;
    uint32_t gap;
    memcpy(&gap, static_cast<const char*>(ptr) - kHeaderSize - sizeof(gap), sizeof(gap));
    return gap;
}

// Writes gap and header into a system block and returns the user pointer. When movedBytes is not 0,
// user bytes that sit behind a gap of movedFromGap (after a system reallocation) move to the new place.
template <class LowLevel>
char* VelmoDefaultAllocator<LowLevel>::LayOutBlock(char* block, size_t size, size_t alignment, size_t movedFromGap,
                                                   size_t movedBytes)
{
    uintptr_t first = reinterpret_cast<uintptr_t>(block) + kHeaderSize;
    size_t gap = static_cast<size_t>(AlignUpSize(first, alignment) - first);
    char* user = block + gap + kHeaderSize;
    if (movedBytes != 0 && gap != movedFromGap)
        memmove(user, block + movedFromGap + kHeaderSize, movedBytes);
    uint64_t header = (static_cast<uint64_t>(size) << 1) | (gap > 0 ? 1 : 0);
    if (gap > 0)
    {
        uint32_t gap32 = static_cast<uint32_t>(gap);
        memset(block, 0xAA, gap - sizeof(gap32));
        memcpy(block + gap - sizeof(gap32), &gap32, sizeof(gap32));
    }
    memcpy(user - kHeaderSize, &header, sizeof(header));
    return user;
}

template <class LowLevel>
void VelmoDefaultAllocator<LowLevel>::LogOverflowNotice()
{
    // Logged outside the mutex: the log may allocate.
    LogEngineMessage("Using memoryadresses from more that 16GB of memory", 0, "", __LINE__, kLogModeError);
}

template <class LowLevel>
void* VelmoDefaultAllocator<LowLevel>::Allocate(size_t size, size_t alignment)
{
    if (size > SIZE_MAX - alignment - (kHeaderSize - 1))
        return nullptr;
    char* block = static_cast<char*>(LowLevel::Malloc(size + alignment + kHeaderSize - 1));
    if (block == nullptr)
        return nullptr;
    char* user = LayOutBlock(block, size, alignment, 0, 0);
    bool registered;
    bool notice;
    {
        Mutex::AutoLock lock(m_Mutex);
        registered = m_Table.Register(user);
        if (registered)
            RecordAllocationLocked(size, size + kBookkeepingPerBlock, kBookkeepingPerBlock);
        notice = m_Table.TakeOverflowNotice();
    }
    if (notice)
        LogOverflowNotice();
    if (!registered)
    {
        LowLevel::Free(block);
        return nullptr;
    }
    return user;
}

template <class LowLevel>
bool VelmoDefaultAllocator<LowLevel>::TryDeallocate(void* ptr)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Table.Unregister(ptr))
            return false;
        size_t size = GetPtrSize(ptr);
        RecordDeallocationLocked(size, size + kBookkeepingPerBlock, kBookkeepingPerBlock);
    }
    LowLevel::Free(static_cast<char*>(ptr) - GetGap(ptr) - kHeaderSize);
    return true;
}

template <class LowLevel>
bool VelmoDefaultAllocator<LowLevel>::Contains(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Table.Contains(ptr);
}

// The entry is removed before the system reallocation (the old address may be handed out again by
// then) and written again afterwards, for the new block or, when the system refuses, for the old one,
// which stays intact and owned. A table reservation taken first makes that second registration
// infallible.
template <class LowLevel>
void* VelmoDefaultAllocator<LowLevel>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size > SIZE_MAX - alignment - (kHeaderSize - 1))
        return nullptr;
    size_t oldSize;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Table.Contains(ptr) || !m_Table.Reserve())
            return nullptr;
        m_Table.Unregister(ptr);
        oldSize = GetPtrSize(ptr);
        RecordDeallocationLocked(oldSize, oldSize + kBookkeepingPerBlock, kBookkeepingPerBlock);
    }
    size_t oldGap = GetGap(ptr);
    size_t kept = oldSize < size ? oldSize : size;
    // The new system block must still hold the kept bytes at their old offset until they move.
    size_t total = size + alignment + kHeaderSize - 1;
    if (total < oldGap + kHeaderSize + kept)
        total = oldGap + kHeaderSize + kept;
    char* block = static_cast<char*>(LowLevel::Realloc(static_cast<char*>(ptr) - oldGap - kHeaderSize, total));
    char* user = block != nullptr ? LayOutBlock(block, size, alignment, oldGap, kept) : static_cast<char*>(ptr);
    size_t liveSize = block != nullptr ? size : oldSize;
    bool notice;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Table.RegisterReserved(user);
        m_Table.ReleaseReservation();
        RecordAllocationLocked(liveSize, liveSize + kBookkeepingPerBlock, kBookkeepingPerBlock);
        notice = m_Table.TakeOverflowNotice();
    }
    if (notice)
        LogOverflowNotice();
    return block != nullptr ? user : nullptr;
}

extern template class VelmoDefaultAllocator<LowLevelAllocator>;
