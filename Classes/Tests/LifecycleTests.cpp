// The application controller's life cycle on a headless host: launch, the engine start after the first
// activation, the pause protocol on resigning and becoming active, memory warnings, termination and
// quitting, and which frames are presented.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/ShellFunctions.h"
#include "Classes/Tests/ShellHarness.h"

using Texts = std::vector<std::string>;

TEST(ShellLifecycle, LaunchInitialisesWithoutGraphicsAndStartsOnTheNextTurn)
{
    ShellHarness shell;
    HostRunOptions options;
    ASSERT_TRUE(shell.application.Launch(options));
    EXPECT_EQ((Texts{"InitApplicationNoGraphics"}), shell.engine.Texts());
    EXPECT_TRUE(shell.controller->IsStartScheduled());
    EXPECT_FALSE(shell.controller->IsEngineStarted());

    shell.application.RunTurn();
    const Texts expected{"InitApplicationGraphics", "UpdateMainBackBuffers", "UpdateDisplayList(1)", "LoadApplication",
                         // showGameUI: surface, the frame without present, then one repaint
                         "UpdateMainBackBuffers", "InputProcess", "PlayerLoop", "DeliverDeferredUIRequests",
                         "InputProcess", "PlayerLoop", "SetPlayerFocus(1)",
                         // the display link's first tick
                         "DeliverDeferredUIRequests", "InputProcess", "PlayerLoop"};
    EXPECT_EQ(expected, shell.engine.TextsFrom("InitApplicationGraphics"));
    EXPECT_TRUE(shell.controller->IsEngineStarted());
    EXPECT_EQ(apiOpenGLES3, shell.controller->GetRenderingApi());
    // The frame run while the game is shown presents nothing.
    EXPECT_EQ(2u, shell.Presents());
}

TEST(ShellLifecycle, SecondActivationBeforeTheStartSchedulesNothingMore)
{
    ShellHarness shell;
    ASSERT_TRUE(shell.application.Launch(HostRunOptions()));
    shell.controller->DidBecomeActive();
    shell.application.RunTurn();
    shell.application.RunTurn();
    EXPECT_EQ(1, shell.engine.Count("InitApplicationGraphics"));
    EXPECT_EQ(1, shell.engine.Count("LoadApplication"));
}

TEST(ShellLifecycle, ResignAndBecomeActiveFollowThePauseProtocol)
{
    ShellHarness shell;
    shell.Start();
    shell.engine.Clear();

    shell.controller->WillResignActive();
    EXPECT_EQ((Texts{"SetPlayerFocus(0)", "WillPause", "DeliverDeferredUIRequests", "InputProcess", "PlayerLoop", "Pause(1)"}),
              shell.engine.Texts());
    EXPECT_TRUE(shell.controller->IsAppInactive());

    // While inactive the display link runs no frame and nothing is presented.
    const size_t presents = shell.Presents();
    shell.engine.Clear();
    shell.application.RunTurn();
    shell.application.RunTurn();
    EXPECT_TRUE(shell.engine.Texts().empty());
    EXPECT_EQ(presents, shell.Presents());

    shell.controller->DidBecomeActive();
    EXPECT_EQ((Texts{"WillResume", "Pause(0)", "SetPlayerFocus(1)"}), shell.engine.Texts());
    EXPECT_FALSE(shell.controller->IsAppInactive());
    shell.application.RunTurn();
    EXPECT_EQ(1, shell.engine.Count("PlayerLoop"));
}

TEST(ShellLifecycle, ResigningWhileScriptsPausedLeavesThePauseAlone)
{
    ShellHarness shell;
    shell.Start();
    shell.engine.paused = true;
    shell.engine.Clear();

    shell.controller->WillResignActive();
    EXPECT_EQ((Texts{"SetPlayerFocus(0)"}), shell.engine.Texts());
    shell.engine.Clear();
    shell.controller->DidBecomeActive();
    EXPECT_EQ((Texts{"SetPlayerFocus(1)"}), shell.engine.Texts());
    EXPECT_TRUE(shell.engine.paused);

    // A paused engine still gets orientation, surface and deferred requests, but no frame body.
    shell.engine.Clear();
    shell.application.RunTurn();
    EXPECT_EQ((Texts{"DeliverDeferredUIRequests"}), shell.engine.Texts());
}

