#include "Runtime/BaseClasses/ReadWriteLock.h"
#include <cerrno>

ReadWriteLockSemaphore::ReadWriteLockSemaphore()
{
    sem_init(&m_Semaphore, 0, 0);
}

ReadWriteLockSemaphore::~ReadWriteLockSemaphore()
{
    sem_destroy(&m_Semaphore);
}

void ReadWriteLockSemaphore::Wait()
{
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void ReadWriteLockSemaphore::Signal(int count)
{
    for (int i = 0; i < count; ++i)
        sem_post(&m_Semaphore);
}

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
    {
        m_ReaderSemaphore.Wait();
        (void)m_State.load(std::memory_order_acquire);
    }
}

void ReadWriteLock::ReadUnlock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    // acq_rel: the last reader signals a waiting writer, so its signal must carry the other readers'
    // releases too (a release-only change would not acquire them).
    while (!m_State.compare_exchange_weak(old, old - 1, std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
    if (ActiveReaders(old) == 1 && Writers(old) != 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    uint64_t old = m_State.load(std::memory_order_relaxed);
    while (!m_State.compare_exchange_weak(old, old + kOneWriter, std::memory_order_acquire,
                                          std::memory_order_relaxed))
    {
    }
    if (ActiveReaders(old) != 0 || Writers(old) != 0)
    {
        m_WriterSemaphore.Wait();
        // Synchronise with every release made to the word before the wake-up, not only the signaller's.
        (void)m_State.load(std::memory_order_acquire);
    }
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
    } while (!m_State.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (waiting != 0)
        m_ReaderSemaphore.Signal(static_cast<int>(waiting));
    else if (Writers(old) > 1)
        m_WriterSemaphore.Signal();
}
