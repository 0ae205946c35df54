#pragma once
// The pointer table and statistics of a heap allocator, split by thread so that allocations and frees
// on different threads never wait for each other.
//
// Each thread that uses the allocator owns a shard: a pointer table of its own, its lock and its
// counters. A block is registered in the shard of the thread that allocated it and is looked for there
// first when it is freed; a block freed on another thread (or under another label) is found by asking
// the other shards in turn, so ownership answers stay exact. A shard's lock is taken by its owner on
// every call and by other threads only for those searches, so it is almost never contended.
//
// Statistics are per shard and summed when read. The peak stays exact without a shared counter on the
// common path: every shard holds a credit, bytes it may hand out without raising the peak (bytes freed
// through it, or headroom granted below the peak). Only an allocation beyond its credit takes the
// allocator's lock; it then takes back the credit of every shard, so that the peak is raised from the
// true sum of live bytes and never from credit.
//
// A shard also keeps a small cache of system-heap blocks freed on its thread (by capacity, in steps of
// 16 bytes, up to a few KiB), so that a block freed and allocated again on one thread does not go back
// to the system heap in between. Only its owner touches the cache. The address sanitizer build keeps
// none, so that every freed block reaches the system heap's checks.
//
// A shard outlives its thread: at thread exit it is given up and the next new thread takes it over,
// with the blocks still registered in it. Shards are never returned to the system (an allocator being
// destroyed puts its shards into a process-wide pool), so a stale reference to one is always readable.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/AllocationPointerTable.h"
#include "Runtime/Allocator/SmallBlockHeap.h"
#include "Runtime/Threads/Mutex.h"

class HeapShardSet
{
public:
    struct Shard;
    typedef size_t (*BlockSizeReader)(const void* ptr);

    // Per-block bookkeeping counted beside the pointer tables (a fixed estimate).
    explicit HeapShardSet(size_t bookkeepingPerBlock);
    ~HeapShardSet();
    HeapShardSet(const HeapShardSet&) = delete;
    HeapShardSet& operator=(const HeapShardSet&) = delete;

    // Registers a new block of size bytes on the calling thread's shard and counts it. False (nothing
    // changed) when a table could not be allocated.
    bool Register(const void* ptr, size_t size);
    // Unregisters a block from the shard that holds it and reverses its statistics; its size is read
    // with readSize while the block is still registered. False when no shard holds it.
    bool Unregister(const void* ptr, BlockSizeReader readSize, size_t& size);
    bool Contains(const void* ptr) const;

    // Reallocation: a reservation on the calling thread's shard makes the registration that follows
    // the system call infallible (null when the reservation could not be made).
    Shard* Reserve();
    void RegisterReserved(Shard* shard, const void* ptr, size_t size);
    void CancelReservation(Shard* shard);

#if defined(VELMO_ASAN)
    static constexpr bool kBlockCacheEnabled = false;
#else
    static constexpr bool kBlockCacheEnabled = true;
#endif
    // Block lengths the cache serves are multiples of this step.
    static constexpr size_t kBlockCacheStep = 16; // SizeClassBlockCache::kStep
    // Keeps a system block (malloc) of at least length bytes (a multiple of the step) in the calling
    // thread's cache; false when it does not fit there (the caller frees it).
    bool KeepBlock(void* block, size_t length);
    // The common allocation in one step: a cached block of length bytes, laid out by layOut (which
    // returns the user pointer), registered and counted on the calling thread's shard. Null (nothing
    // changed) when no block is cached or the registration fails; the caller then takes the long road.
    typedef char* (*BlockLayOut)(char* block, size_t size, size_t alignment);
    void* AllocateCached(size_t length, size_t size, size_t alignment, BlockLayOut layOut);
    // The common free in one step: when the calling thread's shard holds the block it is unregistered
    // and counted there, and its system block (blockOf gives its start and cache length from the user
    // pointer and size) goes to the thread's cache. kFreedOwn: done; kFreedNotKept: unregistered, the
    // caller frees systemBlock; kNotOwn: nothing changed (the caller tries Unregister).
    enum OwnFreeResult
    {
        kNotOwn,
        kFreedOwn,
        kFreedNotKept,
    };
    typedef char* (*BlockOf)(const void* ptr, size_t size, size_t& length);
    OwnFreeResult FreeOwnCached(const void* ptr, BlockSizeReader readSize, BlockOf blockOf,
                                void*& systemBlock);