TEST(ShellLifecycle, RunningInTheBackgroundOnlyClearsTheFocus)
{
    ShellHarness shell;
    shell.Start();
    shell.engine.runInBackground = true;
    shell.engine.Clear();
    shell.controller->WillResignActive();
    EXPECT_EQ((Texts{"SetPlayerFocus(0)"}), shell.engine.Texts());
    shell.application.RunTurn();
    EXPECT_EQ(0, shell.engine.Count("PlayerLoop"));
}

TEST(ShellLifecycle, MemoryWarningAndTerminationReachTheEngineAlsoBeforeTheStart)
{
    ShellHarness shell;
    ASSERT_TRUE(shell.application.Launch(HostRunOptions()));
    shell.engine.Clear();
    shell.controller->DidReceiveMemoryWarning();
    shell.controller->WillTerminate();
    EXPECT_EQ((Texts{"DidReceiveMemoryWarning", "Cleanup"}), shell.engine.Texts());
    const std::string console = shell.console.ConsoleText();
    EXPECT_NE(std::string::npos, console.find("WARNING -> applicationDidReceiveMemoryWarning()\n"));
    EXPECT_NE(std::string::npos, console.find("-> applicationWillTerminate()\n"));
}

TEST(ShellLifecycle, QuitWithAHandlerRunsItAndNoFrameFollows)
{
    ShellHarness shell;
    int quits = 0;
    shell.controller->SetQuitHandler([&] { ++quits; });
    shell.Start();
    const size_t presents = shell.Presents();
    VelmoPerformQuit();
    EXPECT_EQ(1, quits);
    shell.engine.Clear();
    EXPECT_TRUE(shell.application.RunTurn());
    EXPECT_EQ(0, shell.engine.Count("PlayerLoop"));
    EXPECT_EQ(presents, shell.Presents());
}

TEST(ShellLifecycle, QuitWithoutAHandlerEndsTheMainLoop)
{
    ShellHarness shell;
    shell.Start();
    VelmoPerformQuit();
    EXPECT_FALSE(shell.application.RunTurn());
}

TEST(ShellLifecycle, StopEndsTheDisplayLinkForGood)
{
    ShellHarness shell;
    shell.Start();
    VelmoStopDisplayLink();
    shell.engine.Clear();
    shell.application.RunTurn();
    shell.application.RunTurn();
    EXPECT_EQ(0, shell.engine.Count("PlayerLoop"));
    EXPECT_EQ(nullptr, shell.application.GetDisplayLink());
}

TEST(ShellLifecycle, NoWorkingRenderingApiRefusesTheLaunch)
{
    ShellHarness shell;
    shell.engine.graphicsApis = {4};
    HostRunOptions options;
    options.frameLimit = 5;
    EXPECT_EQ(1, shell.application.Run(options));
    EXPECT_EQ(0, shell.engine.Count("InitApplicationGraphics"));
    EXPECT_TRUE(shell.console.Has("no rendering API"));
}

TEST(ShellRenderingApi, CandidatesAreTriedInTheEnginesOrder)
{
    struct Case
    {
        std::vector<int> apis;
        std::vector<int> working;
        int expected;
    };
    const Case cases[] = {
        {{4, 3, 2}, {3, 2}, 3},  // Metal fails, OpenGL ES 3 is next
        {{4, 3, 2}, {2}, 2},
        {{2, 3}, {2, 3}, 2},     // the build's order, not the newest first
        {{7, 9, 3}, {3}, 3},     // unknown values are skipped
        {{4, 4, 4, 3}, {3}, 0},  // only the first three are candidates
        {{}, {2}, 0},
        {{3}, {}, 0},
    };
    for (const Case& c : cases)
    {
        RecordingEngine engine;
        engine.graphicsApis = c.apis;
        std::vector<int> tried;
        const int chosen = SelectRenderingApi(engine, [&](int api) {
            tried.push_back(api);
            return std::find(c.working.begin(), c.working.end(), api) != c.working.end();
        });
        EXPECT_EQ(c.expected, chosen) << "first candidate " << (c.apis.empty() ? -1 : c.apis[0]);
        for (size_t i = 1; i < tried.size(); ++i)
            EXPECT_EQ(std::find(c.working.begin(), c.working.end(), tried[i - 1]), c.working.end()) << "tried past a working API";
    }
    // Without a probe OpenGL ES is taken as available and Metal never is.
    RecordingEngine engine;
    engine.graphicsApis = {4, 2};
    EXPECT_EQ(apiOpenGLES2, SelectRenderingApi(engine, nullptr));
}
