#pragma once
// The type registry's reader-writer lock: one 64-bit atomic word and two semaphores. Bits 0-20 count
// active readers, bits 21-41 readers waiting for a writer, bits 42-63 writers (the active one and
// those waiting). Readers run together while no writer holds or waits for the lock; a writer waits
// for the active readers to leave, and readers that arrive meanwhile wait for it. When a writer
// leaves, the readers that waited all become active at once; otherwise the next writer goes on.
#include <semaphore.h>
#include <atomic>
#include <cstdint>

// A counting semaphore on the POSIX semaphore (waits retry when a signal interrupts them).
class ReadWriteLockSemaphore
{
  public:
    ReadWriteLockSemaphore();
    ~ReadWriteLockSemaphore();
    ReadWriteLockSemaphore(const ReadWriteLockSemaphore&) = delete;
    ReadWriteLockSemaphore& operator=(const ReadWriteLockSemaphore&) = delete;

    void Wait();
    void Signal(int count = 1);

  private:
    sem_t m_Semaphore;
};

class ReadWriteLock
{
  public:
    ReadWriteLock() : m_State(0) {}
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The counts of the state word (for tests and diagnostics).
    static uint64_t ActiveReaders(uint64_t state) { return state & kCountMask; }
    static uint64_t WaitingReaders(uint64_t state) { return (state >> kWaitingReaderShift) & kCountMask; }
    static uint64_t Writers(uint64_t state) { return state >> kWriterShift; }
    uint64_t GetState() const { return m_State.load(std::memory_order_relaxed); }

    class AutoReadLock
    {
      public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

      private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
      public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

      private:
        ReadWriteLock& m_Lock;
    };

  private:
    static constexpr uint64_t kCountMask = (uint64_t(1) << 21) - 1;
    static constexpr int kWaitingReaderShift = 21;
    static constexpr int kWriterShift = 42;
    static constexpr uint64_t kOneWaitingReader = uint64_t(1) << kWaitingReaderShift;
    static constexpr uint64_t kOneWriter = uint64_t(1) << kWriterShift;

    std::atomic<uint64_t> m_State;
    ReadWriteLockSemaphore m_ReaderSemaphore;
    ReadWriteLockSemaphore m_WriterSemaphore;
};
