#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace ThreadsafeLinearAllocatorDetail
{
constexpr size_t kMaxDistance = 0x7FFFFF; // 23 bits of the header word

inline uint64_t ReadHeaderWord(const void* ptr)
{
    uint64_t word;
    memcpy(&word, static_cast<const char*>(ptr) - 8, sizeof(word));
    return word;
}

inline void WriteHeaderWord(void* ptr, uint64_t word)
{
    memcpy(static_cast<char*>(ptr) - 8, &word, sizeof(word));
}

// The header word in front of a pointer that may belong to another allocator (see AllocationUtility.h).
VELMO_NO_SANITIZE_ADDRESS uint64_t ReadForeignHeaderWord(const void* ptr)
{
    return ReadHeaderWord(HideProvenance(ptr));
}
} // namespace ThreadsafeLinearAllocatorDetail

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, uint32_t maxBlocks, const char* name)
    : BaseAllocator(name), m_Blocks(nullptr), m_CurrentBlock(-1), m_BlockCount(0), m_OverflowAllocations(0),
      m_BlockSize(static_cast<uint32_t>(blockSize < kMaxBlockSize ? blockSize : kMaxBlockSize)),
      m_MaxBlocks(maxBlocks < kMaxBlockCount ? maxBlocks : kMaxBlockCount), m_FrameIndex(0), m_LiveByFrame()
{
    m_Blocks =
        static_cast<Block*>(LowLevelAllocator::Malloc(sizeof(Block) * (m_MaxBlocks != 0 ? m_MaxBlocks : 1)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0; // everything overflows
        return;
    }
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    Mutex::AutoLock lock(m_Mutex);
    AcquireBlockLocked();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    uint32_t count = m_BlockCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    for (uint32_t i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    LowLevelAllocator::Free(m_Blocks);
}

bool ThreadsafeLinearAllocator::AcquireBlockLocked()
{
    int32_t current = m_CurrentBlock.load(std::memory_order_relaxed);
    uint32_t count = m_BlockCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (static_cast<int32_t>(i) == current ||
            m_Blocks[i].liveAllocations.load(std::memory_order_acquire) != 0)
            continue;
        m_Blocks[i].usedBytes.store(0, std::memory_order_relaxed);
        m_CurrentBlock.store(static_cast<int32_t>(i), std::memory_order_release);
        return true;
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(m_BlockSize));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].usedBytes.store(0, std::memory_order_relaxed);
    m_Blocks[count].liveAllocations.store(0, std::memory_order_relaxed);
    m_BlockCount.store(count + 1, std::memory_order_release);
    AdjustReservedBytes(static_cast<ptrdiff_t>(m_BlockSize));
    m_CurrentBlock.store(static_cast<int32_t>(count), std::memory_order_release);
    return true;
}

