// Displays: the list handed to the engine (main screen first, at most 8), screens coming and going,
// the engine's display functions over the records, and resolution requests.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Classes/ShellFunctions.h"
#include "Classes/Tests/ShellHarness.h"

namespace
{
HostScreenDesc Screen(int width, int height, float scale = 1.0f)
{
    HostScreenDesc desc;
    desc.widthPoints = width;
    desc.heightPoints = height;
    desc.scale = scale;
    return desc;
}
} // namespace

TEST(DisplayManager, OnlyTheMainScreen)
{
    ShellHarness shell;
    shell.Start();
    EXPECT_EQ(1, VelmoDisplayCount());
    ASSERT_EQ(1u, shell.engine.displayLists.size());
    EXPECT_EQ((std::vector<void*>{shell.application.GetMainScreen()}), shell.engine.displayLists[0]);
    EXPECT_EQ(60, VelmoMainScreenMaxFrameRate());
}

TEST(DisplayManager, TheListPutsTheMainScreenFirstAndHoldsAtMostEight)
{
    std::vector<HostScreenDesc> screens;
    for (int i = 0; i < 10; ++i)
        screens.push_back(Screen(1000 + i, 500));
    ShellHarness shell(screens);
    shell.Start();
    EXPECT_EQ(10, VelmoDisplayCount());
    const std::vector<void*> list = shell.controller->GetDisplayManager().BuildDisplayList();
    ASSERT_EQ(8u, list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(shell.application.GetScreen(i), list[i]) << i;
    ASSERT_FALSE(shell.engine.displayLists.empty());
    EXPECT_EQ(list, shell.engine.displayLists.back());
}

TEST(DisplayManager, ScreensComingAndGoingUpdateTheList)
{
    ShellHarness shell;
    shell.Start();
    shell.engine.Clear();
    HostScreen* second = shell.application.ConnectScreen(Screen(1920, 1080));
    EXPECT_EQ((std::vector<std::string>{"UpdateDisplayList(2)"}), shell.engine.Texts());
    EXPECT_EQ(2, VelmoDisplayCount());
    EXPECT_EQ(1, VelmoDisplayAvailable(second));

    // The first query readies the display at its native size.
    int width = -1, height = -1;
    VelmoGetSystemSize(second, &width, &height);
    EXPECT_EQ(1920, width);
    EXPECT_EQ(1080, height);
    VelmoGetRenderingSize(second, &width, &height);
    EXPECT_EQ(1920, width);

    shell.engine.Clear();
    ASSERT_TRUE(shell.application.DisconnectScreen(second));
    EXPECT_EQ((std::vector<std::string>{"DetachCameras", "UpdateDisplayList(1)"}), shell.engine.Texts());
    EXPECT_EQ(1, VelmoDisplayCount());
    EXPECT_FALSE(shell.application.DisconnectScreen(shell.application.GetMainScreen()));
}

TEST(DisplayManager, UnknownOrNullScreensLeaveTheOutputsUnchanged)
{
    ShellHarness shell;
    shell.Start();
    int unrelated = 0;
    for (void* screen : {static_cast<void*>(nullptr), static_cast<void*>(&unrelated)})
    {
        int width = 7, height = 8;
        void* color = &width;
        void* depth = &height;
        VelmoGetSystemSize(screen, &width, &height);
        VelmoGetRenderingSize(screen, &width, &height);
        VelmoGetRenderingBuffers(screen, &color, &depth);
        VelmoSetRenderingResolution(screen, 10, 10);
        EXPECT_EQ(7, width);
        EXPECT_EQ(8, height);
        EXPECT_EQ(&width, color);
        EXPECT_EQ(0, VelmoDisplayAvailable(screen));
    }
    // Outputs may be null.
    VelmoGetSystemSize(shell.application.GetMainScreen(), nullptr, nullptr);
}

TEST(DisplayManager, AnExternalResolutionRequestTakesEffectAfterItsNextPresent)
{
    ShellHarness shell;
    shell.Start();
    HostScreen* second = shell.application.ConnectScreen(Screen(1920, 1080));
    VelmoSetRenderingResolution(second, 1280, 720);
    int width = 0, height = 0;
    VelmoGetRenderingSize(second, &width, &height);
    EXPECT_EQ(1920, width);
    shell.application.RunTurn();
    VelmoGetRenderingSize(second, &width, &height);
    EXPECT_EQ(1280, width);
    EXPECT_EQ(720, height);

    // The main screen's request goes to the engine's screen manager.
    shell.engine.Clear();
    VelmoSetRenderingResolution(shell.application.GetMainScreen(), 1000, 500);
    EXPECT_EQ((std::vector<std::string>{"RequestMainScreenResolution(1000x500)"}), shell.engine.Texts());
}

TEST(DisplayManager, ScaleFactorOfAScreen)
{
    HostScreen screen;
    const float cases[][2] = {{2.0f, 2.0f}, {0.0f, 1.0f}, {NAN, 1.0f}, {3.0f, 3.0f}};
    for (const auto& c : cases)
    {
        screen.desc.scale = c[0];
        EXPECT_EQ(c[1], VelmoScreenScaleFactor(&screen));
    }
    EXPECT_EQ(1.0f, VelmoScreenScaleFactor(nullptr));
    // The engine's custom scale wins when it is above 0, unless the native scale is unusable.
    RecordingEngine engine;
    screen.desc.scale = 2.0f;
    engine.customScreenScale = 200.0f / 326.0f * 2.0f;
    EXPECT_EQ(engine.customScreenScale, VelmoScreenScaleFactor(&screen, &engine));
    engine.customScreenScale = -1.0f;
    EXPECT_EQ(2.0f, VelmoScreenScaleFactor(&screen, &engine));
    screen.desc.scale = 0.0f;
    engine.customScreenScale = 1.5f;
    EXPECT_EQ(1.0f, VelmoScreenScaleFactor(&screen, &engine));
}
