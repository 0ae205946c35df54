#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PlayerLoop/PlayerLoopMessages.h"
#include "Runtime/PlayerLoop/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// The fixed delta as the manager stores it, widened the way its clocks add it up.
double Steps(int count, float fixedDelta)
{
    return count * static_cast<double>(fixedDelta);
}

class TimeManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override { time = NewTimeManager(); }
    void TearDown() override { Object::DeleteObject(time); }

    // One frame at the given real time; the fixed steps it ran.
    int FrameAt(double seconds)
    {
        clock.SetSeconds(seconds);
        return RunTimeFrame(*time);
    }

    SettableClock clock;
    ScopedClock scopedClock{clock};
    TimeManager* time = nullptr;
};

TEST_F(TimeManagerTest, ClassAndDefaults)
{
    EXPECT_EQ(5, TypeOf<TimeManager>()->persistentTypeID);
    EXPECT_STREQ("TimeManager", TypeOf<TimeManager>()->className);
    EXPECT_FLOAT_EQ(0.02f, time->GetFixedDeltaTime());
    EXPECT_FLOAT_EQ(50.0f, time->GetInverseFixedDeltaTime());
    EXPECT_FLOAT_EQ(1.0f / 3.0f, time->GetMaximumDeltaTime());
    EXPECT_FLOAT_EQ(0.03f, time->GetMaximumParticleDeltaTime());
    EXPECT_EQ(1.0f, time->GetTimeScale());
    EXPECT_EQ(0, time->GetFrameCount());
}

