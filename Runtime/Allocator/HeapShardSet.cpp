#include "Runtime/Allocator/HeapShardSet.h"
#include "Runtime/Allocator/SizeClassBlockCache.h"
#include <sched.h>
#include <cstdlib>
#include <new>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VELMO_HEAP_SHARD_KNOWS_SINGLE_THREAD 1
#endif

struct alignas(64) HeapShardSet::Shard
{
    // Taken by the owner on every call, by other threads only to search or to take back credit.
    std::atomic<uint32_t> lock{0};
    // The owning thread's token, 0 while no thread owns the shard.
    std::atomic<uintptr_t> owner{0};
    // The set it belongs to (0 in the pool); a thread's cached reference is valid while it matches.
    std::atomic<uint64_t> serial{0};
    Shard* next = nullptr; // in the set's list (fixed once published) or in the pool
    AllocationPointerTable table;
    // Written under the lock, read by the statistics without it.
    std::atomic<int64_t> usedBytes{0};
    std::atomic<int64_t> allocationCount{0};
    size_t credit = 0; // under the lock
    SizeClassBlockCache blockCache = {}; // owner only
    SmallBlockHeap small;
};

namespace
{
// Credit handed to a shard at most at once from the headroom below the peak.
constexpr size_t kHeapShardCreditGrant = 256 * 1024;
constexpr int kHeapShardCacheSlots = 8;
static_assert(HeapShardSet::kBlockCacheStep == SizeClassBlockCache::kStep);

std::atomic<uint64_t> gHeapShardSerial{0};
Mutex gHeapShardPoolMutex;
HeapShardSet::Shard* gHeapShardPool = nullptr;

bool HeapShardProcessIsSingleThreaded()
{
#if defined(VELMO_HEAP_SHARD_KNOWS_SINGLE_THREAD)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

// While the process has a single thread (the C library's flag, which turns false before a second
// thread starts) the lock is taken with a plain store, as the engine's Mutex does.
class HeapShardLock
{
public:
    explicit HeapShardLock(std::atomic<uint32_t>& word) : m_Word(word)
    {
        if (HeapShardProcessIsSingleThreaded() && m_Word.load(std::memory_order_relaxed) == 0)
            m_Word.store(1, std::memory_order_relaxed);
        else if (__builtin_expect(m_Word.exchange(1, std::memory_order_acquire) != 0, 0))
            LockContended();
    }
    ~HeapShardLock() { m_Word.store(0, std::memory_order_release); }
    HeapShardLock(const HeapShardLock&) = delete;
    HeapShardLock& operator=(const HeapShardLock&) = delete;

private:
    void LockContended()
    {
        for (int spins = 0;; ++spins)
        {
            if (m_Word.load(std::memory_order_relaxed) == 0 && m_Word.exchange(1, std::memory_order_acquire) == 0)
                return;
            if (spins < 64)
                __builtin_ia32_pause();
            else
                sched_yield(); // the holder may have been preempted
        }
    }
    std::atomic<uint32_t>& m_Word;
};

// The calling thread's shard of each set it used recently, by set serial. Trivially destructible, so
// the lookup costs no guard; the exit hook below gives the shards up when the thread ends.
struct HeapShardThreadCache
{
    uint64_t serial[kHeapShardCacheSlots];
    HeapShardSet::Shard* shard[kHeapShardCacheSlots];
    bool exitHookInstalled;
    bool exiting;
};
thread_local HeapShardThreadCache tHeapShardCache;

uintptr_t HeapShardThreadToken()
{
    return reinterpret_cast<uintptr_t>(&tHeapShardCache);
}

void ReleaseHeapShard(uint64_t serial, HeapShardSet::Shard* shard)
{
    if (shard == nullptr)
        return;
    // The heap may go to another thread now: the inline road must not reach it from here any more.
    SmallBlockInlineRoad::ThreadState& road = SmallBlockInlineRoad::s_Thread;
    if (road.heap == &shard->small)
        road = {nullptr, 0};
    if (shard->serial.load(std::memory_order_acquire) != serial)
        return; // its set is gone and the shard was recycled
    uintptr_t token = HeapShardThreadToken();
    shard->owner.compare_exchange_strong(token, 0, std::memory_order_release, std::memory_order_relaxed);
}

struct HeapShardThreadExit
{
    ~HeapShardThreadExit()
    {
        HeapShardThreadCache& cache = tHeapShardCache;
        cache.exiting = true;
        for (int i = 0; i < kHeapShardCacheSlots; ++i)
        {
            ReleaseHeapShard(cache.serial[i], cache.shard[i]);
            cache.serial[i] = 0;
            cache.shard[i] = nullptr;
        }
    }
    void Install() {}
};

void InstallHeapShardThreadExit()
{
    HeapShardThreadCache& cache = tHeapShardCache;
    if (cache.exitHookInstalled || cache.exiting)
        return; // a thread that is ending keeps what it takes now; the shard stays registered
    cache.exitHookInstalled = true;
    thread_local HeapShardThreadExit hook;
    hook.Install();
}

// Shards come from the system heap and never go back: a set being destroyed pools them.
HeapShardSet::Shard* TakeHeapShard()
{
    {
        Mutex::AutoLock lock(gHeapShardPoolMutex);
        if (HeapShardSet::Shard* shard = gHeapShardPool)
        {
            gHeapShardPool = shard->next;
            shard->next = nullptr;
            return shard;
        }
    }
    void* storage = nullptr;
    if (posix_memalign(&storage, alignof(HeapShardSet::Shard), sizeof(HeapShardSet::Shard)) != 0)
        return nullptr;
    return new (storage) HeapShardSet::Shard();
}

void PoolHeapShard(HeapShardSet::Shard* shard)
{
    shard->blockCache.ReleaseAll();
    shard->small.ReleaseAll();
    // The tables go; the blocks they recorded are no longer this allocator's business.
    shard->table.~AllocationPointerTable();
    new (&shard->table) AllocationPointerTable();
    shard->usedBytes.store(0, std::memory_order_relaxed);
    shard->allocationCount.store(0, std::memory_order_relaxed);
    shard->credit = 0;
    shard->owner.store(0, std::memory_order_relaxed);
    shard->serial.store(0, std::memory_order_release);
    Mutex::AutoLock lock(gHeapShardPoolMutex);
    shard->next = gHeapShardPool;
    gHeapShardPool = shard;
}
}

HeapShardSet::HeapShardSet(size_t bookkeepingPerBlock)
    : m_Serial(gHeapShardSerial.fetch_add(1, std::memory_order_relaxed) + 1),
      m_BookkeepingPerBlock(bookkeepingPerBlock), m_Shards(nullptr), m_AccountedBytes(0), m_PeakUsedBytes(0),
      m_CreditOutstanding(false), m_SmallRoadUsed(false), m_ServesInlineRoad(false),
      m_OverflowNoticePending(false), m_OverflowNoticeGiven(false)
{
}

HeapShardSet::~HeapShardSet()
{
    if (m_ServesInlineRoad.load(std::memory_order_relaxed))
        ServeInlineRoad(false);
    Shard* shard = m_Shards.load(std::memory_order_acquire);
    while (shard != nullptr)
    {
        Shard* next = shard->next;
        PoolHeapShard(shard);
        shard = next;
    }
}

// The calling thread's shard, taken on first use: one it gave up earlier, one whose thread ended, a
// pooled one or a new one. Null only when the system refuses memory for a new shard.
inline HeapShardSet::Shard* HeapShardSet::CurrentShard()
{
    int slot = static_cast<int>(m_Serial % kHeapShardCacheSlots);
    if (__builtin_expect(tHeapShardCache.serial[slot] == m_Serial, 1))
        return tHeapShardCache.shard[slot];
    return AdoptShard();
}

inline HeapShardSet::Shard* HeapShardSet::PeekCurrentShard() const
{
    int slot = static_cast<int>(m_Serial % kHeapShardCacheSlots);
    return tHeapShardCache.serial[slot] == m_Serial ? tHeapShardCache.shard[slot] : nullptr;
}

HeapShardSet::Shard* HeapShardSet::AdoptShard()
{
    InstallHeapShardThreadExit();
    HeapShardThreadCache& cache = tHeapShardCache;
    int slot = static_cast<int>(m_Serial % kHeapShardCacheSlots);
    ReleaseHeapShard(cache.serial[slot], cache.shard[slot]); // the slot's previous set
    cache.serial[slot] = 0;
    cache.shard[slot] = nullptr;
    uintptr_t token = HeapShardThreadToken();
    Shard* adopted = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (Shard* shard = m_Shards.load(std::memory_order_acquire); shard != nullptr && adopted == nullptr;
             shard = shard->next)
        {
            uintptr_t expected = 0;
            if (shard->owner.load(std::memory_order_relaxed) == 0 &&
                shard->owner.compare_exchange_strong(expected, token, std::memory_order_acquire))
                adopted = shard;
        }
        if (adopted == nullptr)
        {
            adopted = TakeHeapShard();
            if (adopted == nullptr)
                return nullptr;
            adopted->owner.store(token, std::memory_order_relaxed);
            adopted->serial.store(m_Serial, std::memory_order_relaxed);
            adopted->small.set = this;
            adopted->next = m_Shards.load(std::memory_order_relaxed);
            m_Shards.store(adopted, std::memory_order_release);
        }
    }
    cache.serial[slot] = m_Serial;
    cache.shard[slot] = adopted;
    return adopted;
}

