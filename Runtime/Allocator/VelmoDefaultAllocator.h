#pragma once
// The default heap allocator: one system-heap block per allocation, laid out as
//   [gap of p bytes][8-byte header: (size << 1) | (p > 0)][user bytes]
// where p makes the user pointer a multiple of the alignment; when p > 0 the gap is filled with 0xAA
// and its last 4 bytes hold p. Every user pointer is recorded in a pointer table, so that the owner
// of a pointer freed under another label can be found without reading the memory behind it.
// LowLevel is the system heap (LowLevelAllocator) or, in tests, a stand-in with the same interface;
// its blocks must be at least 8-byte aligned.
//
// Over the system heap, requests of at most 4096 bytes with an alignment of at most 16 are served by
// the calling thread's small-block heap instead (SmallBlockHeap.h): the same header, no gap, and slabs
// in place of the pointer table.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/HeapShardSet.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Logging/LogAssert.h"

template <class LowLevel>
class VelmoDefaultAllocator final : public BaseAllocator
{
public:
    static constexpr size_t kHeaderSize = 8;
    // Fixed per-block estimate counted as bookkeeping (not the real gap and header size).
    static constexpr size_t kBookkeepingPerBlock = 23;
    // Blocks of the system heap itself go through the calling thread's block cache.
    static constexpr bool kUsesBlockCache =
        std::is_same_v<LowLevel, LowLevelAllocator> && HeapShardSet::kBlockCacheEnabled;
    static constexpr bool kUsesSmallRoad = std::is_same_v<LowLevel, LowLevelAllocator>;

    explicit VelmoDefaultAllocator(const char* name) : BaseAllocator(name), m_Shards(kBookkeepingPerBlock) {}

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return ReadHeader(ptr) >> 1; }
    size_t GetUsedBytes() const override { return m_Shards.GetUsedBytes(); }
    size_t GetReservedBytes() const override { return m_Shards.GetReservedBytes(); }
    size_t GetPeakUsedBytes() const override { return m_Shards.GetPeakUsedBytes(); }
    size_t GetBookkeepingBytes() const override { return m_Shards.GetBookkeepingBytes(); }
    uint32_t GetAllocationCount() const override { return m_Shards.GetAllocationCount(); }

    // Makes this allocator's small blocks the inline road of the label Default (MemoryManager.h), or
    // ends that road; only one allocator serves it at a time.
    void ServeInlineSmallRoad(bool serve)
    {
        if constexpr (kUsesSmallRoad)
            m_Shards.ServeInlineRoad(serve);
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
    static size_t ReadSize(const void* ptr) { return ReadHeader(ptr) >> 1; }
    // System block length for a request: whole steps of the block cache when it is used, so that a
    // freed block can be filed by the length its header implies and served again.
    static size_t BlockLength(size_t size, size_t alignment)
    {
        size_t length = size + alignment + kHeaderSize - 1;
        return kUsesBlockCache ? AlignUpSize(length, HeapShardSet::kBlockCacheStep) : length;
    }
    static char* LayOutBlock(char* block, size_t size, size_t alignment, size_t movedFromGap, size_t movedBytes);
    static char* LayOutNewBlock(char* block, size_t size, size_t alignment)
    {
        return LayOutBlock(block, size, alignment, 0, 0);
    }
    // The system block behind a live user pointer, and its length as the block cache files it (every
    // system block of this allocator holds at least the length of an alignment of 16).
    static char* SystemBlockOf(const void* ptr, size_t size, size_t& length)
    {
        length = BlockLength(size, 16);
        return const_cast<char*>(static_cast<const char*>(ptr)) - GetGap(ptr) - kHeaderSize;
    }
    void LogOverflowNotice();

    HeapShardSet m_Shards;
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
    if (gap == 8)
    {
        // The usual case (16-byte aligned system blocks): 4 fill bytes, then the gap.
        uint64_t gapWord = 0xAAAAAAAAull | (uint64_t(8) << 32);
        memcpy(block, &gapWord, sizeof(gapWord));
    }
    else if (gap > 0)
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
    if (size > SIZE_MAX - alignment - kHeaderSize - HeapShardSet::kBlockCacheStep)
        return nullptr;
    if constexpr (kUsesSmallRoad)
    {
        if (size - 1 < kSmallBlockMaxSize && alignment <= 16)
            if (void* user = m_Shards.AllocateSmall(size))
                return user;
    }
    size_t length = size + alignment + kHeaderSize - 1;
    char* block;
    if constexpr (kUsesBlockCache)
    {
        length = BlockLength(size, alignment);
        if (void* user = m_Shards.AllocateCached(length, size, alignment, &LayOutNewBlock))
        {
            if (__builtin_expect(m_Shards.TakeOverflowNotice(), 0))
                LogOverflowNotice();
            return user;
        }
        block = static_cast<char*>(LowLevel::Malloc(length));
    }
    else
    {
        block = static_cast<char*>(LowLevel::Malloc(length));
    }
    if (block == nullptr)
        return nullptr;
    char* user = LayOutBlock(block, size, alignment, 0, 0);
    if (__builtin_expect(!m_Shards.Register(user, size), 0))
    {
        LowLevel::Free(block);
        return nullptr;
    }
    if (__builtin_expect(m_Shards.TakeOverflowNotice(), 0))
        LogOverflowNotice();
    return user;
}

