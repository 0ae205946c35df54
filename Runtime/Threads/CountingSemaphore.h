#pragma once
// A counting semaphore whose count never rises above a maximum (the number of workers that wait on
// it). A negative count is the number of waiting threads; Signal wakes only as many of them as the
// new count releases, so a burst of signals does not leave threads spinning through empty wake-ups.
#include <atomic>
#include <climits>
#include <cstdint>
#include "Runtime/Threads/Semaphore.h"

class CountingSemaphore
{
public:
    // Wait returns at once, without taking anything, while the count is this value (the count can go no
    // lower).
    static constexpr int32_t kReleaseAll = INT_MIN + 1;

    explicit CountingSemaphore(int32_t maxCount = INT_MAX, int32_t initialCount = 0)
        : m_Count(initialCount), m_MaxCount(maxCount)
    {
    }
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // count = min(count + n, maxCount); wakes max(0, -old) - max(0, -new) waiters.
    void Signal(int32_t n = 1);
    // Takes one from the count; waits when there was nothing to take (count 0 or less).
    void Wait();

    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    int32_t GetMaxCount() const { return m_MaxCount; }

private:
    std::atomic<int32_t> m_Count;
    int32_t m_MaxCount;
    Semaphore m_Semaphore;
};