// Visits first (when not null), then every other shard, until visit answers true.
template <class Visit>
bool HeapShardSet::ForEachShard(Shard* first, Visit visit) const
{
    if (first != nullptr && visit(first))
        return true;
    for (Shard* shard = m_Shards.load(std::memory_order_acquire); shard != nullptr; shard = shard->next)
        if (shard != first && visit(shard))
            return true;
    return false;
}

void HeapShardSet::CountAllocationLocked(Shard* shard, size_t size, bool& beyondCredit)
{
    shard->usedBytes.store(shard->usedBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size),
                           std::memory_order_relaxed);
    shard->allocationCount.store(shard->allocationCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (shard->credit >= size)
    {
        shard->credit -= size;
        beyondCredit = false;
    }
    else
    {
        beyondCredit = true;
    }
    if (__builtin_expect(shard->table.TakeOverflowNotice(), 0))
        NoteOverflow();
}

void HeapShardSet::NoteOverflow()
{
    if (!m_OverflowNoticeGiven.exchange(true, std::memory_order_relaxed))
        m_OverflowNoticePending.store(true, std::memory_order_relaxed);
}

bool HeapShardSet::TakeOverflowNotice()
{
    return m_OverflowNoticePending.load(std::memory_order_relaxed) &&
           m_OverflowNoticePending.exchange(false, std::memory_order_relaxed);
}

