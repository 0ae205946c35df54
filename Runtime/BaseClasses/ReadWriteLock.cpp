#include "Runtime/BaseClasses/ReadWriteLock.h"

void ReadWriteLock::ReadLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = old;
        if (Writers(old) != 0)
            next += kOneWaitingReader;
        else
            next += 1;
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acquire, std::memory_order_relaxed));
    if (Writers(old) != 0)
        m_ReaderSemaphore.acquire();
}

void ReadWriteLock::ReadUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    while (!m_State.compare_exchange_weak(old, old - 1, std::memory_order_release, std::memory_order_relaxed))
    {
    }
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        m_WriterSemaphore.release();
}

void ReadWriteLock::WriteLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    while (!m_State.compare_exchange_weak(old, old + kOneWriter, std::memory_order_acquire,
                                          std::memory_order_relaxed))
    {
    }
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
        m_WriterSemaphore.acquire();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t waiting;
    do
    {
        next = old - kOneWriter;
        waiting = WaitingReaders(old);
        if (waiting != 0)
        {
            // The waiting readers become the active ones.
            next &= ~(kCountMask << kWaitingReaderShift);
            next = (next & ~kCountMask) | waiting;
        }
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_relaxed));
    if (waiting != 0)
        m_ReaderSemaphore.release(static_cast<std::ptrdiff_t>(waiting));
    else if (Writers(old) > 1)
        m_WriterSemaphore.release();
}
