// The clock interface: tick conversion through a timebase, the virtual clock's explicit and fixed-step
// time, and the installed clock.
#include <gtest/gtest.h>
#include <cstdint>
#include "Runtime/Utilities/Clock.h"

namespace
{
struct TimebaseCase
{
    uint64_t ticks;
    ClockTimebase timebase;
    uint64_t nanoseconds;
};

TEST(ClockTest, TicksBecomeNanosecondsThroughTheTimebase)
{
    const TimebaseCase cases[] = {
        {1000, {1, 1}, 1000},
        {1000, {125, 3}, 41666},
        {7, {0, 1}, 0},
        {7, {1, 0}, 0},
        // A day of ticks times a large numerator does not wrap.
        {86400ull * 1000000000ull, {1000000, 1000000}, 86400ull * 1000000000ull},
    };
    for (const TimebaseCase& row : cases)
        EXPECT_EQ(row.nanoseconds, TicksToNanoseconds(row.ticks, row.timebase))
            << row.ticks << " x " << row.timebase.numerator << " / " << row.timebase.denominator;
}

TEST(ClockTest, AVirtualClockMovesOnlyWhenToldOrByItsStepPerRead)
{
    VirtualClock still(0, 100);
    EXPECT_EQ(100u, still.GetTicks());
    EXPECT_EQ(100u, still.GetTicks());
    still.AdvanceMilliseconds(2);
    EXPECT_EQ(2000100u, still.GetTicks());

    VirtualClock stepping(5);
    EXPECT_EQ(0u, stepping.GetTicks());
    EXPECT_EQ(5u, stepping.GetTicks());
    EXPECT_EQ(10u, stepping.Peek());
}

TEST(ClockTest, TheInstalledClockIsTheMonotonicOneUnlessAnotherIsInstalled)
{
    VirtualClock clock(0, 42000000);
    {
        ScopedClock scoped(clock);
        EXPECT_EQ(&clock, &GetClock());
        EXPECT_DOUBLE_EQ(42.0, TicksToMilliseconds(GetClock().GetTicks()));
    }
    EXPECT_NE(&clock, &GetClock());
    const uint64_t first = GetClock().GetTicks();
    EXPECT_LE(first, GetClock().GetTicks());
}
} // namespace
