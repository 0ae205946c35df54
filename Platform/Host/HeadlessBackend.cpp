#include "Platform/Host/HeadlessBackend.h"
#include <cerrno>
#include <ctime>
#include <utility>
#include "Runtime/Utilities/Clock.h"

HeadlessBackend::HeadlessBackend(std::vector<HostScreenDesc> screens, bool freeRunning)
    : m_Screens(std::move(screens)), m_FreeRunning(freeRunning)
{
    if (m_Screens.empty())
        m_Screens.push_back(HostScreenDesc());
}

bool HeadlessBackend::WaitUntil(Clock& clock, uint64_t deadlineTicks)
{
    if (m_FreeRunning)
        return true;
    if (VirtualClock* virtualClock = dynamic_cast<VirtualClock*>(&clock))
    {
        const uint64_t now = virtualClock->Peek();
        if (deadlineTicks > now)
            virtualClock->Advance(deadlineTicks - now);
        return true;
    }
    if (dynamic_cast<MonotonicClock*>(&clock) != nullptr)
    {
        // The monotonic clock's ticks are CLOCK_MONOTONIC nanoseconds: sleep to the absolute deadline.
        timespec deadline;
        deadline.tv_sec = static_cast<time_t>(deadlineTicks / 1000000000u);
        deadline.tv_nsec = static_cast<long>(deadlineTicks % 1000000000u);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
        {
        }
    }
    // Any other clock cannot be slept on: the loop runs free.
    return true;
}
