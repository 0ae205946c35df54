#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace ThreadsafeLinearAllocatorDetail
{
constexpr size_t kMaxDistance = 0x7FFFFF; // 23 bits of the header word

// Headers lie in bytes marked unaddressable for the address sanitizer (see AllocationUtility.h).
inline uint64_t ReadHeaderWord(const void* ptr)
{
    return LoadUnchecked<uint64_t>(static_cast<const char*>(ptr) - 8);
}

inline void WriteHeaderWord(void* ptr, uint64_t word)
{
    StoreUnchecked(static_cast<char*>(ptr) - 8, word);
}

// The header word in front of a pointer that may belong to another allocator (see AllocationUtility.h).
VELMO_NO_SANITIZE_ADDRESS uint64_t ReadForeignHeaderWord(const void* ptr)
{
    return ReadHeaderWord(HideProvenance(ptr));
}

std::atomic<ThreadsafeLinearAllocator::IdleBlockHook> gIdleBlockHook{nullptr};

// Each thread remembers its frame counts in the last few allocators it used, by the allocators' serials
// (never reused, so an allocator that is gone is never matched). A table entry taken over by another
// allocator only means that the thread starts new counts when it comes back (its chunk is given up).
constexpr int kLocalCountsCapacity = 4;
struct LocalCounts
{
    uint64_t serial;
    void* counts;
    ThreadsafeLinearAllocator* allocator;
};
thread_local LocalCounts tLocalCounts[kLocalCountsCapacity];
thread_local unsigned tLocalCountsNext = 0;
std::atomic<uint64_t> gNextSerial{1};

// Chunks: blocks from this size on are handed out a sixteenth at a time.
constexpr uint32_t kMinChunkedBlockSize = 64 * 1024;
constexpr uint32_t kChunksPerBlock = 16;

// The allocators alive, so that a thread that ends (or forgets an allocator) gives its chunk back only
// to an allocator that still exists.
Mutex gLiveLinearMutex;
ThreadsafeLinearAllocator* gLiveLinearAllocators = nullptr;
} // namespace ThreadsafeLinearAllocatorDetail

// Gives up, under the list's lock, a chunk the calling thread holds in an allocator that may be gone.
struct ThreadsafeLinearAllocatorChunks
{
    static void RetireIfAlive(const ThreadsafeLinearAllocatorDetail::LocalCounts& entry)
    {
        using namespace ThreadsafeLinearAllocatorDetail;
        if (entry.counts == nullptr)
            return;
        Mutex::AutoLock lock(gLiveLinearMutex);
        for (ThreadsafeLinearAllocator* live = gLiveLinearAllocators; live != nullptr;
             live = live->m_LiveNext)
            if (live == entry.allocator && live->m_Serial == entry.serial)
                live->RetireChunk(static_cast<ThreadsafeLinearAllocator::ThreadFrameCounts*>(entry.counts));
    }
    static void ForgetThreadChunk() { ThreadsafeLinearAllocator::s_ThreadChunk = {0, nullptr}; }
    static void Link(ThreadsafeLinearAllocator* allocator)
    {
        using namespace ThreadsafeLinearAllocatorDetail;
        Mutex::AutoLock lock(gLiveLinearMutex);
        allocator->m_LivePrevious = nullptr;
        allocator->m_LiveNext = gLiveLinearAllocators;
        if (gLiveLinearAllocators != nullptr)
            gLiveLinearAllocators->m_LivePrevious = allocator;
        gLiveLinearAllocators = allocator;
    }
    static void Unlink(ThreadsafeLinearAllocator* allocator)
    {
        using namespace ThreadsafeLinearAllocatorDetail;
        Mutex::AutoLock lock(gLiveLinearMutex);
        if (allocator->m_LivePrevious != nullptr)
            allocator->m_LivePrevious->m_LiveNext = allocator->m_LiveNext;
        else
            gLiveLinearAllocators = allocator->m_LiveNext;
        if (allocator->m_LiveNext != nullptr)
            allocator->m_LiveNext->m_LivePrevious = allocator->m_LivePrevious;
    }
};

