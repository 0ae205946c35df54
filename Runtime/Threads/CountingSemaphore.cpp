#include "Runtime/Threads/CountingSemaphore.h"
#include <algorithm>

void CountingSemaphore::Signal(int32_t n)
{
    int32_t oldCount = m_Count.load(std::memory_order_relaxed);
    int32_t newCount;
    do
    {
        // In 64 bits: a count near INT_MAX plus n must not wrap before the cap applies.
        newCount = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(oldCount) + n, m_MaxCount));
        if (newCount == oldCount)
            return;
    } while (!m_Count.compare_exchange_weak(oldCount, newCount, std::memory_order_acq_rel, std::memory_order_relaxed));

    int64_t wake = std::max<int64_t>(0, -static_cast<int64_t>(oldCount)) - std::max<int64_t>(0, -static_cast<int64_t>(newCount));
    for (int64_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
}

void CountingSemaphore::Wait()
{
    int32_t oldCount = m_Count.load(std::memory_order_relaxed);
    do
    {
        if (oldCount == kReleaseAll)
            return;
    } while (!m_Count.compare_exchange_weak(oldCount, oldCount - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (oldCount <= 0)
        m_Semaphore.WaitForSignal();
#if !defined(VELMO_TSAN) // the thread sanitizer does not model fences; it sees the semaphore's ordering
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}
