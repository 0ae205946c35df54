#pragma once
// The small-block road of the default heap allocators: requests of 1-4096 bytes with an alignment of
// at most 16 are served from 64 KiB slabs that one thread owns, without a lock.
//
// A slab holds blocks of one size class. Each block is [free-list link, 8 bytes][header, 8 bytes]
// [user bytes of the class size]; the header has the same form as the allocator's other blocks
// ((size << 1), no gap) while the block is live and reads 1 while it is free. Every slab is entered in
// a process-wide registry keyed by its 64 KiB-aligned address, so that the owner of any pointer is
// found without touching the memory behind it: a slab answers for exactly the starts of its blocks
// that are live.
//
// A thread's heap (one per thread and allocator, kept in the allocator's shard for that thread) has a
// free list per class. Only the owner pops and pushes them; a block freed on another thread is marked
// free there, counted in the owner's remote counters and pushed onto the owner's remote stack, which
// the owner drains when a class runs empty. So statistics and ownership answers are exact at once.
//
// The peak of live bytes stays exact the way the allocator's other blocks keep it: a heap may hold up
// to its limit (live bytes plus credit granted by the allocator) without asking anyone; beyond it the
// allocator's slow path charges the excess, taking back other heaps' credit first when the peak would
// rise. Only a credit taken back while its owner is allocating at that very moment can let one such
// allocation pass the peak unseen; the owner's next allocation charges it.
//
// The label Default reaches the calling thread's heap of the label's allocator inline (see
// MemoryManager.h): a thread-local reference, valid while its generation matches the process-wide one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/AllocationUtility.h"

class HeapShardSet;
struct SmallBlockHeap;

constexpr size_t kSmallBlockMaxSize = 4096;
// Classes: 16 to 1024 bytes in steps of 16, then 1280 to 4096 in steps of 256.
constexpr unsigned kSmallBlockClassCount = 76;
constexpr size_t kSmallBlockSlabSize = 65536;
constexpr size_t kSmallBlockSlabHeaderSize = 64;
constexpr size_t kSmallBlockOverhead = 16; // link and header in front of the user bytes
constexpr size_t kSmallBlockFirstUserOffset = kSmallBlockSlabHeaderSize + kSmallBlockOverhead;
constexpr uint64_t kSmallBlockFreeHeader = 1;

// size: 1 to kSmallBlockMaxSize.
constexpr unsigned SmallBlockClassOf(size_t size)
{
    return size <= 1024 ? static_cast<unsigned>((size - 1) >> 4)
                        : static_cast<unsigned>(60 + ((size - 1) >> 8));
}

constexpr size_t SmallBlockClassSize(unsigned classIndex)
{
    return classIndex < 64 ? (classIndex + 1) * 16 : (classIndex - 59) * 256;
}

static_assert(SmallBlockClassOf(1) == 0 && SmallBlockClassOf(16) == 0 && SmallBlockClassOf(17) == 1);
static_assert(SmallBlockClassOf(1024) == 63 && SmallBlockClassOf(1025) == 64 &&
              SmallBlockClassOf(1280) == 64);
static_assert(SmallBlockClassOf(1281) == 65 &&
              SmallBlockClassOf(kSmallBlockMaxSize) == kSmallBlockClassCount - 1);
static_assert(SmallBlockClassSize(63) == 1024 && SmallBlockClassSize(64) == 1280);
static_assert(SmallBlockClassSize(kSmallBlockClassCount - 1) == kSmallBlockMaxSize);
static_assert(kSmallBlockFirstUserOffset % 16 == 0);

struct alignas(64) SmallBlockSlab
{
    SmallBlockHeap* heap; // fixed while the slab is registered
    SmallBlockSlab* next; // in the owner's list
    uint32_t classIndex;
    uint32_t stride;     // class size + kSmallBlockOverhead
    uint32_t reciprocal; // ceil(2^32 / stride): (offset * reciprocal) >> 32 == offset / stride below 64 KiB
    uint32_t span;       // block count * stride

