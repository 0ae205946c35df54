#pragma once
// The one source of time for measurements: frame budgets, load timings, time since start-up. A clock
// gives ticks of a monotonic counter and the timebase (numerator / denominator) that turns ticks into
// nanoseconds. The process uses the monotonic clock of the system unless another clock is installed:
// tests and batch runs install a virtual clock, whose time moves only when it is told to (or by a fixed
// step on every read), so that budgets and timings are reproducible.
#include <atomic>
#include <cstdint>

struct ClockTimebase
{
    uint64_t numerator;
    uint64_t denominator;
};

class Clock
{
  public:
    virtual ~Clock() = default;
    // Ticks since an arbitrary start; never decreases. Any thread.
    virtual uint64_t GetTicks() = 0;
    virtual ClockTimebase GetTimebase() const = 0;
};

// The system's monotonic clock; ticks are nanoseconds.
class MonotonicClock final : public Clock
{
  public:
    uint64_t GetTicks() override;
    ClockTimebase GetTimebase() const override { return ClockTimebase{1, 1}; }
};

// Time that moves only by Advance and, when a step is given, by that step after every read (the first
// read gives the start). Ticks are nanoseconds. Any thread.
class VirtualClock final : public Clock
{
  public:
    explicit VirtualClock(uint64_t stepNanoseconds = 0, uint64_t startNanoseconds = 0)
        : m_Now(startNanoseconds), m_Step(stepNanoseconds)
    {
    }
    uint64_t GetTicks() override { return m_Now.fetch_add(m_Step.load(std::memory_order_relaxed)); }
    ClockTimebase GetTimebase() const override { return ClockTimebase{1, 1}; }

    void Advance(uint64_t nanoseconds) { m_Now.fetch_add(nanoseconds); }
    void AdvanceMilliseconds(uint64_t milliseconds) { Advance(milliseconds * 1000000u); }
    void SetStep(uint64_t stepNanoseconds) { m_Step.store(stepNanoseconds, std::memory_order_relaxed); }
    // The current time without a step.
    uint64_t Peek() const { return m_Now.load(); }

  private:
    std::atomic<uint64_t> m_Now;
    std::atomic<uint64_t> m_Step;
};

// The installed clock (the monotonic clock until another is installed).
Clock& GetClock();
// Installs a clock (null reinstalls the monotonic clock); returns the previous one. The caller keeps
// ownership and uninstalls it before destroying it.
Clock* SetClock(Clock* clock);

// ticks x numerator / denominator; 0 when the denominator is 0.
uint64_t TicksToNanoseconds(uint64_t ticks, const ClockTimebase& timebase);
// Through the installed clock's timebase.
uint64_t TicksToNanoseconds(uint64_t ticks);
double TicksToMilliseconds(uint64_t ticks);

// Installs a clock for its lifetime and reinstalls the previous one afterwards.
class ScopedClock
{
  public:
    explicit ScopedClock(Clock& clock) : m_Previous(SetClock(&clock)) {}
    ~ScopedClock() { SetClock(m_Previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    Clock* m_Previous;
};