// Rows: real times of successive frames and the settings -> fixed steps run per frame. The first frame
// is a first frame (delta 0, one step at fixed time 0); expectations follow from float(fixed delta)
// added up exactly in doubles.
TEST_F(TimeManagerTest, FixedStepsOwedPerFrame)
{
    struct Case
    {
        const char* name;
        std::vector<double> frameTimes;
        float fixedDelta;
        float maximumDelta;
        float timeScale;
        int captureFramerate;
        std::vector<int> steps;
    };
    const float third = 1.0f / 3.0f;
    const Case cases[] = {
        {"short frames", {0.0, 0.016, 0.033, 0.0331}, 0.02f, third, 1.0f, 0, {1, 0, 1, 0}},
        {"a 5 s hitch is cut to the maximum delta", {0.0, 5.0}, 0.02f, third, 1.0f, 0, {1, 16}},
        {"time scale 2", {0.0, 0.1}, 0.02f, third, 2.0f, 0, {1, 10}},
        {"time scale 0.5", {0.0, 0.1, 0.2}, 0.02f, third, 0.5f, 0, {1, 2, 3}},
        {"maximum delta 0.05", {0.0, 1.0}, 0.02f, 0.05f, 1.0f, 0, {1, 2}},
        {"maximum delta below the fixed delta", {0.0, 1.0}, 0.02f, 0.01f, 1.0f, 0, {1, 1}},
        {"clock set back counts as no time", {0.0, 1.0, 0.5, 0.52}, 0.02f, 1.0f, 1.0f, 0, {1, 50, 0, 1}},
        {"capture frame rate replaces real time", {0.0, 7.0, 7.0, 7.0}, 0.02f, third, 1.0f, 50, {1, 1, 1, 1}},
        {"time scale 0 owes only the first step", {0.0, 1.0, 2.0}, 0.02f, third, 0.0f, 0, {1, 0, 0}},
        {"fixed delta 0.1", {0.0, 0.25, 0.31}, 0.1f, third, 1.0f, 0, {1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimeManager* manager = NewTimeManager();
        manager->SetFixedDeltaTime(c.fixedDelta);
        manager->SetMaximumDeltaTime(c.maximumDelta);
        manager->SetTimeScale(c.timeScale);
        manager->SetCaptureFramerate(c.captureFramerate);
        const int bound = static_cast<int>(
            std::ceil(manager->GetMaximumDeltaTime() / manager->GetFixedDeltaTime())) + 1;
        std::vector<int> steps;
        int total = 0;
        for (double seconds : c.frameTimes)
        {
            clock.SetSeconds(seconds);
            steps.push_back(RunTimeFrame(*manager));
            EXPECT_LE(steps.back(), bound);
            total += steps.back();
        }
        EXPECT_EQ(c.steps, steps);
        EXPECT_EQ(Steps(total - 1, manager->GetFixedDeltaTime()), manager->GetFixedTime());
        EXPECT_EQ(static_cast<int32_t>(c.frameTimes.size()), manager->GetFrameCount());
        // Never more than one step behind the frame.
        EXPECT_LT(manager->GetFrameTime(), manager->GetFixedTime() + manager->GetFixedDeltaTime());
        Object::DeleteObject(manager);
    }
}

TEST_F(TimeManagerTest, SettersKeepTheirBounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::function<void(TimeManager&)> set;
        float fixedDelta;
        float maximumDelta;
        float maximumParticleDelta;
        float timeScale;
        int errors;
    };
    const float third = 1.0f / 3.0f;
    const Case cases[] = {
        {"fixed 0", [](TimeManager& t) { t.SetFixedDeltaTime(0.0f); }, 0.0001f, third, 0.03f, 1.0f, 0},
        {"fixed negative", [](TimeManager& t) { t.SetFixedDeltaTime(-1.0f); }, 0.0001f, third, 0.03f, 1.0f, 0},
        {"fixed 20", [](TimeManager& t) { t.SetFixedDeltaTime(20.0f); }, 10.0f, 10.0f, 0.03f, 1.0f, 0},
        {"fixed 0.5 raises the maximum", [](TimeManager& t) { t.SetFixedDeltaTime(0.5f); }, 0.5f, 0.5f, 0.03f, 1.0f, 0},
        {"fixed NaN", [nan](TimeManager& t) { t.SetFixedDeltaTime(nan); }, 0.02f, third, 0.03f, 1.0f, 0},
        {"fixed infinite", [infinity](TimeManager& t) { t.SetFixedDeltaTime(infinity); }, 10.0f, 10.0f, 0.03f, 1.0f, 0},
        {"maximum below fixed", [](TimeManager& t) { t.SetMaximumDeltaTime(0.001f); }, 0.02f, 0.02f, 0.03f, 1.0f, 0},
        {"maximum NaN", [nan](TimeManager& t) { t.SetMaximumDeltaTime(nan); }, 0.02f, 0.02f, 0.03f, 1.0f, 0},
        {"maximum 2", [](TimeManager& t) { t.SetMaximumDeltaTime(2.0f); }, 0.02f, 2.0f, 0.03f, 1.0f, 0},
        {"particle below fixed", [](TimeManager& t) { t.SetMaximumParticleDeltaTime(0.001f); }, 0.02f, third, 0.02f, 1.0f, 0},
        {"scale negative", [](TimeManager& t) { t.SetTimeScale(-0.5f); }, 0.02f, third, 0.03f, 1.0f, 1},
        {"scale above 100", [](TimeManager& t) { t.SetTimeScale(100.5f); }, 0.02f, third, 0.03f, 1.0f, 1},
        {"scale NaN", [nan](TimeManager& t) { t.SetTimeScale(nan); }, 0.02f, third, 0.03f, 1.0f, 1},
        {"scale 100", [](TimeManager& t) { t.SetTimeScale(100.0f); }, 0.02f, third, 0.03f, 100.0f, 0},
        {"scale 0", [](TimeManager& t) { t.SetTimeScale(0.0f); }, 0.02f, third, 0.03f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TimeManager* manager = NewTimeManager();
        LogCapture capture;
        c.set(*manager);
        EXPECT_EQ(c.fixedDelta, manager->GetFixedDeltaTime());
        EXPECT_EQ(1.0f / c.fixedDelta, manager->GetInverseFixedDeltaTime());
        EXPECT_EQ(c.maximumDelta, manager->GetMaximumDeltaTime());
        EXPECT_EQ(c.maximumParticleDelta, manager->GetMaximumParticleDeltaTime());
        EXPECT_EQ(c.timeScale, manager->GetTimeScale());
        EXPECT_EQ(c.errors, capture.Count(kTimeScaleOutOfRange));
        EXPECT_EQ(static_cast<size_t>(c.errors), capture.Size());
        Object::DeleteObject(manager);
    }
}

TEST_F(TimeManagerTest, ResetTimeThenALongGapGivesDeltaZeroAndExactlyOneStep)
{
    FrameAt(0.0);
    FrameAt(0.5);
    FrameAt(1.0);
    time->DidLoadLevel();
    ASSERT_GT(time->GetFrameTime(), 0.6);
    time->ResetTime();
    EXPECT_EQ(0.0, time->GetFrameTime());
    EXPECT_EQ(0.0, time->GetTimeSinceLevelLoad());

    EXPECT_EQ(1, FrameAt(11.0));
    EXPECT_EQ(0.0f, time->GetDeltaTime());
    EXPECT_EQ(0.0f, time->GetUnscaledDeltaTime());
    EXPECT_EQ(0.0, time->GetFrameTime());
    EXPECT_EQ(0.0, time->GetFixedTime());
    EXPECT_EQ(0.0, time->GetUnscaledTime());
    EXPECT_EQ(1.0f, time->GetCurrentInverseDeltaTime());
    // The frame count goes on.
    EXPECT_EQ(4, time->GetFrameCount());

    EXPECT_EQ(1, FrameAt(11.02));
    EXPECT_EQ(static_cast<float>(11.02 - 11.0), time->GetDeltaTime());
    EXPECT_EQ(Steps(1, 0.02f), time->GetFixedTime());
}

TEST_F(TimeManagerTest, PausedTimeAddsNoDelta)
{
    FrameAt(0.0);
    FrameAt(0.1);
    const double frameTime = time->GetFrameTime();
    time->SetPause(true);
    EXPECT_TRUE(time->IsPaused());
    EXPECT_EQ(0, FrameAt(3.0));
    EXPECT_EQ(0.0f, time->GetDeltaTime());
    EXPECT_EQ(frameTime, time->GetFrameTime());

    clock.SetSeconds(5.0);
    time->SetPause(false);
    FrameAt(5.01);
    EXPECT_EQ(static_cast<float>(5.01 - 5.0), time->GetUnscaledDeltaTime());
    EXPECT_EQ(frameTime + static_cast<float>(5.01 - 5.0), time->GetFrameTime());
}

TEST_F(TimeManagerTest, TimeScaleZeroOwesNoStepsAndKeepsTheUnscaledFixedDeltaFinite)
{
    time->SetTimeScale(0.0f);
    FrameAt(0.0);
    for (int frame = 1; frame <= 5; ++frame)
        EXPECT_EQ(0, FrameAt(frame * 0.5)) << frame;
    EXPECT_EQ(0.0, time->GetFrameTime());
    EXPECT_EQ(2.5, time->GetUnscaledTime());
    EXPECT_EQ(0.02f, time->GetFixedUnscaledDeltaTime());

    time->SetTimeScale(0.5f);
    EXPECT_EQ(0.04f, time->GetFixedUnscaledDeltaTime());
    EXPECT_EQ(2, FrameAt(2.6));
    EXPECT_TRUE(std::isfinite(time->GetFixedUnscaledTime()));
    EXPECT_EQ(2 * static_cast<double>(0.04f), time->GetFixedUnscaledTime());
}

TEST_F(TimeManagerTest, CurrentValuesFollowTheFixedStepAndReturnToTheFrame)
{
    FrameAt(0.0);
    clock.SetSeconds(0.05);
    time->Update();
    EXPECT_EQ(static_cast<float>(0.05), time->GetCurrentDeltaTime());
    EXPECT_EQ(1.0f / static_cast<float>(0.05), time->GetCurrentInverseDeltaTime());
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_TRUE(time->IsInsideFixedStep());
    EXPECT_EQ(Steps(1, 0.02f), time->GetCurrentTime());
    EXPECT_EQ(0.02f, time->GetCurrentDeltaTime());
    EXPECT_EQ(50.0f, time->GetCurrentInverseDeltaTime());
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_EQ(Steps(2, 0.02f), time->GetCurrentTime());
    EXPECT_FALSE(time->StepFixedTime());
    time->EndFixedSteps();
    EXPECT_FALSE(time->IsInsideFixedStep());
    EXPECT_EQ(time->GetFrameTime(), time->GetCurrentTime());
    EXPECT_EQ(static_cast<float>(0.05), time->GetCurrentDeltaTime());

    // The delayed calls read this manager.
    const DelayedCallTimeSource& source = DelayedCallManager::GetTimeSource();
    EXPECT_EQ(time->GetFrameTime(), source.GetFrameTime());
    EXPECT_EQ(time->GetFixedTime(), source.GetFixedStepTime());
    EXPECT_EQ(time->GetFrameCount(), source.GetFrameCount());
}

TEST_F(TimeManagerTest, SmoothDeltaStartsFromTheFirstDeltaAfterAReset)
{
    FrameAt(0.0);
    EXPECT_EQ(0.0f, time->GetSmoothDeltaTime());
    FrameAt(0.1);
    EXPECT_FLOAT_EQ(0.2f * 0.1f, time->GetSmoothDeltaTime());
    time->ResetTime();
    FrameAt(0.3);
    FrameAt(0.35);
    EXPECT_FLOAT_EQ(0.2f * 0.05f, time->GetSmoothDeltaTime());
}

TEST_F(TimeManagerTest, DeletingTheManagerGivesTheDelayedCallsTheirOwnSourceBack)
{
    EXPECT_NE(&DelayedCallManager::GetDefaultTimeSource(), &DelayedCallManager::GetTimeSource());
    Object::DeleteObject(time);
    time = nullptr;
    EXPECT_EQ(&DelayedCallManager::GetDefaultTimeSource(), &DelayedCallManager::GetTimeSource());
}
} // namespace