    // Small blocks (1 to kSmallBlockMaxSize bytes, alignment 16) on the calling thread's heap, see
    // SmallBlockHeap.h. Null (nothing changed) when the system refuses a slab.
    void* AllocateSmall(size_t size);
    enum SmallFreeResult
    {
        kNotSmall,     // not in a slab of this set: the caller looks further
        kSmallFreed,   // a live small block, freed
        kSmallNotLive, // in a slab of this set but no live block start: nothing changed
    };
    SmallFreeResult FreeSmall(void* ptr);
    // Whether ptr lies in a slab of this set; live is set when it is a live block start (size then
    // holds its size).
    bool FindSmall(const void* ptr, bool& live, size_t& size) const;
    // Moving a live small block of this set (reallocation): its bytes leave the statistics before the
    // new block is taken, as a reallocation in place counts them (leaving false puts them back when
    // that fails); FreeMovedSmall then frees the block without counting it again.
    void CountSmallMove(const void* ptr, size_t size, bool leaving);
    void FreeMovedSmall(void* ptr);
    // Makes this set's heaps the inline road of the label Default, or ends that road.
    void ServeInlineRoad(bool serve);

    size_t GetUsedBytes() const;
    size_t GetPeakUsedBytes() const { return m_PeakUsedBytes.load(std::memory_order_relaxed); }
    uint32_t GetAllocationCount() const;
    // The per-block estimate of every live block plus the bytes of the pointer tables.
    size_t GetBookkeepingBytes() const;
    size_t GetReservedBytes() const { return GetUsedBytes() + m_BookkeepingPerBlock * GetAllocationCount(); }

    // True exactly once per allocator: after the first address whose 4 GiB region went beyond the
    // table's fixed regions (in any shard).
    bool TakeOverflowNotice();

private:
    Shard* CurrentShard();
    Shard* PeekCurrentShard() const;
    Shard* AdoptShard();
    void ChargeBeyondCredit(Shard* shard, size_t size);
    void CountAllocationLocked(Shard* shard, size_t size, bool& beyondCredit);
    void AddCreditLocked(Shard* shard, size_t bytes);
    void NoteOverflow();
    template <class Visit> bool ForEachShard(Shard* first, Visit visit) const;
    template <class Read> int64_t SumOverShards(Read read) const;
    bool UnregisterFrom(Shard* shard, const void* ptr, BlockSizeReader readSize, size_t& size);
    void* AllocateSmallSlow(Shard* shard, size_t size);
    void ChargeSmall(Shard* shard);
    void TakeBackCreditLocked();
    void NoteInlineRoad(Shard* shard);

    const uint64_t m_Serial;
    const size_t m_BookkeepingPerBlock;
    std::atomic<Shard*> m_Shards;
    // Guards the shard list's growth and the peak accounting below.
    mutable Mutex m_Mutex;
    // Live bytes plus every shard's credit; never above the peak.
    size_t m_AccountedBytes;
    std::atomic<size_t> m_PeakUsedBytes;
    // Set when a shard's credit turns from 0 to more, cleared before credit is taken back: while it is
    // clear, an allocation that raises the peak (a growing heap) need not visit every shard.
    std::atomic<bool> m_CreditOutstanding;
    // Set once a small block was charged: small heaps gain credit as they free, without the lock.
    bool m_SmallRoadUsed;
    std::atomic<bool> m_ServesInlineRoad;
    std::atomic<bool> m_OverflowNoticePending;
    std::atomic<bool> m_OverflowNoticeGiven;
};
