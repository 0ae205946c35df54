#pragma once
// Job temporary memory (labels TempJobAlloc and TempBackgroundJobAlloc): a bump allocator over a list
// of blocks, shared by all threads and lock-free on the common path: one atomic add on the current
// block's state word, which holds both its fill and its live count. The live allocations of each frame
// (for the age warning) are counted per thread, in counters only their thread writes, summed on demand.
// A full block stays valid for frees and is reused once all
// its allocations are freed; when every block is busy and no more may be created, or a request does
// not fit in a block, the memory comes from label TempOverflow. Memory handed out must be freed
// within four frames: frame maintenance warns about allocations that live longer.
//
// Blocks of 64 KiB or more are handed to threads a chunk (a sixteenth of a block) at a time: one atomic
// add reserves the chunk's bytes and a fixed number of live counts (more than the allocations the chunk
// can hold). Small requests are then bumped inside the thread's chunk and freed by that thread without
// an atomic; a chunk whose allocations are all freed by its thread starts again from its beginning. A
// free on any other thread (or after the chunk was given up) lowers the block's live count as before.
// Giving a chunk up (when it is full, at the thread's end, or at its thread's frame maintenance) hands
// back the counts its live allocations do not need. A chunk's bytes count as used while it is held.
//
// Each allocation is preceded by a 16-byte header:
//   [requested size (64-bit)]
//   [block index (bits 0-7) | overflow flag (bit 8) | distance from the reserved start (bits 9-31)
//    | magic 0xD06F00D, 0xDCDCDCD once freed (bits 32-59) | frame index (bits 60-63)]
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class ThreadsafeLinearAllocator final : public BaseAllocator
{
  public:
    static constexpr uint32_t kLiveMagic = 0xD06F00D;
    static constexpr uint32_t kFreedMagic = 0xDCDCDCD;
    static constexpr size_t kHeaderSize = 16;
    static constexpr uint32_t kMaxBlockCount = 256; // the header keeps the block index in 8 bits
    static constexpr size_t kMaxBlockSize = 0x40000000;
    static constexpr int kFrameCount = 4;
    // Chunked blocks serve requests (with alignment and header) of up to this share of a chunk from the
    // thread's chunk; larger ones reserve their own bytes.
    static constexpr uint32_t kChunkRequestShare = 4;

    // Creates the first block at once. The block size is limited to 1 GiB and the count to 256.
    ThreadsafeLinearAllocator(size_t blockSize, uint32_t maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    // Checks the header's magic: a pointer without it is reported and left alone.
    void Deallocate(void* ptr) override;
    // Frees what Contains recognises; any other pointer is left untouched (false).
    bool TryDeallocate(void* ptr) override;
    // True for pointers inside a block and for live overflow allocations of this allocator.
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    // Fill of the blocks that hold live allocations (reserved space, alignment included).
    size_t GetUsedBytes() const override;
    // The peak is sampled at frame maintenance; between samples the current fill may be above it, and
    // the peak answered is then the current fill.
    size_t GetPeakUsedBytes() const override;
    size_t GetReservedBytes() const override;
    // Live allocations, overflow ones included.
    uint32_t GetAllocationCount() const override;
    // Advances the frame index; warns about allocations four frames old and, at cleanup, about
    // allocations still live.
    void FrameMaintenance(bool cleanup) override;

    size_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetMaxBlockCount() const { return m_MaxBlocks; }
    uint32_t GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    int32_t GetCurrentBlock() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    uint32_t GetOverflowAllocationCount() const
    {
        return m_OverflowAllocations.load(std::memory_order_acquire);
    }
    uint32_t GetFrameIndex() const { return m_FrameIndex.load(std::memory_order_relaxed); }
    uint32_t GetBlockLiveAllocations(uint32_t index) const
    {
        return LiveCountOf(m_Blocks[index].state.load(std::memory_order_acquire));
    }

    // Tests: called by Deallocate when it freed the last live allocation of a block while no block was
    // current, before it takes the lock to make that block current again. Other threads may reuse the
    // block in that window; a hook can force such an interleaving. Null (the default) for none.
    typedef void (*IdleBlockHook)(ThreadsafeLinearAllocator& allocator, uint32_t blockIndex);
    static void SetIdleBlockHookForTests(IdleBlockHook hook);

    // The memory manager's inline road (alignment 16): a bump in the calling thread's chunk of this
    // allocator, and the free of a pointer inside it. Null / false when the road does not apply (no
    // chunk yet, no room, a larger request, a pointer elsewhere); Allocate / Deallocate then decide.
    void* AllocateInThreadChunk(size_t size)
    {
#if defined(VELMO_ASAN)
        (void)size;
        return nullptr; // the general road marks the bytes for the sanitizer
#else
        ThreadFrameCounts* local = s_ThreadChunk.counts;
        if (__builtin_expect(s_ThreadChunk.serial != m_Serial || size > m_ChunkSize, 0))
            return nullptr;
        size_t need = size + 31; // alignment 16 and the header
        size_t step = (need + 15) & ~size_t(15);
        if (__builtin_expect(need > m_ChunkSize / kChunkRequestShare ||
                                 static_cast<size_t>(local->chunkEnd - local->chunkFree) < step,
                             0))
            return nullptr;
        char* reserved = local->chunkFree;
        local->chunkFree = reserved + step;
        ++local->chunkLive;
        char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(reserved) + 31) & ~uintptr_t(15));
        uint32_t frame = m_FrameIndex.load(std::memory_order_relaxed);
        WriteHeaderWords(user, size,
                         MakeHeaderWord(local->chunkBlock, false, static_cast<size_t>(user - reserved),
                                        kLiveMagic, frame));
        std::atomic<int32_t>& live = local->live[frame];
        live.store(live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return user;
#endif
    }
    bool FreeInThreadChunk(void* ptr)
    {
#if defined(VELMO_ASAN)
        (void)ptr;
        return false;
#else
        ThreadFrameCounts* local = s_ThreadChunk.counts;
        if (s_ThreadChunk.serial != m_Serial || static_cast<char*>(ptr) < local->chunkStart ||
            static_cast<char*>(ptr) >= local->chunkEnd)
            return false;
        uint64_t word = ReadHeaderWord(ptr);
        if (__builtin_expect(MagicOf(word) != kLiveMagic, 0))
            return false;
        WriteHeaderWords(ptr, ReadSizeWord(ptr),
                         (word & ~(uint64_t(0xFFFFFFF) << 32)) | (uint64_t(kFreedMagic) << 32));
        std::atomic<int32_t>& live = local->live[FrameOf(word) & (kFrameCount - 1)];
        live.store(live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        if (--local->chunkLive == 0)
            local->chunkFree = local->chunkStart;
        return true;
#endif
    }

  private:
    // A block's state: its fill in the low 36 bits (room for adds that overshoot a full block: each is
    // below the block size of at most 1 GiB, and only threads holding a stale current index make them),
    // its live allocations above. One add reserves bytes and counts the allocation together.
    static constexpr int kLiveShift = 36;
    static constexpr uint64_t kOneLive = uint64_t(1) << kLiveShift;
    static constexpr uint64_t kUsedMask = kOneLive - 1;
    static uint64_t UsedOf(uint64_t state) { return state & kUsedMask; }
    static uint32_t LiveCountOf(uint64_t state) { return static_cast<uint32_t>(state >> kLiveShift); }

    struct Block
    {
        char* memory;
        std::atomic<uint64_t> state;
    };

    static uint64_t MakeHeaderWord(uint32_t blockIndex, bool overflow, size_t distance, uint32_t magic,
                                   uint32_t frame)
    {
        return static_cast<uint64_t>(blockIndex) | (static_cast<uint64_t>(overflow) << 8) |
               (static_cast<uint64_t>(distance) << 9) | (static_cast<uint64_t>(magic) << 32) |
               (static_cast<uint64_t>(frame) << 60);
    }
    static uint32_t MagicOf(uint64_t word) { return static_cast<uint32_t>(word >> 32) & 0xFFFFFFF; }
    static uint32_t BlockIndexOf(uint64_t word) { return static_cast<uint32_t>(word & 0xFF); }
    static bool IsOverflow(uint64_t word) { return (word & 0x100) != 0; }
    static size_t DistanceOf(uint64_t word) { return static_cast<size_t>((word >> 9) & 0x7FFFFF); }
    static uint32_t FrameOf(uint64_t word) { return static_cast<uint32_t>(word >> 60); }

    struct ThreadFrameCounts;
    // The calling thread's counts of the chunked allocator it used last (serial 0: none).
    struct ThreadChunkCache
    {
        uint64_t serial;
        ThreadFrameCounts* counts;
    };
    static inline constinit thread_local ThreadChunkCache s_ThreadChunk = {0, nullptr};
    // Header words; headers lie in bytes marked unaddressable for the address sanitizer.
    static uint64_t ReadHeaderWord(const void* ptr)
    {
        uint64_t word;
        memcpy(&word, static_cast<const char*>(ptr) - 8, sizeof(word));
        return word;
    }
    static uint64_t ReadSizeWord(const void* ptr)
    {
        uint64_t word;
        memcpy(&word, static_cast<const char*>(ptr) - 16, sizeof(word));
        return word;
    }
    static void WriteHeaderWords(void* ptr, uint64_t size, uint64_t word)
    {
        uint64_t words[2] = {size, word};
        memcpy(static_cast<char*>(ptr) - 16, words, sizeof(words));
    }
    bool IsInsideBlock(const void* ptr) const;
    // Under m_Mutex: makes an idle block (no live allocation, other than the current one) or a new
    // block current; false, with no block current, when neither can be had.
    bool AcquireBlockLocked();
    // Under m_Mutex: empties the first idle block other than the current one and makes it current.
    bool MakeIdleBlockCurrentLocked();
    void* AllocateOverflow(size_t size, size_t alignment, size_t need);
    void* WriteHeader(char* reserved, size_t size, size_t alignment, uint32_t blockIndex, bool overflow,
                      ThreadFrameCounts* local);

    // Live allocations per frame counted by one thread: +1 where it allocates, -1 where it frees, so
    // only sums over all threads mean anything. Owned by the allocator, linked for the sums. The
    // thread's chunk lives beside them; only that thread touches it.
    struct ThreadFrameCounts
    {
        std::atomic<int32_t> live[kFrameCount];
        ThreadFrameCounts* next;
        char* chunkStart;
        char* chunkEnd;
        char* chunkFree;
        uint32_t chunkBlock;
        uint32_t chunkLive; // allocations of the chunk not freed by its thread
    };
    // The calling thread's counts, or null when its small table is busy with other allocators (the
    // shared counters are used then).
    ThreadFrameCounts* LocalFrameCounts()
    {
        // The chunked allocator used last; its record is always one of the table's.
        if (__builtin_expect(s_ThreadChunk.serial == m_Serial, 1))
            return s_ThreadChunk.counts;
        return FindLocalFrameCounts();
    }
    ThreadFrameCounts* FindLocalFrameCounts();
    void CountLive(ThreadFrameCounts* local, uint32_t frame, int32_t delta);
    // Reserves bytes (and live counts) in the current block, making another block current when it is
    // full; false when no block can be had. reserved is the start of the bytes.
    bool ReserveInCurrentBlock(size_t bytes, uint64_t liveCounts, uint32_t& index, char*& reserved);
    bool ReserveAfterFullBlock(size_t bytes, uint64_t liveCounts, int32_t current, uint32_t& index,
                               char*& reserved);
    void* AllocateInChunk(ThreadFrameCounts* local, size_t size, size_t alignment, size_t need);
    // Gives the thread's chunk up: the counts its live allocations do not need go back to the block.
    void RetireChunk(ThreadFrameCounts* local);
    // The block's live count went down to 0 (its last free, or a chunk given up).
    void OnBlockIdle(uint32_t blockIndex);
    friend struct ThreadsafeLinearAllocatorChunks;
    // Allocations counted in a frame, less what was already reported at the frame's last maintenance.
    int32_t FrameLiveSum(uint32_t frame) const;
    void ReportInvalidPointer();

    Block* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<uint32_t> m_BlockCount;
    std::atomic<uint32_t> m_OverflowAllocations;
    uint32_t m_BlockSize;
    uint32_t m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<uint32_t> m_FrameIndex;
    std::atomic<int32_t> m_LiveByFrame[kFrameCount]; // threads without counts of their own
    // The sum of a frame's counts when maintenance last took it: what is counted since is live.
    std::atomic<int32_t> m_FrameBaseline[kFrameCount];
    std::atomic<ThreadFrameCounts*> m_ThreadCounts;
    uint64_t m_Serial;
    // Chunk size (0: no chunks, blocks below 64 KiB) and the live counts a chunk takes.
    uint32_t m_ChunkSize;
    uint32_t m_ChunkLiveCounts;
    // In the process-wide list of live allocators (threads that end give their chunks up through it).
    ThreadsafeLinearAllocator* m_LiveNext;
    ThreadsafeLinearAllocator* m_LivePrevious;
};
