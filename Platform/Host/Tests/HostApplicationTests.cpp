// The host driving the shell with scripted input, on a virtual clock, against a recording engine:
// touches arrive in their frames with one object per finger, life-cycle events drive the pause protocol,
// memory warnings and quitting reach the engine, and frames are paced without sleeping.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/ShellFunctions.h"
#include "Classes/Tests/ShellHarness.h"
#include "Classes/UI/Keyboard.h"

using Texts = std::vector<std::string>;

namespace
{
InputScript Script(const char* text)
{
    InputScript script;
    EXPECT_TRUE(script.Parse(text, "test")) << (script.GetErrors().empty() ? "" : script.GetErrors()[0]);
    return script;
}

// The turn at which the engine first saw a call, -1 when never.
long TurnOf(const RecordingEngine& engine, const std::string& text)
{
    for (const RecordingEngine::Call& call : engine.calls)
    {
        if (call.text == text)
            return call.stamp;
    }
    return -1;
}

// The calls of one turn.
Texts CallsOfTurn(const RecordingEngine& engine, long turn)
{
    Texts texts;
    for (const RecordingEngine::Call& call : engine.calls)
    {
        if (call.stamp == turn)
            texts.push_back(call.text);
    }
    return texts;
}
} // namespace

TEST(Host, ScriptedTouchesArriveBeforeTheFrameOfTheirTurn)
{
    ShellHarness shell;
    const InputScript script = Script("frame 3 touch-begin 1 10 20\n"
                                      "frame 3 touch-begin 2 30 40\n"
                                      "frame 4 touch-move 1 12 22\n"
                                      "frame 6 touch-end 1\n"
                                      "frame 6 touch-cancel 2 31 41\n");
    HostRunOptions options;
    options.script = &script;
    options.frameLimit = 8;
    EXPECT_EQ(0, shell.application.Run(options));

    EXPECT_EQ((Texts{"TouchesBegin[1]/1", "TouchesBegin[2]/2", "DeliverDeferredUIRequests", "InputProcess",
                     "PlayerLoop"}),
              CallsOfTurn(shell.engine, 3));
    EXPECT_EQ((Texts{"TouchesMoved[1]/2", "DeliverDeferredUIRequests", "InputProcess", "PlayerLoop"}),
              CallsOfTurn(shell.engine, 4));
    EXPECT_EQ((Texts{"DeliverDeferredUIRequests", "InputProcess", "PlayerLoop"}),
              CallsOfTurn(shell.engine, 5));
    // An ending touch is still among all touches of its own event.
    EXPECT_EQ((Texts{"TouchesEnded[1]/2", "TouchesCancelled[2]/1", "DeliverDeferredUIRequests",
                     "InputProcess", "PlayerLoop"}),
              CallsOfTurn(shell.engine, 6));
    EXPECT_EQ(8, shell.engine.Count("DeliverDeferredUIRequests") - 1)
        << "one repaint per turn, and one when the game is shown";

    // One object per finger, kept by the engine's reference after the host let go.
    ASSERT_EQ(2u, shell.engine.heldTouches.size());
    HostTouch* first = shell.engine.heldTouches[0];
    EXPECT_EQ(1, first->fingerId);
    EXPECT_EQ(1, first->GetRetainCount());
    EXPECT_EQ(kHostTouchEnded, first->phase);
    EXPECT_EQ(12.0f, first->x);
    EXPECT_EQ(kHostTouchCancelled, shell.engine.heldTouches[1]->phase);
    EXPECT_EQ(31.0f, shell.engine.heldTouches[1]->x);
    EXPECT_EQ(0u, shell.application.GetActiveTouchCount());
    // The frame limit ends the run with the termination.
    EXPECT_EQ("Cleanup", shell.engine.Texts().back());
}

TEST(Host, TouchEventsForUnknownOrRepeatedFingersAreIgnored)
{
    ShellHarness shell;
    const InputScript script = Script("frame 1 touch-move 7 1 1\n"
                                      "frame 1 touch-begin 7 1 1\n"
                                      "frame 1 touch-begin 7 2 2\n"
                                      "frame 2 touch-end 8\n");
    HostRunOptions options;
    options.script = &script;
    options.frameLimit = 3;
    shell.application.Run(options);
    EXPECT_EQ((Texts{"TouchesBegin[7]/1"}),
              [&]
              {
                  Texts touches;
                  for (const std::string& text : shell.engine.Texts())
                  {
                      if (text.rfind("Touches", 0) == 0)
                          touches.push_back(text);
                  }
                  return touches;
              }());
    EXPECT_EQ(3, shell.console.Count("ignored"));
}

