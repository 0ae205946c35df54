#pragma once
// A work-stealing deque of ready job chains: one owner thread pushes and pops at the bottom (last in,
// first out) without a compare-and-swap, except for the very last entry; any other thread steals from
// the top (the oldest entry) with one compare-and-swap. An entry is the first node of a chain of jobs of
// one group that ends at that group's last job.
//
// The ring grows when full (the owner doubles it); replaced rings stay allocated until the deque is
// destroyed, since a thief may still read an entry from one.
#include <atomic>
#include <cstdint>

struct JobNode;

class JobDeque
{
public:
    JobDeque();
    ~JobDeque();
    JobDeque(const JobDeque&) = delete;
    JobDeque& operator=(const JobDeque&) = delete;

    // Owner only.
    void Push(JobNode* chain);
    JobNode* Pop();

    // Any thread. Null when the deque looked empty; sets lost when another thread took the entry first
    // (the deque may hold more).
    JobNode* Steal(bool& lost);

    bool IsEmpty() const
    {
        return m_Top.load(std::memory_order_acquire) >= m_Bottom.load(std::memory_order_acquire);
    }

private:
    struct Ring
    {
        int64_t mask;
        Ring* replaced; // the ring this one replaced, freed with the deque
        std::atomic<JobNode*> entries[1];
    };
    static Ring* CreateRing(int64_t capacity);
    Ring* Grow(Ring* ring, int64_t top, int64_t bottom);

    // Thieves write the top; the owner writes the bottom: lines of their own.
    alignas(64) std::atomic<int64_t> m_Top;
    alignas(64) std::atomic<int64_t> m_Bottom;
    std::atomic<Ring*> m_Ring;
    // The owner's last reading of the top: the top only grows, so while bottom - this fits the ring a
    // push need not read the thieves' line.
    int64_t m_OwnerTop;
};