    // Whether ptr is the user start of one of the slab's blocks (live or not).
    bool IsBlockStart(const void* ptr) const
    {
        uint64_t offset =
            static_cast<uint64_t>(static_cast<const char*>(ptr) - reinterpret_cast<const char*>(this)) -
            kSmallBlockFirstUserOffset;
        return offset < span && ((offset * reciprocal) >> 32) * stride == offset;
    }
};
static_assert(sizeof(SmallBlockSlab) == kSmallBlockSlabHeaderSize);

// Link and header words. They may be read by another thread (an ownership question about a block
// being freed), so they are accessed atomically; relaxed ordering suffices, the hand-over of a block
// between threads is ordered by the program or by the remote stack.
inline uint64_t SmallBlockLoadHeader(const void* user)
{
    return __atomic_load_n(reinterpret_cast<const uint64_t*>(static_cast<const char*>(user) - 8),
                           __ATOMIC_RELAXED);
}
inline void SmallBlockStoreHeader(void* user, uint64_t value)
{
    __atomic_store_n(reinterpret_cast<uint64_t*>(static_cast<char*>(user) - 8), value, __ATOMIC_RELAXED);
}
inline char* SmallBlockLoadLink(const void* user)
{
    return __atomic_load_n(reinterpret_cast<char* const*>(static_cast<const char*>(user) - 16),
                           __ATOMIC_RELAXED);
}
inline void SmallBlockStoreLink(void* user, char* next)
{
    __atomic_store_n(reinterpret_cast<char**>(static_cast<char*>(user) - 16), next, __ATOMIC_RELAXED);
}

// The registry: 2^15 roots of 4 GiB each (47-bit addresses), leaves of 2^16 slab entries created on
// first use and kept for the life of the process.
struct SmallBlockRegistry
{
    typedef std::atomic<SmallBlockSlab*> Leaf;
    static constexpr unsigned kRootCount = 1u << 15;
    static constexpr unsigned kLeafCount = 1u << 16;
    static inline constinit std::atomic<Leaf*> s_Roots[kRootCount] = {};

    // The registered slab that holds ptr, or null.
    static SmallBlockSlab* Find(const void* ptr)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        Leaf* leaf = s_Roots[(address >> 32) & (kRootCount - 1)].load(std::memory_order_acquire);
        if (leaf == nullptr)
            return nullptr;
        SmallBlockSlab* slab = leaf[(address >> 16) & (kLeafCount - 1)].load(std::memory_order_acquire);
        if (reinterpret_cast<uintptr_t>(slab) != (address & ~uintptr_t(kSmallBlockSlabSize - 1)))
            return nullptr; // none, or an address beyond 47 bits that shares the entry
        return slab;
    }
    // False when the system refuses memory for a leaf.
    static bool Enter(SmallBlockSlab* slab);
    static void Remove(SmallBlockSlab* slab);
};

struct SmallBlockHeap
{
    // Owner only.
    char* freeList[kSmallBlockClassCount] = {};
    char* freshNext[kSmallBlockClassCount] = {}; // blocks of the class's newest slab never handed out
    char* freshEnd[kSmallBlockClassCount] = {};
    SmallBlockSlab* slabs = nullptr;
    HeapShardSet* set = nullptr;
    // Written by the owner, read by the statistics.
    std::atomic<int64_t> usedBytes{0};
    std::atomic<int64_t> allocationCount{0};
    // Live bytes plus credit; written under the set's lock (by the owner to raise it, by another
    // thread to take credit back), read by the owner.
    std::atomic<int64_t> limit{0};
    // Blocks freed by other threads, and their bytes and count (not yet taken off the owner's own).
    alignas(64) std::atomic<char*> remoteFrees{nullptr};
    std::atomic<int64_t> remoteFreedBytes{0};
    std::atomic<int64_t> remoteFreedCount{0};