namespace ThreadsafeLinearAllocatorDetail
{
// At the end of a thread its chunks go back to their allocators.
struct ChunkThreadExit
{
    ~ChunkThreadExit()
    {
        ThreadsafeLinearAllocatorChunks::ForgetThreadChunk();
        for (LocalCounts& entry : tLocalCounts)
        {
            ThreadsafeLinearAllocatorChunks::RetireIfAlive(entry);
            entry = LocalCounts{0, nullptr, nullptr};
        }
    }
    void Install() {}
};
} // namespace ThreadsafeLinearAllocatorDetail

void ThreadsafeLinearAllocator::SetIdleBlockHookForTests(IdleBlockHook hook)
{
    ThreadsafeLinearAllocatorDetail::gIdleBlockHook.store(hook, std::memory_order_release);
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, uint32_t maxBlocks, const char* name)
    : BaseAllocator(name), m_Blocks(nullptr), m_CurrentBlock(-1), m_BlockCount(0), m_OverflowAllocations(0),
      m_BlockSize(static_cast<uint32_t>(blockSize < kMaxBlockSize ? blockSize : kMaxBlockSize)),
      m_MaxBlocks(maxBlocks < kMaxBlockCount ? maxBlocks : kMaxBlockCount), m_FrameIndex(0), m_LiveByFrame(),
      m_FrameBaseline(), m_ThreadCounts(nullptr),
      m_Serial(ThreadsafeLinearAllocatorDetail::gNextSerial.fetch_add(1, std::memory_order_relaxed)),
      m_ChunkSize(0), m_ChunkLiveCounts(0), m_LiveNext(nullptr), m_LivePrevious(nullptr)
{
    if (m_BlockSize >= ThreadsafeLinearAllocatorDetail::kMinChunkedBlockSize)
    {
        m_ChunkSize = m_BlockSize / ThreadsafeLinearAllocatorDetail::kChunksPerBlock;
        // Every allocation takes at least 32 bytes of a chunk (a 16-byte alignment and the header).
        m_ChunkLiveCounts = m_ChunkSize / 32 + 1;
    }
    ThreadsafeLinearAllocatorChunks::Link(this);
    m_Blocks =
        static_cast<Block*>(LowLevelAllocator::Malloc(sizeof(Block) * (m_MaxBlocks != 0 ? m_MaxBlocks : 1)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0; // everything overflows
        return;
    }
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}};
    Mutex::AutoLock lock(m_Mutex);
    AcquireBlockLocked();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    ThreadsafeLinearAllocatorChunks::Unlink(this);
    uint32_t count = m_BlockCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        VELMO_UNPOISON_MEMORY(m_Blocks[i].memory, m_BlockSize);
        LowLevelAllocator::Free(m_Blocks[i].memory);
    }
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    LowLevelAllocator::Free(m_Blocks);
    for (ThreadFrameCounts* counts = m_ThreadCounts.load(std::memory_order_acquire); counts != nullptr;)
    {
        ThreadFrameCounts* next = counts->next;
        counts->~ThreadFrameCounts();
        LowLevelAllocator::Free(counts);
        counts = next;
    }
}

ThreadsafeLinearAllocator::ThreadFrameCounts* ThreadsafeLinearAllocator::FindLocalFrameCounts()
{
    using namespace ThreadsafeLinearAllocatorDetail;
    for (LocalCounts& local : tLocalCounts)
    {
        if (local.serial == m_Serial)
        {
            if (m_ChunkSize != 0)
                s_ThreadChunk = ThreadChunkCache{m_Serial, static_cast<ThreadFrameCounts*>(local.counts)};
            return static_cast<ThreadFrameCounts*>(local.counts);
        }
    }
    void* memory = LowLevelAllocator::Malloc(sizeof(ThreadFrameCounts));
    if (memory == nullptr)
        return nullptr;
    ThreadFrameCounts* counts = new (memory) ThreadFrameCounts();
    for (std::atomic<int32_t>& live : counts->live)
        live.store(0, std::memory_order_relaxed);
    counts->chunkStart = counts->chunkEnd = counts->chunkFree = nullptr;
    counts->chunkBlock = 0;
    counts->chunkLive = 0;
    counts->next = m_ThreadCounts.load(std::memory_order_relaxed);
    while (!m_ThreadCounts.compare_exchange_weak(counts->next, counts, std::memory_order_release,
                                                 std::memory_order_relaxed))
    {
    }
    thread_local ChunkThreadExit exitHook;
    exitHook.Install();
    LocalCounts& entry = tLocalCounts[tLocalCountsNext++ % kLocalCountsCapacity];
    // A record that leaves the table gives its chunk up and is no longer the inline road's: a chunk
    // taken in it later would not be given back when the thread ends.
    if (s_ThreadChunk.counts == entry.counts)
        s_ThreadChunk = ThreadChunkCache{0, nullptr};
    ThreadsafeLinearAllocatorChunks::RetireIfAlive(entry);
    entry = LocalCounts{m_Serial, counts, this};
    if (m_ChunkSize != 0)
        s_ThreadChunk = ThreadChunkCache{m_Serial, counts};
    return counts;
}

