#pragma once
// A boolean computed once on first use and kept, safe to ask from any thread: threads that race on the
// first use each compute it and store the same answer.
#include <atomic>
#include <cstdint>

class CachedFlag
{
  public:
    template <class Compute> bool Get(Compute compute)
    {
        int8_t state = m_State.load(std::memory_order_acquire);
        if (state < 0)
        {
            state = compute() ? 1 : 0;
            m_State.store(state, std::memory_order_release);
        }
        return state != 0;
    }
    void Reset() { m_State.store(-1, std::memory_order_release); }

  private:
    std::atomic<int8_t> m_State{-1};
};
