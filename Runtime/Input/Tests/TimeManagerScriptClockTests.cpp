// The time manager as the scripts' clock: VelmoEngine.Time's bodies read it and set it through its limits.
#include <gtest/gtest.h>
#include "Managed/VelmoEngine/TimeSource.h"
#include "Managed/VelmoEngine/VelmoEngineCoreBindings.gen.h"
#include "Runtime/PlayerLoop/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
using namespace VelmoEngineBindings;

class TimeManagerScriptClock : public ::testing::Test
{
  protected:
    void SetUp() override { time = NewTimeManager(); }
    void TearDown() override
    {
        if (time != nullptr)
            Object::DeleteObject(time);
    }

    SettableClock clock;
    ScopedClock scopedClock{clock};
    TimeManager* time = nullptr;
};

TEST_F(TimeManagerScriptClock, AnAwakeManagerIsTheClockUntilItGoes)
{
    EXPECT_NE(VelmoEngine::GetTimeSource(), nullptr);
    clock.SetSeconds(0.0);
    RunTimeFrame(*time);
    clock.SetSeconds(0.1);
    RunTimeFrame(*time);
    EXPECT_EQ(Time_get_frameCount(), time->GetFrameCount());
    EXPECT_EQ(Time_get_deltaTime(), time->GetDeltaTime());
    EXPECT_EQ(Time_get_time(), static_cast<float>(time->GetCurrentTime()));
    EXPECT_EQ(Time_get_unscaledTime(), static_cast<float>(time->GetUnscaledTime()));
    EXPECT_EQ(Time_get_fixedTime(), static_cast<float>(time->GetFixedTime()));
    EXPECT_FALSE(Time_get_inFixedTimeStep());
    clock.SetSeconds(2.5);
    EXPECT_EQ(Time_get_realtimeSinceStartup(), 2.5f);

    Object::DeleteObject(time);
    time = nullptr;
    EXPECT_EQ(VelmoEngine::GetTimeSource(), nullptr);
    EXPECT_EQ(Time_get_frameCount(), 0);
}

TEST_F(TimeManagerScriptClock, SettersApplyTheManagersLimits)
{
    Time_set_fixedDeltaTime(0.0f);
    EXPECT_EQ(Time_get_fixedDeltaTime(), 0.0001f);
    Time_set_maximumDeltaTime(0.05f);
    Time_set_fixedDeltaTime(50.0f);
    EXPECT_EQ(Time_get_fixedDeltaTime(), 10.0f);
    EXPECT_EQ(Time_get_maximumDeltaTime(), 10.0f);

    Time_set_fixedDeltaTime(0.02f);
    Time_set_maximumDeltaTime(0.001f);
    EXPECT_EQ(Time_get_maximumDeltaTime(), 0.02f);
    Time_set_maximumParticleDeltaTime(0.001f);
    EXPECT_EQ(Time_get_maximumParticleDeltaTime(), 0.02f);

    struct Scale
    {
        float value;
        bool accepted;
    };
    for (const Scale scale : {Scale{-1.0f, false}, Scale{101.0f, false}, Scale{0.0f, true}, Scale{100.0f, true}})
    {
        Time_set_timeScale(0.5f);
        LogCapture capture;
        Time_set_timeScale(scale.value);
        EXPECT_EQ(Time_get_timeScale(), scale.accepted ? scale.value : 0.5f) << scale.value;
        EXPECT_EQ(capture.Has("Time.timeScale is out of range. Needs to be between 0 and 100.", kLogModeError),
                  !scale.accepted)
            << scale.value;
    }

    Time_set_captureFramerate(-3);
    EXPECT_EQ(Time_get_captureFramerate(), -3);
}
} // namespace
