// The display link's frame-rate rule, the frame body and present gating, and the internal profiler.
#include <gtest/gtest.h>
#include <string>
#include "Classes/InternalProfiler.h"
#include "Classes/ShellFunctions.h"
#include "Classes/Tests/ShellHarness.h"

TEST(FrameRateRule, RequestTargetAndScreenMaximum)
{
    struct Case
    {
        int requested, target, screenMaximum, processors;
        int expectedRate;
        bool expectedPump;
        bool targetAsked;
    };
    const Case cases[] = {
        {45, 60, 60, 4, 45, false, false},   // the game's own rate on a 60 Hz screen
        {0, 45, 60, 4, 45, false, true},     // no request: the engine's target
        {-1, 45, 60, 4, 45, false, true},
        {-1, 0, 60, 4, 30, false, true},     // a target below 1 gives 30
        {0, -5, 60, 4, 30, false, true},
        {120, 60, 60, 4, 60, true, false},   // capped by the screen, touches pumped
        {60, 60, 60, 4, 60, true, false},    // exactly the maximum pumps too
        {59, 60, 60, 4, 59, false, false},
        {120, 60, 60, 1, 60, false, false},  // never on one processor
        {-1, 200, 120, 2, 120, true, true},
        {30, 60, 0, 2, 30, false, false},    // a screen without a maximum counts as 60
    };
    for (const Case& c : cases)
    {
        bool asked = false;
        const FrameRateDecision decision = DecideFrameRate(
            c.requested, [&] { asked = true; return c.target; }, c.screenMaximum, c.processors);
        const std::string label = "requested " + std::to_string(c.requested) + " target " + std::to_string(c.target) +
                                  " maximum " + std::to_string(c.screenMaximum) + " processors " + std::to_string(c.processors);
        EXPECT_EQ(c.expectedRate, decision.preferredFramesPerSecond) << label;
        EXPECT_EQ(c.expectedPump, decision.pumpTouchEvents) << label;
        EXPECT_EQ(c.targetAsked, asked) << label;
    }
}

TEST(FrameLoop, EngineRateChangesReachTheDisplayLinkAndItsPacing)
{
    ShellHarness shell;
    shell.engine.targetFrameRate = 45;
    shell.Start();
    ASSERT_NE(nullptr, shell.application.GetDisplayLink());
    EXPECT_EQ(45, shell.application.GetDisplayLink()->GetPreferredFramesPerSecond());

    VelmoNotifyFrameRateChange(30);
    EXPECT_EQ(30, shell.application.GetDisplayLink()->GetPreferredFramesPerSecond());
    // The virtual clock moves by the link's interval per turn; nothing sleeps.
    const uint64_t before = shell.clock.Peek();
    shell.application.RunTurn();
    shell.application.RunTurn();
    EXPECT_NEAR(2.0 * 1e9 / 30.0, static_cast<double>(shell.clock.Peek() - before), 2.0);
}

TEST(FrameLoop, APausedDisplayLinkRunsNothing)
{
    ShellHarness shell;
    shell.Start();
    shell.application.GetDisplayLink()->SetPaused(true);
    shell.engine.Clear();
    shell.application.RunTurn();
    EXPECT_TRUE(shell.engine.Texts().empty());
}

namespace
{
FrameStats StatsWith(int32_t drawCalls, int64_t render, int64_t culling, int64_t batching, int32_t fixedUpdates)
{
    FrameStats stats{};
    stats.drawCallCount = drawCalls;
    stats.renderTime = render;
    stats.cullingTime = culling;
    stats.batchingTime = batching;
    stats.fixedUpdateCount = fixedUpdates;
    return stats;
}
} // namespace

TEST(InternalProfiler, ReportsEvery32FramesOnTheNextPresent)
{
    LogCapture console(LogCapture::kCaptureConsole);
    InternalProfiler profiler;
    profiler.Init(ClockTimebase{1, 1});
    // Frames start 16 ms apart; the player loop takes 4 ms; draw calls 1..32; render 3 ms of which
    // 1 ms culling and 0.5 ms batching; fixed updates 1 or 2.
    int64_t now = 1000;
    for (int frame = 1; frame <= 32; ++frame)
    {
        profiler.FrameStarted(now);
        profiler.PlayerLoopDone(now + 4000000);
        const FrameStats stats = StatsWith(frame, 3000000, 1000000, 500000, 1 + frame % 2);
        profiler.FramePresented(&stats);
        now += 16000000;
    }
    EXPECT_EQ(std::string(), console.ConsoleText());
    EXPECT_EQ(32, profiler.GetFrameCounter());

    profiler.FrameStarted(now);
    profiler.PlayerLoopDone(now + 4000000);
    const FrameStats last = StatsWith(100, 0, 0, 0, 0);
    profiler.FramePresented(&last);
    EXPECT_EQ(1, profiler.GetFrameCounter());
    const std::string report = console.ConsoleText();
    // The first frame has no previous start: its frame time is 0, so the minimum is 0 and the
    // average is 31 x 16 / 32 = 15.5 ms.
    EXPECT_NE(std::string::npos, report.find("iPhone Velmo internal profiler stats\n"));
    EXPECT_NE(std::string::npos, report.find("frametime>     min:  0.0   max: 16.0   avg: 15.5\n"));
    EXPECT_NE(std::string::npos, report.find("cpu-player>    min:  4.0   max:  4.0   avg:  4.0\n"));
    // Draw calls 1..32: sum 528, average 16 (integer division).
    EXPECT_NE(std::string::npos, report.find("draw calls>    min:   1    max:  32    avg:  16\n"));
    EXPECT_NE(std::string::npos, report.find("render:  1.5 fixed-update-count: 1 .. 2\n"));
    EXPECT_NE(std::string::npos, report.find("----------------------------------------\n"));
    // A null record changes nothing.
    profiler.FramePresented(nullptr);
    EXPECT_EQ(1, profiler.GetFrameCounter());
}
