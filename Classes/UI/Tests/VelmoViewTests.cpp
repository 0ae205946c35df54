// The engine view: the surface re-creation decision, the safe area, content orientation on rotation,
// orientation requests from scripts, and touch forwarding.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/Tests/ShellHarness.h"
#include "Classes/UI/VelmoView.h"

using Texts = std::vector<std::string>;

TEST(SurfaceRecreation, DecisionAgainstTheRecord)
{
    DisplaySurfaceRecord record;
    record.targetWidth = 1334;
    record.targetHeight = 750;
    record.msaaSamples = 2;
    record.msaaSupported = true;
    WantedSurface same;
    same.width = 1334;
    same.height = 750;
    same.msaaSamples = 2;

    EXPECT_FALSE(SurfaceNeedsRecreation(false, &record, same));
    EXPECT_TRUE(SurfaceNeedsRecreation(true, &record, same)) << "the view changed size";
    EXPECT_TRUE(SurfaceNeedsRecreation(false, nullptr, same)) << "no surface yet";

    struct Case
    {
        const char* name;
        void (*change)(WantedSurface&);
    };
    const Case changes[] = {
        {"width", [](WantedSurface& w) { w.width = 1280; }},
        {"height", [](WantedSurface& w) { w.height = 720; }},
        {"samples", [](WantedSurface& w) { w.msaaSamples = 4; }},
        {"srgb", [](WantedSurface& w) { w.srgb = true; }},
        {"wide colour", [](WantedSurface& w) { w.wideColor = true; }},
        {"depth", [](WantedSurface& w) { w.noDepthStencil = true; }},
    };
    for (const Case& c : changes)
    {
        WantedSurface wanted = same;
        c.change(wanted);
        EXPECT_TRUE(SurfaceNeedsRecreation(false, &record, wanted)) << c.name;
    }
    // Without multisampling support a changed sample count rebuilds nothing.
    record.msaaSupported = false;
    WantedSurface moreSamples = same;
    moreSamples.msaaSamples = 4;
    EXPECT_FALSE(SurfaceNeedsRecreation(false, &record, moreSamples));
}

TEST(SafeArea, InPixelsFromTheLowerLeftCorner)
{
    ViewGeometry view{375.0, 812.0, 3.0f};
    EXPECT_EQ(0u, SafeAreaInPixels(view, EdgeInsets{}).x);
    EXPECT_EQ(1125u, SafeAreaInPixels(view, EdgeInsets{}).width);
    EXPECT_EQ(2436u, SafeAreaInPixels(view, EdgeInsets{}).height);
    const SafeAreaPixels area = SafeAreaInPixels(view, EdgeInsets{44.0, 0.0, 34.0, 0.0});
    EXPECT_EQ(0u, area.x);
    EXPECT_EQ(102u, area.y);
    EXPECT_EQ(1125u, area.width);
    EXPECT_EQ(2202u, area.height);
    // Truncated, never negative.
    const SafeAreaPixels odd = SafeAreaInPixels(ViewGeometry{10.0, 10.0, 1.5f}, EdgeInsets{0.0, 0.5, 0.0, 20.0});
    EXPECT_EQ(0u, odd.x);
    EXPECT_EQ(0u, odd.width);
}

TEST(VelmoView, ContentOrientationFollowsTheInterface)
{
    ShellHarness shell;
    ASSERT_TRUE(shell.application.Launch(HostRunOptions()));
    VelmoView& view = shell.controller->GetView();
    view.WillRotateToOrientation(1, 0);
    EXPECT_EQ(1, view.GetContentOrientation());
    view.WillRotateToOrientation(3, 1);
    EXPECT_EQ(3, view.GetContentOrientation());
    view.WillRotateToOrientation(4, 0);
    EXPECT_EQ(4, view.GetContentOrientation());
}

TEST(VelmoView, LayoutWithTheSameSizeReportsButDoesNotRebuild)
{
    ShellHarness shell;
    shell.Start();
    VelmoView& view = shell.controller->GetView();
    shell.engine.screenWidth = 0;
    view.LayoutSubviews();
    EXPECT_FALSE(view.ShouldRecreateView());
    EXPECT_EQ(1334u, shell.engine.screenWidth);
    EXPECT_EQ(3, shell.engine.screenOrientation);
}

TEST(VelmoView, AnAntiAliasingChangeRebuildsAtTheNextRepaintWithOneUnpresentedFrame)
{
    ShellHarness shell;
    shell.Start();
    shell.engine.msaaSamples = 4;
    shell.engine.Clear();
    const size_t presents = shell.Presents();
    shell.application.RunTurn();
    EXPECT_EQ((Texts{"UpdateMainBackBuffers", "InputProcess", "PlayerLoop", "DeliverDeferredUIRequests", "InputProcess",
                     "PlayerLoop"}),
              shell.engine.Texts());
    EXPECT_EQ(presents + 1, shell.Presents());
    EXPECT_EQ(4, shell.controller->GetDisplayManager().MainDisplay().GetSurface()->msaaSamples);
}

TEST(OrientationRequest, AFixedOrientationTurnsTheViewAndReportsTheNewSize)
{
    ShellHarness shell;
    shell.Start();
    ASSERT_EQ(3, shell.controller->GetInterfaceOrientation());
    shell.engine.orientationRequest = true;
    shell.engine.requestedOrientation = 1;
    shell.engine.Clear();
    shell.application.RunTurn();

    EXPECT_EQ(1, shell.controller->GetInterfaceOrientation());
    EXPECT_EQ(750u, shell.engine.screenWidth);
    EXPECT_EQ(1334u, shell.engine.screenHeight);
    EXPECT_EQ(1, shell.engine.screenOrientation);
    EXPECT_EQ(1, shell.controller->GetView().GetContentOrientation());
    // The device finishes rendering first; the rotation rebuilds the surface and runs one presented
    // frame; then the request is done and the repaint goes on.
    EXPECT_EQ((Texts{"FinishRendering", "UpdateMainBackBuffers", "InputProcess", "PlayerLoop", "InputProcess",
                     "PlayerLoop", "OrientationRequestDone", "DeliverDeferredUIRequests", "InputProcess", "PlayerLoop"}),
              shell.engine.Texts());
    EXPECT_FALSE(shell.engine.orientationRequest);

    // Asking again for the current orientation changes nothing but ends the request.
    shell.engine.orientationRequest = true;
    shell.engine.Clear();
    shell.application.RunTurn();
    EXPECT_EQ((Texts{"OrientationRequestDone", "DeliverDeferredUIRequests", "InputProcess", "PlayerLoop"}),
              shell.engine.Texts());
}

TEST(OrientationRequest, AutorotationTurnsToAnEnabledOrientation)
{
    ShellHarness shell;
    shell.Start();
    shell.engine.orientationRequest = true;
    shell.engine.requestedOrientation = 5;
    shell.engine.autorotate = true;
    shell.engine.enabledOrientations = 1u << 2; // portrait upside down only
    shell.application.RunTurn();
    EXPECT_TRUE(shell.controller->IsRootAutorotating());
    EXPECT_EQ(2, shell.controller->GetInterfaceOrientation());
    EXPECT_EQ(750u, shell.engine.screenWidth);

    // Leaving autorotation for the current orientation still installs the fixed controller.
    shell.engine.autorotate = false;
    shell.engine.orientationRequest = true;
    shell.engine.requestedOrientation = 2;
    shell.application.RunTurn();
    EXPECT_FALSE(shell.controller->IsRootAutorotating());
    EXPECT_EQ(2, shell.controller->GetInterfaceOrientation());
}