void ThreadsafeLinearAllocator::CountLive(ThreadFrameCounts* local, uint32_t frame, int32_t delta)
{
    if (local != nullptr)
    {
        std::atomic<int32_t>& live = local->live[frame];
        live.store(live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
    else
    {
        m_LiveByFrame[frame].fetch_add(delta, std::memory_order_relaxed);
    }
}

int32_t ThreadsafeLinearAllocator::FrameLiveSum(uint32_t frame) const
{
    int32_t sum = m_LiveByFrame[frame].load(std::memory_order_relaxed);
    for (const ThreadFrameCounts* counts = m_ThreadCounts.load(std::memory_order_acquire); counts != nullptr;
         counts = counts->next)
        sum += counts->live[frame].load(std::memory_order_relaxed);
    return sum;
}

// A block that is not current is always overfilled (it stopped being current because an add failed on
// it), so a thread that still adds to it from an old read of the current index is refused. It is
// emptied only by an exchange from a state with no live allocation: an add that lands first makes the
// exchange fail (the block is left alone), one that lands after adds to the emptied block and gets its
// own bytes.
bool ThreadsafeLinearAllocator::MakeIdleBlockCurrentLocked()
{
    int32_t current = m_CurrentBlock.load(std::memory_order_relaxed);
    uint32_t count = m_BlockCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (static_cast<int32_t>(i) == current)
            continue;
        uint64_t state = m_Blocks[i].state.load(std::memory_order_seq_cst);
        if (LiveCountOf(state) != 0 ||
            !m_Blocks[i].state.compare_exchange_strong(state, 0, std::memory_order_seq_cst))
            continue;
        m_CurrentBlock.store(static_cast<int32_t>(i), std::memory_order_seq_cst);
        return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::AcquireBlockLocked()
{
    if (MakeIdleBlockCurrentLocked())
        return true;
    uint32_t count = m_BlockCount.load(std::memory_order_relaxed);
    if (count < m_MaxBlocks)
    {
        if (char* memory = static_cast<char*>(LowLevelAllocator::Malloc(m_BlockSize)))
        {
            VELMO_POISON_MEMORY(memory, m_BlockSize); // bytes are unmarked as they are handed out
            m_Blocks[count].memory = memory;
            m_Blocks[count].state.store(0, std::memory_order_relaxed);
            m_BlockCount.store(count + 1, std::memory_order_release);
            AdjustReservedBytes(static_cast<ptrdiff_t>(m_BlockSize));
            m_CurrentBlock.store(static_cast<int32_t>(count), std::memory_order_seq_cst);
            return true;
        }
    }
    // Every block is busy: none is current and requests overflow until the last free of a block makes
    // it current again. A free that lowered a count to 0 after the scan above may have read the current
    // index before this store and left the block alone; both sides are sequentially consistent (the
    // free lowers the count, then reads the index; this thread stores the index, then reads the
    // counts), so the second scan sees that block.
    m_CurrentBlock.store(-1, std::memory_order_seq_cst);
    return MakeIdleBlockCurrentLocked();
}

void* ThreadsafeLinearAllocator::WriteHeader(char* reserved, size_t size, size_t alignment,
                                             uint32_t blockIndex, bool overflow, ThreadFrameCounts* local)
{
    char* user = reinterpret_cast<char*>(
        AlignDownSize(reinterpret_cast<uintptr_t>(reserved) + alignment + 15, alignment));
    uint32_t frame = m_FrameIndex.load(std::memory_order_relaxed);
    StoreUnchecked(user - kHeaderSize, static_cast<uint64_t>(size));
    ThreadsafeLinearAllocatorDetail::WriteHeaderWord(
        user, MakeHeaderWord(blockIndex, overflow, static_cast<size_t>(user - reserved), kLiveMagic, frame));
    if (!overflow)
        VELMO_UNPOISON_MEMORY(user, size);
    CountLive(local, frame, 1);
    return user;
}

// The common case inline at its callers: the add lands in the current block.
inline bool ThreadsafeLinearAllocator::ReserveInCurrentBlock(size_t bytes, uint64_t liveCounts, uint32_t& index,
                                                             char*& reserved)
{
    int32_t current = m_CurrentBlock.load(std::memory_order_acquire);
    if (__builtin_expect(current >= 0, 1))
    {
        Block& block = m_Blocks[current];
        uint64_t total =
            UsedOf(block.state.fetch_add(liveCounts * kOneLive + bytes, std::memory_order_acq_rel)) + bytes;
        if (__builtin_expect(total <= m_BlockSize, 1))
        {
            index = static_cast<uint32_t>(current);
            reserved = block.memory + (total - bytes);
            return true;
        }
    }
    return ReserveAfterFullBlock(bytes, liveCounts, current, index, reserved);
}

// The add of ReserveInCurrentBlock failed on block current (or no block was current): another block
// becomes current and the add is retried.
bool ThreadsafeLinearAllocator::ReserveAfterFullBlock(size_t bytes, uint64_t liveCounts, int32_t current,
                                                      uint32_t& index, char*& reserved)
{
    for (;;)
    {
        if (current < 0)
            return false;
        // Full: make another block current unless someone already did. When the last live count
        // of a block drops here while no block is current, the same road brings it back.
        Block& block = m_Blocks[current];
        block.state.fetch_sub(liveCounts * kOneLive, std::memory_order_acq_rel);
        {
            Mutex::AutoLock lock(m_Mutex);
            int32_t now = m_CurrentBlock.load(std::memory_order_relaxed);
            // The add may have failed on a block that was emptied and made current again before this
            // thread got the lock: that block has room, so it stays current and the add is retried.
            // Only a block still overfilled is left, so a block that is not current always refuses
            // adds, and one is only emptied while no allocation of a stale thread can land in it.
            const bool stillFull = UsedOf(block.state.load(std::memory_order_relaxed)) > m_BlockSize;
            if (((now == current && stillFull) || now < 0) && !AcquireBlockLocked())
                return false;
        }
        current = m_CurrentBlock.load(std::memory_order_acquire);
        if (current < 0)
            return false;
        Block& next = m_Blocks[current];
        uint64_t total =
            UsedOf(next.state.fetch_add(liveCounts * kOneLive + bytes, std::memory_order_acq_rel)) + bytes;
        if (total <= m_BlockSize)
        {
            index = static_cast<uint32_t>(current);
            reserved = next.memory + (total - bytes);
            return true;
        }
    }
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (alignment + 15 > ThreadsafeLinearAllocatorDetail::kMaxDistance || size > SIZE_MAX - alignment - 15)
        return nullptr; // the distance would not fit in the header
    size_t need = size + alignment + 15;
    if (need <= m_ChunkSize / kChunkRequestShare)
    {
        if (ThreadFrameCounts* local = LocalFrameCounts())
            if (void* ptr = AllocateInChunk(local, size, alignment, need))
                return ptr;
    }
    if (need < m_BlockSize)
    {
        uint32_t index;
        char* reserved;
        if (ReserveInCurrentBlock(need, 1, index, reserved))
            return WriteHeader(reserved, size, alignment, index, false, LocalFrameCounts());
    }
    return AllocateOverflow(size, alignment, need);
}

// A bump in the thread's chunk; a chunk without room is given up for a new one. Null when no block
// can give a chunk (the request then takes the general road, which overflows).
void* ThreadsafeLinearAllocator::AllocateInChunk(ThreadFrameCounts* local, size_t size, size_t alignment,
                                                 size_t need)
{
    if (__builtin_expect(
            static_cast<size_t>(local->chunkEnd - local->chunkFree) < ((need + 15) & ~size_t(15)), 0))
    {
        RetireChunk(local);
        uint32_t index;
        char* reserved;
        if (!ReserveInCurrentBlock(m_ChunkSize, m_ChunkLiveCounts, index, reserved))
            return nullptr;
        local->chunkStart = local->chunkFree = reserved;
        local->chunkEnd = reserved + m_ChunkSize;
        local->chunkBlock = index;
        local->chunkLive = 0;
    }
    // Whole granules of 16 bytes, so that a chunk holds fewer allocations than the live counts it took.
    char* reserved = local->chunkFree;
    local->chunkFree = reserved + ((need + 15) & ~size_t(15));
    ++local->chunkLive;
    return WriteHeader(reserved, size, alignment, local->chunkBlock, false, local);
}

void ThreadsafeLinearAllocator::RetireChunk(ThreadFrameCounts* local)
{
    if (local->chunkStart == nullptr)
        return;
    uint32_t blockIndex = local->chunkBlock;
    uint64_t unneeded = static_cast<uint64_t>(m_ChunkLiveCounts - local->chunkLive) * kOneLive;
    local->chunkStart = local->chunkEnd = local->chunkFree = nullptr;
    local->chunkLive = 0;
    if (LiveCountOf(m_Blocks[blockIndex].state.fetch_sub(unneeded, std::memory_order_seq_cst) - unneeded) ==
        0)
        OnBlockIdle(blockIndex);
}

void ThreadsafeLinearAllocator::OnBlockIdle(uint32_t blockIndex)
{
    if (m_CurrentBlock.load(std::memory_order_seq_cst) >= 0)
        return;
    if (IdleBlockHook hook = ThreadsafeLinearAllocatorDetail::gIdleBlockHook.load(std::memory_order_acquire))
        hook(*this, blockIndex);
    // Every block was busy: an idle one becomes current. The count that went to 0 is not enough:
    // before this thread got the lock another one may have made the block current, filled it with new
    // allocations and given it up again. Only what is seen under the lock decides.
    Mutex::AutoLock lock(m_Mutex);
    if (m_CurrentBlock.load(std::memory_order_relaxed) < 0)
        MakeIdleBlockCurrentLocked();
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t alignment, size_t need)
{
    m_OverflowAllocations.fetch_add(1, std::memory_order_acq_rel);
    char* reserved = static_cast<char*>(GetMemoryManager().Allocate(
        need, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (reserved == nullptr)
    {
        m_OverflowAllocations.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    return WriteHeader(reserved, size, alignment, 0, true, LocalFrameCounts());
}

void ThreadsafeLinearAllocator::ReportInvalidPointer()
{
    ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    uint64_t word = ThreadsafeLinearAllocatorDetail::ReadHeaderWord(ptr);
    bool overflow = IsOverflow(word);
    uint32_t blockIndex = BlockIndexOf(word);
    if (MagicOf(word) != kLiveMagic ||
        (!overflow && blockIndex >= m_BlockCount.load(std::memory_order_acquire)))
    {
        ReportInvalidPointer();
        return;
    }
    uint32_t frame = FrameOf(word);
    ThreadsafeLinearAllocatorDetail::WriteHeaderWord(
        ptr, MakeHeaderWord(blockIndex, overflow, DistanceOf(word), kFreedMagic, frame));
    ThreadFrameCounts* local = LocalFrameCounts();
    CountLive(local, frame & (kFrameCount - 1), -1);

    if (overflow)
    {
        GetMemoryManager().Deallocate(static_cast<char*>(ptr) - DistanceOf(word), kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    // Marked before the block's count drops: from then on the bytes may be handed out again.
    VELMO_POISON_MEMORY(ptr, GetPtrSize(ptr));
    // A live pointer inside the thread's chunk came from that chunk (a chunk's bytes are reused only
    // after all its allocations are freed), so the chunk's own count covers it.
    if (local != nullptr && static_cast<char*>(ptr) >= local->chunkStart &&
        static_cast<char*>(ptr) < local->chunkEnd)
    {
        if (--local->chunkLive == 0)
            local->chunkFree = local->chunkStart;
        return;
    }
    Block& block = m_Blocks[blockIndex];
    if (LiveCountOf(block.state.fetch_sub(kOneLive, std::memory_order_seq_cst)) == 1)
        OnBlockIdle(blockIndex);
}

bool ThreadsafeLinearAllocator::IsInsideBlock(const void* ptr) const
{
    uint32_t count = m_BlockCount.load(std::memory_order_acquire);
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (address - reinterpret_cast<uintptr_t>(m_Blocks[i].memory) < m_BlockSize)
            return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (IsInsideBlock(ptr))
        return true;
    if (m_OverflowAllocations.load(std::memory_order_acquire) == 0 ||
        (reinterpret_cast<uintptr_t>(ptr) & 15) != 0)
        return false;
    // An overflow allocation does not start its label's block: our header says where that block
    // starts, and the label's allocator confirms that it owns it.
    uint64_t word = ThreadsafeLinearAllocatorDetail::ReadForeignHeaderWord(ptr);
    if (MagicOf(word) != kLiveMagic || !IsOverflow(word) || DistanceOf(word) < kHeaderSize)
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    return overflow != nullptr && overflow->Contains(static_cast<const char*>(ptr) - DistanceOf(word));
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return static_cast<size_t>(LoadUnchecked<uint64_t>(static_cast<const char*>(ptr) - kHeaderSize));
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    size_t oldSize = GetPtrSize(ptr);
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0)
        return ptr;
    return ReallocateByMoving(*this, ptr, oldSize, size, alignment);
}

size_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    size_t total = 0;
    uint32_t count = m_BlockCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t state = m_Blocks[i].state.load(std::memory_order_relaxed);
        if (LiveCountOf(state) == 0)
            continue;
        uint64_t used = UsedOf(state);
        total += static_cast<size_t>(used < m_BlockSize ? used : m_BlockSize); // failed adds overshoot
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetPeakUsedBytes() const
{
    return std::max(m_PeakUsedBytes.load(std::memory_order_relaxed), GetUsedBytes());
}

size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_BlockSize) * m_BlockCount.load(std::memory_order_acquire);
}

uint32_t ThreadsafeLinearAllocator::GetAllocationCount() const
{
    int32_t total = 0;
    for (uint32_t frame = 0; frame < kFrameCount; ++frame)
        total += FrameLiveSum(frame) - m_FrameBaseline[frame].load(std::memory_order_relaxed);
    return total > 0 ? static_cast<uint32_t>(total) : 0;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    // The maintaining thread's chunk goes back, so that only live allocations keep a block busy.
    for (const ThreadsafeLinearAllocatorDetail::LocalCounts& entry :
         ThreadsafeLinearAllocatorDetail::tLocalCounts)
        if (entry.serial == m_Serial)
            RetireChunk(static_cast<ThreadFrameCounts*>(entry.counts));
    size_t used = GetUsedBytes();
    if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(used, std::memory_order_relaxed);

    uint32_t next = (m_FrameIndex.load(std::memory_order_relaxed) + 1) & (kFrameCount - 1);
    // What the frame's counts hold beyond the last baseline is live; it becomes the new baseline.
    int32_t sum = FrameLiveSum(next);
    if (sum - m_FrameBaseline[next].exchange(sum, std::memory_order_acq_rel) > 0)
        WarningString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not "
                      "allowed and likely a leak");
    m_FrameIndex.store(next, std::memory_order_relaxed);

    if (!cleanup)
        return;
    uint32_t count = m_BlockCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (LiveCountOf(m_Blocks[i].state.load(std::memory_order_acquire)) != 0)
        {
            WarningString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, "
                          "and will impact performance");
            return;
        }
    }
}
