#pragma once
// A reader-writer spin lock over one 64-bit word: any number of readers, or one writer. A reader raises
// the word by one with compare-and-swap (retrying from the value it saw) and lowers it with an atomic
// decrement; a writer swaps 0 for the writer mark and releases by storing 0. Waiters yield the processor.
// For short critical sections that never call into other subsystems (name tables).
#include <atomic>
#include <cstdint>
#include <thread>

class ReadWriteSpinLock
{
  public:
    static constexpr uint64_t kWriterMark = 0xFFFFFFF1u;

    void ReadLock()
    {
        uint64_t seen = m_Word.load(std::memory_order_relaxed);
        for (;;)
        {
            if (seen == kWriterMark)
            {
                std::this_thread::yield();
                seen = 0;
                continue;
            }
            if (m_Word.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }
    void WriteLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire,
                                             std::memory_order_relaxed))
        {
            expected = 0;
            std::this_thread::yield();
        }
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

  private:
    std::atomic<uint64_t> m_Word{0};
};

class ReadSpinLockScope
{
  public:
    explicit ReadSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadSpinLockScope() { m_Lock.ReadUnlock(); }
    ReadSpinLockScope(const ReadSpinLockScope&) = delete;
    ReadSpinLockScope& operator=(const ReadSpinLockScope&) = delete;

  private:
    ReadWriteSpinLock& m_Lock;
};

class WriteSpinLockScope
{
  public:
    explicit WriteSpinLockScope(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteSpinLockScope() { m_Lock.WriteUnlock(); }
    WriteSpinLockScope(const WriteSpinLockScope&) = delete;
    WriteSpinLockScope& operator=(const WriteSpinLockScope&) = delete;

  private:
    ReadWriteSpinLock& m_Lock;
};