// An allocation the shard's credit does not cover: the bytes are accounted for the whole set, and when
// that passes the peak every shard's credit is taken back first, so the peak is raised only by live
// bytes. The shard then gets credit from the headroom left below the peak.
void HeapShardSet::ChargeBeyondCredit(Shard* shard, size_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    m_AccountedBytes += size;
    size_t peak = m_PeakUsedBytes.load(std::memory_order_relaxed);
    if (m_AccountedBytes > peak && (m_CreditOutstanding.load(std::memory_order_relaxed) || m_SmallRoadUsed))
        TakeBackCreditLocked();
    if (m_AccountedBytes > peak)
    {
        peak = m_AccountedBytes;
        m_PeakUsedBytes.store(peak, std::memory_order_relaxed);
    }
    size_t grant = peak - m_AccountedBytes;
    if (grant > kHeapShardCreditGrant)
        grant = kHeapShardCreditGrant;
    if (grant != 0)
    {
        HeapShardLock shardLock(shard->lock);
        AddCreditLocked(shard, grant);
        m_AccountedBytes += grant;
    }
}

// Under m_Mutex: every shard's credit is taken back, so that the accounted bytes are the live bytes.
void HeapShardSet::TakeBackCreditLocked()
{
    if (m_CreditOutstanding.load(std::memory_order_relaxed))
    {
        // Credit added to a shard after its visit below finds the flag clear (the visit's lock orders
        // them) and sets it again; credit added before the visit is taken back now.
        m_CreditOutstanding.store(false, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        for (Shard* other = m_Shards.load(std::memory_order_acquire); other != nullptr; other = other->next)
        {
            HeapShardLock otherLock(other->lock);
            m_AccountedBytes -= other->credit;
            other->credit = 0;
        }
    }
    if (!m_SmallRoadUsed)
        return;
    // A small heap's credit is its limit above its live bytes (it grows as its owner frees, without
    // the lock); an owner that passed its limit while it was lowered (negative credit) is charged here.
    for (Shard* other = m_Shards.load(std::memory_order_acquire); other != nullptr; other = other->next)
    {
        int64_t live = other->small.GetLiveBytes();
        int64_t credit = other->small.limit.load(std::memory_order_relaxed) - live;
        if (credit == 0)
            continue;
        other->small.limit.store(live, std::memory_order_relaxed);
        m_AccountedBytes -= static_cast<size_t>(credit);
    }
}

void HeapShardSet::AddCreditLocked(Shard* shard, size_t bytes)
{
    // Read before written: while the flag stays set (the usual case) the shards share its line.
    if (!m_CreditOutstanding.load(std::memory_order_relaxed))
        m_CreditOutstanding.store(true, std::memory_order_relaxed);
    shard->credit += bytes;
}

// ---- Small blocks ----------------------------------------------------------------------------------

void HeapShardSet::ServeInlineRoad(bool serve)
{
    static std::atomic<uint64_t> generations{0};
    m_ServesInlineRoad.store(serve, std::memory_order_relaxed);
    SmallBlockInlineRoad::s_Generation.store(serve ? generations.fetch_add(1, std::memory_order_relaxed) + 1
                                                   : SmallBlockInlineRoad::kDisabled,
                                             std::memory_order_relaxed);
}

void HeapShardSet::NoteInlineRoad(Shard* shard)
{
    uint64_t generation = SmallBlockInlineRoad::s_Generation.load(std::memory_order_relaxed);
    if (generation != SmallBlockInlineRoad::kDisabled)
        SmallBlockInlineRoad::s_Thread = {&shard->small, generation};
}

void* HeapShardSet::AllocateSmall(size_t size)
{
    Shard* shard = CurrentShard();
    if (shard == nullptr)
        return nullptr;
    if (m_ServesInlineRoad.load(std::memory_order_relaxed))
        NoteInlineRoad(shard);
    if (void* user = shard->small.TryAllocate(size))
        return user;
    return AllocateSmallSlow(shard, size);
}

void* HeapShardSet::AllocateSmallSlow(Shard* shard, size_t size)
{
    SmallBlockHeap& heap = shard->small;
    heap.CollectRemoteFrees();
    unsigned classIndex = SmallBlockClassOf(size);
    char* user = heap.freeList[classIndex];
    if (user != nullptr)
        heap.freeList[classIndex] = SmallBlockLoadLink(user);
    else if ((user = heap.TakeFreshBlock(classIndex)) == nullptr)
        return nullptr;
    int64_t used = heap.usedBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
    heap.usedBytes.store(used, std::memory_order_relaxed);
    heap.allocationCount.store(heap.allocationCount.load(std::memory_order_relaxed) + 1,
                               std::memory_order_relaxed);
    SmallBlockStoreHeader(user, static_cast<uint64_t>(size) << 1);
    VELMO_UNPOISON_MEMORY(user, size);
    if (heap.GetLiveBytes() > heap.limit.load(std::memory_order_relaxed))
        ChargeSmall(shard);
    return user;
}

// The owner's heap passed its limit (its live bytes already count the new block): the excess is
// accounted for the whole set, the peak follows as for the other blocks, and the heap gets credit from
// the headroom left below the peak.
void HeapShardSet::ChargeSmall(Shard* shard)
{
    SmallBlockHeap& heap = shard->small;
    Mutex::AutoLock lock(m_Mutex);
    m_SmallRoadUsed = true;
    int64_t live = heap.GetLiveBytes();
    int64_t excess = live - heap.limit.load(std::memory_order_relaxed);
    if (excess <= 0)
        return; // another thread's charge took it into account meanwhile
    heap.limit.store(live, std::memory_order_relaxed);
    m_AccountedBytes += static_cast<size_t>(excess);
    size_t peak = m_PeakUsedBytes.load(std::memory_order_relaxed);
    if (m_AccountedBytes > peak)
        TakeBackCreditLocked();
    if (m_AccountedBytes > peak)
    {
        peak = m_AccountedBytes;
        m_PeakUsedBytes.store(peak, std::memory_order_relaxed);
    }
    size_t grant = peak - m_AccountedBytes;
    if (grant > kHeapShardCreditGrant)
        grant = kHeapShardCreditGrant;
    heap.limit.store(heap.limit.load(std::memory_order_relaxed) + static_cast<int64_t>(grant),
                     std::memory_order_relaxed);
    m_AccountedBytes += grant;
}

HeapShardSet::SmallFreeResult HeapShardSet::FreeSmall(void* ptr)
{
    SmallBlockSlab* slab = SmallBlockRegistry::Find(ptr);
    if (slab == nullptr || slab->heap->set != this)
        return kNotSmall;
    if (!slab->IsBlockStart(ptr))
        return kSmallNotLive;
    uint64_t header = SmallBlockLoadHeader(ptr);
    if ((header & 1) != 0)
        return kSmallNotLive;
    Shard* own = PeekCurrentShard();
    if (own != nullptr && &own->small == slab->heap)
        own->small.FreeOwnLive(slab, static_cast<char*>(ptr), static_cast<int64_t>(header >> 1));
    else
        slab->heap->FreeRemote(slab, static_cast<char*>(ptr), static_cast<int64_t>(header >> 1));
    return kSmallFreed;
}

void HeapShardSet::CountSmallMove(const void* ptr, size_t size, bool leaving)
{
    SmallBlockHeap* heap = SmallBlockRegistry::Find(ptr)->heap;
    Shard* own = PeekCurrentShard();
    int64_t bytes = leaving ? -static_cast<int64_t>(size) : static_cast<int64_t>(size);
    int64_t count = leaving ? -1 : 1;
    if (own != nullptr && &own->small == heap)
    {
        heap->usedBytes.store(heap->usedBytes.load(std::memory_order_relaxed) + bytes,
                              std::memory_order_relaxed);
        heap->allocationCount.store(heap->allocationCount.load(std::memory_order_relaxed) + count,
                                    std::memory_order_relaxed);
    }
    else
    {
        heap->remoteFreedBytes.fetch_sub(bytes, std::memory_order_relaxed);
        heap->remoteFreedCount.fetch_sub(count, std::memory_order_relaxed);
    }
}

void HeapShardSet::FreeMovedSmall(void* ptr)
{
    SmallBlockSlab* slab = SmallBlockRegistry::Find(ptr);
    Shard* own = PeekCurrentShard();
    if (own != nullptr && &own->small == slab->heap)
        own->small.PushOwn(slab, static_cast<char*>(ptr));
    else
        slab->heap->PushRemote(slab, static_cast<char*>(ptr));
}

bool HeapShardSet::FindSmall(const void* ptr, bool& live, size_t& size) const
{
    SmallBlockSlab* slab = SmallBlockRegistry::Find(ptr);
    if (slab == nullptr || slab->heap->set != this)
        return false;
    live = false;
    if (slab->IsBlockStart(ptr))
    {
        uint64_t header = SmallBlockLoadHeader(ptr);
        live = (header & 1) == 0;
        size = static_cast<size_t>(header >> 1);
    }
    return true;
}

// ---- Pointer tables -----------------------------------------------------------------------------------

bool HeapShardSet::Register(const void* ptr, size_t size)
{
    Shard* shard = CurrentShard();
    if (shard == nullptr)
        return false;
    bool beyondCredit;
    {
        HeapShardLock lock(shard->lock);
        if (!shard->table.Register(ptr))
            return false;
        CountAllocationLocked(shard, size, beyondCredit);
    }
    if (beyondCredit)
        ChargeBeyondCredit(shard, size);
    return true;
}

void* HeapShardSet::AllocateCached(size_t length, size_t size, size_t alignment, BlockLayOut layOut)
{
    Shard* shard = CurrentShard();
    if (shard == nullptr)
        return nullptr;
    char* block = static_cast<char*>(shard->blockCache.Take(length));
    if (block == nullptr)
        return nullptr;
    char* user = layOut(block, size, alignment);
    bool beyondCredit;
    {
        HeapShardLock lock(shard->lock);
        if (__builtin_expect(!shard->table.Register(user), 0))
        {
            shard->blockCache.Keep(block, length); // just taken from there, so it fits again
            return nullptr;
        }
        CountAllocationLocked(shard, size, beyondCredit);
    }
    if (beyondCredit)
        ChargeBeyondCredit(shard, size);
    return user;
}

inline bool HeapShardSet::UnregisterFrom(Shard* shard, const void* ptr, BlockSizeReader readSize, size_t& size)
{
    HeapShardLock lock(shard->lock);
    if (!shard->table.Unregister(ptr))
        return false;
    size = readSize(ptr);
    shard->usedBytes.store(shard->usedBytes.load(std::memory_order_relaxed) - static_cast<int64_t>(size),
                           std::memory_order_relaxed);
    shard->allocationCount.store(shard->allocationCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    AddCreditLocked(shard, size); // freed bytes may be handed out again without raising the peak
    return true;
}

HeapShardSet::OwnFreeResult HeapShardSet::FreeOwnCached(const void* ptr, BlockSizeReader readSize,
                                                        BlockOf blockOf, void*& systemBlock)
{
    Shard* own = PeekCurrentShard();
    size_t size;
    if (own == nullptr || !UnregisterFrom(own, ptr, readSize, size))
        return kNotOwn;
    size_t length;
    systemBlock = blockOf(ptr, size, length);
    return own->blockCache.Keep(systemBlock, length) ? kFreedOwn : kFreedNotKept;
}

bool HeapShardSet::Unregister(const void* ptr, BlockSizeReader readSize, size_t& size)
{
    // Most blocks are freed on the thread that allocated them.
    Shard* own = PeekCurrentShard();
    if (own != nullptr && UnregisterFrom(own, ptr, readSize, size))
        return true;
    for (Shard* shard = m_Shards.load(std::memory_order_acquire); shard != nullptr; shard = shard->next)
        if (shard != own && UnregisterFrom(shard, ptr, readSize, size))
            return true;
    return false;
}

bool HeapShardSet::Contains(const void* ptr) const
{
    bool live;
    size_t size;
    if (FindSmall(ptr, live, size))
        return live;
    return ForEachShard(PeekCurrentShard(), [ptr](Shard* shard) {
        HeapShardLock lock(shard->lock);
        return shard->table.Contains(ptr);
    });
}

bool HeapShardSet::KeepBlock(void* block, size_t length)
{
    Shard* shard = PeekCurrentShard();
    return shard != nullptr && shard->blockCache.Keep(block, length);
}

HeapShardSet::Shard* HeapShardSet::Reserve()
{
    Shard* shard = CurrentShard();
    if (shard == nullptr)
        return nullptr;
    HeapShardLock lock(shard->lock);
    return shard->table.Reserve() ? shard : nullptr;
}

void HeapShardSet::RegisterReserved(Shard* shard, const void* ptr, size_t size)
{
    bool beyondCredit;
    {
        HeapShardLock lock(shard->lock);
        shard->table.RegisterReserved(ptr);
        shard->table.ReleaseReservation();
        CountAllocationLocked(shard, size, beyondCredit);
    }
    if (beyondCredit)
        ChargeBeyondCredit(shard, size);
}

void HeapShardSet::CancelReservation(Shard* shard)
{
    HeapShardLock lock(shard->lock);
    shard->table.ReleaseReservation();
}

// Sum of one counter over the shards. A shard's counters may be negative (blocks freed through it
// that another shard counted) and the sum may be read mid-update: never below 0.
template <class Read>
int64_t HeapShardSet::SumOverShards(Read read) const
{
    int64_t total = 0;
    ForEachShard(nullptr, [&total, &read](Shard* shard) {
        total += read(*shard);
        return false;
    });
    return total > 0 ? total : 0;
}

size_t HeapShardSet::GetUsedBytes() const
{
    return static_cast<size_t>(SumOverShards(
        [](const Shard& shard)
        { return shard.usedBytes.load(std::memory_order_relaxed) + shard.small.GetLiveBytes(); }));
}

uint32_t HeapShardSet::GetAllocationCount() const
{
    return static_cast<uint32_t>(SumOverShards(
        [](const Shard& shard)
        { return shard.allocationCount.load(std::memory_order_relaxed) + shard.small.GetLiveCount(); }));
}

size_t HeapShardSet::GetBookkeepingBytes() const
{
    int64_t tables = SumOverShards(
        [](const Shard& shard) { return static_cast<int64_t>(shard.table.GetBookkeepingBytes()); });
    return m_BookkeepingPerBlock * GetAllocationCount() + static_cast<size_t>(tables);
}
