#pragma once
// The engine's lock: recursive (the owning thread may lock it again; each Lock needs an Unlock). Use
// Mutex::AutoLock rather than manual Lock/Unlock around early returns.
//
// A word of state (0 free, 1 locked, 2 locked with sleepers) taken with one compare-and-swap, the
// owning thread and a recursion count beside it; unlocking is one exchange, and a system call only
// when a thread sleeps. A thread that finds the lock taken spins briefly (critical sections are mostly
// short), then sleeps on the state word (futex) until an unlock wakes it.
// While the process has a single thread (the C library's flag, which turns false before a second thread
// starts), the state is taken and released with plain stores, as the C library's own locks do.
// The constructor is constexpr: a Mutex in static storage works before its constructor would run, and
// the destructor does nothing, so it also works after static destruction.
#include <atomic>
#include <cstdint>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VELMO_MUTEX_KNOWS_SINGLE_THREAD 1
#endif

class Mutex
{
public:
    constexpr Mutex() : m_State(0), m_Owner(0), m_Recursion(0) {}
    ~Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    inline void Lock();
    inline void Unlock();
    // True when it took the lock (also when the caller already holds it).
    inline bool TryLock();
    // Returns once no other thread holds the lock (locks and unlocks at once).
    void WaitUntilFree();
    // Whether the calling thread holds the lock.
    bool IsLockedByCurrentThread() const { return m_Owner.load(std::memory_order_relaxed) == CurrentOwnerToken(); }

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    enum : uint32_t
    {
        kFree = 0,
        kLocked = 1,
        kLockedWithSleepers = 2,
    };

    static bool IsSingleThreaded()
    {
#if defined(VELMO_MUTEX_KNOWS_SINGLE_THREAD)
        return __libc_single_threaded != 0;
#else
        return false;
#endif
    }
    // A non-zero value unique to the calling thread while it lives: the address of a thread-local.
    static uintptr_t CurrentOwnerToken()
    {
        static thread_local char token;
        return reinterpret_cast<uintptr_t>(&token);
    }
    void LockContended();
    void WakeOneSleeper();
    void TakeOwnership(uintptr_t self)
    {
        m_Owner.store(self, std::memory_order_relaxed);
        m_Recursion = 1;
    }

    std::atomic<uint32_t> m_State;
    // Written only by the holder; another thread can never read its own token here unless it holds
    // the lock, so the recursion test needs no ordering.
    std::atomic<uintptr_t> m_Owner;
    uint32_t m_Recursion; // touched only by the holder
};

inline void Mutex::Lock()
{
    uintptr_t self = CurrentOwnerToken();
    if (m_Owner.load(std::memory_order_relaxed) == self)
    {
        ++m_Recursion;
        return;
    }
    uint32_t expected = kFree;
    if (IsSingleThreaded() && m_State.load(std::memory_order_relaxed) == kFree)
        m_State.store(kLocked, std::memory_order_relaxed);
    else if (!m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
        LockContended();
    TakeOwnership(self);
}

inline bool Mutex::TryLock()
{
    uintptr_t self = CurrentOwnerToken();
    if (m_Owner.load(std::memory_order_relaxed) == self)
    {
        ++m_Recursion;
        return true;
    }
    uint32_t expected = kFree;
    if (!m_State.compare_exchange_strong(expected, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    TakeOwnership(self);
    return true;
}

inline void Mutex::Unlock()
{
    if (--m_Recursion != 0)
        return;
    m_Owner.store(0, std::memory_order_relaxed);
    // With a single thread nobody can sleep on the lock.
    if (IsSingleThreaded())
        m_State.store(kFree, std::memory_order_relaxed);
    else if (m_State.exchange(kFree, std::memory_order_release) == kLockedWithSleepers)
        WakeOneSleeper();
}
