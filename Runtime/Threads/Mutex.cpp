#include "Runtime/Threads/Mutex.h"
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Reads of the state before a locker sleeps: enough to outlast the short critical sections of the
// allocators when the holder runs on another processor. The spin has no pause instruction: on
// virtual machines a pause loop makes the hypervisor take the processor away, and measurements with
// any pause-based spin were slower than sleeping at once.
constexpr int kMutexSpinPasses = 32;

inline void MutexFutexWait(std::atomic<uint32_t>* word, uint32_t value)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

inline void MutexFutexWake(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is the state itself");

void Mutex::LockContended()
{
    // Spin while the lock is held, trying again each time it looks free.
    for (int pass = 0; pass < kMutexSpinPasses; ++pass)
    {
        uint32_t state = m_State.load(std::memory_order_relaxed);
        if (state == kFree)
        {
            if (m_State.compare_exchange_weak(state, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        else if (state == kLockedWithSleepers)
        {
            break; // others already sleep: queue behind them rather than race them
        }
    }
    // Sleep. The state is set to "locked with sleepers" so that the unlock wakes someone; a thread that
    // takes the lock this way keeps that state (it cannot know whether other sleepers remain), which
    // costs at most one needless wake-up.
    while (m_State.exchange(kLockedWithSleepers, std::memory_order_acquire) != kFree)
        MutexFutexWait(&m_State, kLockedWithSleepers);
}

void Mutex::WakeOneSleeper()
{
    MutexFutexWake(&m_State);
}

void Mutex::WaitUntilFree()
{
    Lock();
    Unlock();
}