TEST(Host, ResignAndBecomeActiveFromTheScriptDriveThePauseProtocol)
{
    ShellHarness shell;
    const InputScript script = Script("frame 2 resign-active\n"
                                      "frame 3 resign-active\n"
                                      "frame 5 become-active\n");
    HostRunOptions options;
    options.script = &script;
    options.frameLimit = 7;
    shell.application.Run(options);

    EXPECT_EQ((Texts{"SetPlayerFocus(0)", "WillPause", "DeliverDeferredUIRequests", "InputProcess",
                     "PlayerLoop", "Pause(1)"}),
              CallsOfTurn(shell.engine, 2));
    // The second resign is refused by the host; the inactive turns run nothing.
    EXPECT_TRUE(CallsOfTurn(shell.engine, 3).empty());
    EXPECT_TRUE(CallsOfTurn(shell.engine, 4).empty());
    EXPECT_EQ(1, shell.console.Count("the application is not active"));
    EXPECT_EQ((Texts{"WillResume", "Pause(0)", "SetPlayerFocus(1)", "DeliverDeferredUIRequests",
                     "InputProcess", "PlayerLoop"}),
              CallsOfTurn(shell.engine, 5));
}

TEST(Host, MemoryWarningAndQuitReachTheEngine)
{
    ShellHarness shell;
    const InputScript script = Script("frame 2 memory-warning\n"
                                      "frame 4 quit\n"
                                      "frame 4 memory-warning\n");
    HostRunOptions options;
    options.script = &script;
    EXPECT_EQ(0, shell.application.Run(options));
    EXPECT_EQ(2, TurnOf(shell.engine, "DidReceiveMemoryWarning"));
    EXPECT_EQ(1, shell.engine.Count("DidReceiveMemoryWarning")) << "nothing is delivered after the quit";
    EXPECT_EQ(4, TurnOf(shell.engine, "Cleanup"));
    EXPECT_EQ((Texts{"Cleanup"}), CallsOfTurn(shell.engine, 4)) << "no frame runs in the turn of the quit";
    EXPECT_EQ(4u, shell.application.GetTurn());
}

TEST(Host, TheScriptAnswersTheExitDialog)
{
    ShellHarness shell;
    const InputScript script = Script("frame 2 exit-dialog-quit\n"
                                      "frame 4 exit-dialog-stay\n");
    HostRunOptions options;
    options.script = &script;
    options.frameLimit = 6;
    EXPECT_FALSE(shell.application.ExitDialogQuits()) << "stay before the script answers";
    shell.application.Run(options);
    EXPECT_FALSE(shell.application.ExitDialogQuits()) << "the last answer holds";
    InputScript quitOnly;
    ASSERT_TRUE(quitOnly.Parse("frame 1 exit-dialog-quit\n", "answer"));
    ShellHarness second;
    HostRunOptions secondOptions;
    secondOptions.script = &quitOnly;
    secondOptions.frameLimit = 3;
    second.application.Run(secondOptions);
    EXPECT_TRUE(second.application.ExitDialogQuits());
}

TEST(Host, FramesArePacedByTheVirtualClock)
{
    ShellHarness shell;
    HostRunOptions options;
    options.frameLimit = 60;
    const uint64_t start = shell.clock.Peek();
    shell.application.Run(options);
    // 60 turns at the screen's 60 Hz: 59 intervals of virtual time between them (the run ends without
    // waiting after the last), and no sleeping.
    EXPECT_NEAR(59.0 * 1e9 / 60.0, static_cast<double>(shell.clock.Peek() - start), 100.0);
    EXPECT_EQ(60u, shell.application.GetTurn());
}

TEST(Host, AccelerometerReadingsAreTurnedToTheContent)
{
    ShellHarness shell;
    const InputScript script = Script("frame 1 accel 1 0 0\n");
    HostRunOptions options;
    options.script = &script;
    options.frameLimit = 2;
    shell.application.Run(options);
    // The landscape screen shows landscape-right content.
    ASSERT_EQ(1u, shell.engine.accelerations.size());
    EXPECT_EQ((std::vector<float>{0, 1, 0}), shell.engine.accelerations[0]);
}

TEST(Host, TypedTextReachesTheOpenKeyboard)
{
    ShellHarness shell;
    shell.Start();
    const InputScript script = Script("frame 2 key-text \"abc\"\n"
                                      "frame 2 key-text \"\\u2764\"\n"
                                      "frame 3 keyboard-done\n");
    InputScriptCursor cursor(&script);
    VelmoKeyboardConfigure(0, 1, 0, 0, 0, "", "");
    VelmoKeyboardPresent();
    for (uint64_t frame = 1; frame <= 3; ++frame)
        cursor.TakeUpTo(frame,
                        [&](const ScriptInputEvent& event) { shell.application.DispatchEvent(event); });
    EXPECT_EQ(kKeyboardDone, VelmoKeyboardQueryStatus());
    EXPECT_STREQ("abc", VelmoKeyboardCopyText());
}

TEST(HostDisplayLink, OneLinkAtATime)
{
    VirtualClock clock;
    HeadlessBackend backend;
    HostApplication application(backend, clock);
    struct Counter final : HostDisplayLinkTarget
    {
        int fired = 0;
        void DisplayLinkFired() override { ++fired; }
    } target;
    HostDisplayLink* link = application.CreateDisplayLink(&target);
    EXPECT_EQ(link, application.CreateDisplayLink(&target));
    ASSERT_TRUE(application.Launch(HostRunOptions()));
    application.RunTurn();
    EXPECT_EQ(1, target.fired);
    link->Invalidate();
    application.RunTurn();
    EXPECT_EQ(1, target.fired);
    EXPECT_EQ(nullptr, application.GetDisplayLink());
}