template <class LowLevel>
bool VelmoDefaultAllocator<LowLevel>::TryDeallocate(void* ptr)
{
    if constexpr (kUsesSmallRoad)
    {
        HeapShardSet::SmallFreeResult small = m_Shards.FreeSmall(ptr);
        if (small != HeapShardSet::kNotSmall)
            return small == HeapShardSet::kSmallFreed;
    }
    if constexpr (kUsesBlockCache)
    {
        // Most blocks are freed on the thread that allocated them.
        void* block;
        HeapShardSet::OwnFreeResult own = m_Shards.FreeOwnCached(ptr, &ReadSize, &SystemBlockOf, block);
        if (__builtin_expect(own == HeapShardSet::kFreedOwn, 1))
            return true;
        if (own == HeapShardSet::kFreedNotKept)
        {
            LowLevel::Free(block);
            return true;
        }
    }
    size_t size;
    if (!m_Shards.Unregister(ptr, &ReadSize, size))
        return false;
    size_t length;
    char* block = SystemBlockOf(ptr, size, length);
    if constexpr (kUsesBlockCache)
    {
        if (m_Shards.KeepBlock(block, length))
            return true;
    }
    LowLevel::Free(block);
    return true;
}

template <class LowLevel>
bool VelmoDefaultAllocator<LowLevel>::Contains(const void* ptr) const
{
    return m_Shards.Contains(ptr);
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
    if (size > SIZE_MAX - alignment - kHeaderSize - HeapShardSet::kBlockCacheStep)
        return nullptr;
    if constexpr (kUsesSmallRoad)
    {
        // A small block moves to a new block of either road.
        bool live;
        size_t oldSize;
        if (m_Shards.FindSmall(ptr, live, oldSize))
        {
            if (!live)
                return nullptr;
            m_Shards.CountSmallMove(ptr, oldSize, true);
            void* fresh = Allocate(size, alignment);
            if (fresh == nullptr)
            {
                m_Shards.CountSmallMove(ptr, oldSize, false);
                return nullptr;
            }
            memcpy(fresh, ptr, oldSize < size ? oldSize : size);
            m_Shards.FreeMovedSmall(ptr);
            return fresh;
        }
    }
    HeapShardSet::Shard* reservation = m_Shards.Reserve();
    if (reservation == nullptr)
        return nullptr;
    size_t oldSize;
    if (!m_Shards.Unregister(ptr, &ReadSize, oldSize))
    {
        m_Shards.CancelReservation(reservation);
        return nullptr;
    }
    size_t oldGap = GetGap(ptr);
    size_t kept = oldSize < size ? oldSize : size;
    // The new system block must still hold the kept bytes at their old offset until they move.
    size_t total = BlockLength(size, alignment);
    if (total < oldGap + kHeaderSize + kept)
        total = oldGap + kHeaderSize + kept;
    char* block = static_cast<char*>(LowLevel::Realloc(static_cast<char*>(ptr) - oldGap - kHeaderSize, total));
    char* user = block != nullptr ? LayOutBlock(block, size, alignment, oldGap, kept) : static_cast<char*>(ptr);
    size_t liveSize = block != nullptr ? size : oldSize;
    m_Shards.RegisterReserved(reservation, user, liveSize);
    if (m_Shards.TakeOverflowNotice())
        LogOverflowNotice();
    return block != nullptr ? user : nullptr;
}

extern template class VelmoDefaultAllocator<LowLevelAllocator>;