    // A block from the class's free list while the limit allows it; null sends the caller to the
    // slow road (HeapShardSet::AllocateSmall).
    [[gnu::always_inline]] void* TryAllocate(size_t size)
    {
        unsigned classIndex = SmallBlockClassOf(size);
        char* user = freeList[classIndex];
        if (__builtin_expect(user == nullptr, 0))
            return nullptr;
        int64_t used = usedBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        if (__builtin_expect(used > limit.load(std::memory_order_relaxed), 0))
            return nullptr;
        freeList[classIndex] = SmallBlockLoadLink(user);
        usedBytes.store(used, std::memory_order_relaxed);
        allocationCount.store(allocationCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        SmallBlockStoreHeader(user, static_cast<uint64_t>(size) << 1);
        VELMO_UNPOISON_MEMORY(user, size);
        return user;
    }

    // Frees a live block of one of this heap's slabs (the calling thread owns the heap). False, with
    // nothing changed, for any other pointer.
    [[gnu::always_inline]] bool TryFreeOwn(void* ptr)
    {
        SmallBlockSlab* slab = SmallBlockRegistry::Find(ptr);
        if (slab == nullptr || slab->heap != this || !slab->IsBlockStart(ptr))
            return false;
        uint64_t header = SmallBlockLoadHeader(ptr);
        if (__builtin_expect((header & 1) != 0, 0))
            return false; // already free
        FreeOwnLive(slab, static_cast<char*>(ptr), static_cast<int64_t>(header >> 1));
        return true;
    }

    [[gnu::always_inline]] void FreeOwnLive(SmallBlockSlab* slab, char* user, int64_t size)
    {
        PushOwn(slab, user);
        usedBytes.store(usedBytes.load(std::memory_order_relaxed) - size, std::memory_order_relaxed);
        allocationCount.store(allocationCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    // Marks a live block free and files it in its class's free list (owner only; not counted).
    [[gnu::always_inline]] void PushOwn(SmallBlockSlab* slab, char* user)
    {
        SmallBlockStoreHeader(user, kSmallBlockFreeHeader);
        VELMO_POISON_MEMORY(user, slab->stride - kSmallBlockOverhead);
        SmallBlockStoreLink(user, freeList[slab->classIndex]);
        freeList[slab->classIndex] = user;
    }

    // Slow road (SmallBlockHeap.cpp), owner only unless said otherwise.
    // A block of the class never handed out, from the class's newest slab or a new one; null when the
    // system refuses memory.
    char* TakeFreshBlock(unsigned classIndex);
    // Files the blocks other threads freed into the free lists and takes their bytes and count off.
    void CollectRemoteFrees();
    // Any thread but the owner: frees a live block of this heap.
    void FreeRemote(SmallBlockSlab* slab, char* user, int64_t size);
    // Any thread but the owner: marks a live block free and hands it back to the owner (not counted).
    void PushRemote(SmallBlockSlab* slab, char* user);
    // Live bytes, counting the blocks other threads freed (any thread; exact once they are quiet).
    int64_t GetLiveBytes() const
    {
        return usedBytes.load(std::memory_order_relaxed) - remoteFreedBytes.load(std::memory_order_relaxed);
    }
    int64_t GetLiveCount() const
    {
        return allocationCount.load(std::memory_order_relaxed) -
               remoteFreedCount.load(std::memory_order_relaxed);
    }
    bool HasLiveBlock(const SmallBlockSlab* slab) const;
    // Empties the heap (its set is going away): every slab leaves the registry, and the slabs without
    // a live block go back to the system.
    void ReleaseAll();
};

// The calling thread's heap of the allocator that serves the label Default, reached inline.
struct SmallBlockInlineRoad
{
    static constexpr uint64_t kDisabled = ~uint64_t(0);
    struct ThreadState
    {
        SmallBlockHeap* heap;
        uint64_t generation; // 0 until the thread has a heap
    };
    static inline constinit thread_local ThreadState s_Thread = {nullptr, 0};
    static inline constinit std::atomic<uint64_t> s_Generation{kDisabled};

    // Every thread's reference becomes stale; requests take the manager's road.
    static void Close() { s_Generation.store(kDisabled, std::memory_order_relaxed); }

    static SmallBlockHeap* CurrentHeap()
    {
        ThreadState& state = s_Thread;
        return state.generation == s_Generation.load(std::memory_order_relaxed) ? state.heap : nullptr;
    }
    [[gnu::always_inline]] static void* TryAllocate(size_t size)
    {
        SmallBlockHeap* heap = CurrentHeap();
        return heap != nullptr ? heap->TryAllocate(size) : nullptr;
    }
    [[gnu::always_inline]] static bool TryFree(void* ptr)
    {
        SmallBlockHeap* heap = CurrentHeap();
        return heap != nullptr && heap->TryFreeOwn(ptr);
    }
};