void* ThreadsafeLinearAllocator::WriteHeader(char* reserved, size_t size, size_t alignment,
                                             uint32_t blockIndex, bool overflow)
{
    char* user = reinterpret_cast<char*>(
        AlignDownSize(reinterpret_cast<uintptr_t>(reserved) + alignment + 15, alignment));
    uint32_t frame = m_FrameIndex.load(std::memory_order_relaxed);
    uint64_t sizeWord = size;
    memcpy(user - kHeaderSize, &sizeWord, sizeof(sizeWord));
    ThreadsafeLinearAllocatorDetail::WriteHeaderWord(
        user, MakeHeaderWord(blockIndex, overflow, static_cast<size_t>(user - reserved), kLiveMagic, frame));
    m_LiveByFrame[frame].fetch_add(1, std::memory_order_relaxed);
    return user;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    if (alignment + 15 > ThreadsafeLinearAllocatorDetail::kMaxDistance || size > SIZE_MAX - alignment - 15)
        return nullptr; // the distance would not fit in the header
    size_t need = size + alignment + 15;
    if (need < m_BlockSize)
    {
        for (;;)
        {
            int32_t index = m_CurrentBlock.load(std::memory_order_acquire);
            if (index < 0)
                break;
            Block& block = m_Blocks[index];
            block.liveAllocations.fetch_add(1, std::memory_order_acq_rel);
            uint64_t total = block.usedBytes.fetch_add(need, std::memory_order_relaxed) + need;
            if (__builtin_expect(total <= m_BlockSize, 1))
                return WriteHeader(block.memory + (total - need), size, alignment,
                                   static_cast<uint32_t>(index), false);

            // Full: make another block current unless someone already did. When the last live count
            // of a block drops here while no block is current, the same road brings it back.
            block.liveAllocations.fetch_sub(1, std::memory_order_acq_rel);
            Mutex::AutoLock lock(m_Mutex);
            int32_t current = m_CurrentBlock.load(std::memory_order_relaxed);
            // The add may have failed on a block that was emptied and made current again before this
            // thread got the lock: that block has room, so it stays current and the add is retried.
            // Only a block still overfilled is left, so a block that is not current always refuses
            // adds, and one is only emptied while no allocation of a stale thread can land in it.
            const bool stillFull = block.usedBytes.load(std::memory_order_relaxed) > m_BlockSize;
            if ((current == index && stillFull) || current < 0)
            {
                if (!AcquireBlockLocked())
                {
                    m_CurrentBlock.compare_exchange_strong(current, -1, std::memory_order_acq_rel);
                    break;
                }
            }
        }
    }
    return AllocateOverflow(size, alignment, need);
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
    return WriteHeader(reserved, size, alignment, 0, true);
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
    m_LiveByFrame[frame & (kFrameCount - 1)].fetch_sub(1, std::memory_order_relaxed);

    if (overflow)
    {
        GetMemoryManager().Deallocate(static_cast<char*>(ptr) - DistanceOf(word), kMemTempOverflow);
        m_OverflowAllocations.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    Block& block = m_Blocks[blockIndex];
    if (block.liveAllocations.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        m_CurrentBlock.load(std::memory_order_acquire) < 0)
    {
        // Every block was busy: this one is idle now and becomes current.
        Mutex::AutoLock lock(m_Mutex);
        if (m_CurrentBlock.load(std::memory_order_relaxed) < 0)
        {
            block.usedBytes.store(0, std::memory_order_relaxed);
            m_CurrentBlock.store(static_cast<int32_t>(blockIndex), std::memory_order_release);
        }
    }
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
    uint64_t size;
    memcpy(&size, static_cast<const char*>(ptr) - kHeaderSize, sizeof(size));
    return static_cast<size_t>(size);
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
        if (m_Blocks[i].liveAllocations.load(std::memory_order_relaxed) == 0)
            continue;
        uint64_t used = m_Blocks[i].usedBytes.load(std::memory_order_relaxed);
        total += static_cast<size_t>(used < m_BlockSize ? used : m_BlockSize); // failed adds overshoot
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_BlockSize) * m_BlockCount.load(std::memory_order_acquire);
}

uint32_t ThreadsafeLinearAllocator::GetAllocationCount() const
{
    int32_t total = 0;
    for (const std::atomic<int32_t>& live : m_LiveByFrame)
        total += live.load(std::memory_order_relaxed);
    return total > 0 ? static_cast<uint32_t>(total) : 0;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    size_t used = GetUsedBytes();
    if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
        m_PeakUsedBytes.store(used, std::memory_order_relaxed);

    uint32_t next = (m_FrameIndex.load(std::memory_order_relaxed) + 1) & (kFrameCount - 1);
    if (m_LiveByFrame[next].exchange(0, std::memory_order_acq_rel) > 0)
        WarningString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not "
                      "allowed and likely a leak");
    m_FrameIndex.store(next, std::memory_order_relaxed);

    if (!cleanup)
        return;
    uint32_t count = m_BlockCount.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_Blocks[i].liveAllocations.load(std::memory_order_acquire) != 0)
        {
            WarningString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, "
                          "and will impact performance");
            return;
        }
    }
}
