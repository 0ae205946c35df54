#include "Runtime/Utilities/Clock.h"
#include <ctime>

uint64_t MonotonicClock::GetTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

namespace
{
MonotonicClock gMonotonicClock;
std::atomic<Clock*> gClock{&gMonotonicClock};
} // namespace

Clock& GetClock()
{
    return *gClock.load(std::memory_order_acquire);
}

Clock* SetClock(Clock* clock)
{
    return gClock.exchange(clock != nullptr ? clock : &gMonotonicClock, std::memory_order_acq_rel);
}

uint64_t TicksToNanoseconds(uint64_t ticks, const ClockTimebase& timebase)
{
    if (timebase.denominator == 0)
        return 0;
    // 128-bit intermediate: a tick count of years times a large numerator must not wrap.
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * timebase.numerator;
    return static_cast<uint64_t>(product / timebase.denominator);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return TicksToNanoseconds(ticks, GetClock().GetTimebase());
}

double TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<double>(TicksToNanoseconds(ticks)) * 1e-6;
}
