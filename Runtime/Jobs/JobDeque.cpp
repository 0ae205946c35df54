#include "Runtime/Jobs/JobDeque.h"
#include <cstddef>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr int64_t kJobDequeInitialCapacity = 256;
}

// The orders follow the sequentially consistent form of the work-stealing deque: the owner's store of a
// lowered bottom and its read of the top, and a thief's reads of top and bottom, are all sequentially
// consistent, so that the owner and a thief cannot both take the last entry.

JobDeque::Ring* JobDeque::CreateRing(int64_t capacity)
{
    size_t size = offsetof(Ring, entries) + sizeof(std::atomic<JobNode*>) * static_cast<size_t>(capacity);
    Ring* ring = static_cast<Ring*>(VELMO_MALLOC_ALIGNED(kMemThread, size, 64));
    ring->mask = capacity - 1;
    ring->replaced = nullptr;
    for (int64_t i = 0; i < capacity; ++i)
        new (&ring->entries[i]) std::atomic<JobNode*>(nullptr);
    return ring;
}

JobDeque::JobDeque() : m_Top(0), m_Bottom(0), m_Ring(CreateRing(kJobDequeInitialCapacity)), m_OwnerTop(0)
{
}

JobDeque::~JobDeque()
{
    for (Ring* ring = m_Ring.load(std::memory_order_relaxed); ring != nullptr;)
    {
        Ring* replaced = ring->replaced;
        VELMO_FREE(kMemThread, ring);
        ring = replaced;
    }
}

JobDeque::Ring* JobDeque::Grow(Ring* ring, int64_t top, int64_t bottom)
{
    Ring* bigger = CreateRing((ring->mask + 1) * 2);
    for (int64_t i = top; i < bottom; ++i)
        bigger->entries[i & bigger->mask].store(ring->entries[i & ring->mask].load(std::memory_order_relaxed),
                                                std::memory_order_relaxed);
    bigger->replaced = ring;
    m_Ring.store(bigger, std::memory_order_release);
    return bigger;
}

void JobDeque::Push(JobNode* chain)
{
    int64_t bottom = m_Bottom.load(std::memory_order_relaxed);
    Ring* ring = m_Ring.load(std::memory_order_relaxed);
    if (bottom - m_OwnerTop > ring->mask)
    {
        m_OwnerTop = m_Top.load(std::memory_order_acquire);
        if (bottom - m_OwnerTop > ring->mask)
            ring = Grow(ring, m_OwnerTop, bottom);
    }
    ring->entries[bottom & ring->mask].store(chain, std::memory_order_relaxed);
    m_Bottom.store(bottom + 1, std::memory_order_release);
}

JobNode* JobDeque::Pop()
{
    int64_t bottom = m_Bottom.load(std::memory_order_relaxed);
    // Nothing to take: no store, so an idle owner does not write its line.
    if (m_Top.load(std::memory_order_relaxed) >= bottom)
        return nullptr;
    --bottom;
    Ring* ring = m_Ring.load(std::memory_order_relaxed);
    m_Bottom.store(bottom, std::memory_order_seq_cst);
    int64_t top = m_Top.load(std::memory_order_seq_cst);
    if (top > bottom)
    {
        m_Bottom.store(bottom + 1, std::memory_order_relaxed);
        return nullptr;
    }
    JobNode* chain = ring->entries[bottom & ring->mask].load(std::memory_order_relaxed);
    if (top == bottom)
    {
        // The last entry: a thief may be taking it at the same moment.
        if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst,
                                           std::memory_order_relaxed))
            chain = nullptr;
        m_Bottom.store(bottom + 1, std::memory_order_relaxed);
    }
    return chain;
}

JobNode* JobDeque::Steal(bool& lost)
{
    int64_t top = m_Top.load(std::memory_order_seq_cst);
    int64_t bottom = m_Bottom.load(std::memory_order_seq_cst);
    if (top >= bottom)
        return nullptr;
    Ring* ring = m_Ring.load(std::memory_order_acquire);
    JobNode* chain = ring->entries[top & ring->mask].load(std::memory_order_relaxed);
    if (!m_Top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
    {
        lost = true;
        return nullptr;
    }
    return chain;
}
