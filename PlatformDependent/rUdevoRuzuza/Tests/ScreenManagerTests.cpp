#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "PlatformDependent/rUdevoRuzuza/PlatformPlayerSettings.h"
#include "PlatformDependent/rUdevoRuzuza/ScreenManagerIPhone.h"
#include "PlatformDependent/rUdevoRuzuza/Tests/PlatformTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace ScreenManagerTestsLocal
{
typedef ScopedHooks<ScreenManagerHooks, SetScreenManagerHooks, GetScreenManagerHooks> ScopedScreenHooks;

struct SizeAndOrientationCase
{
    int width, height, orientation;
    int expected;
};

TEST(ScreenManagerTest, SizeAndOrientationFromTheShellAgreeWithTheAspect)
{
    const SizeAndOrientationCase cases[] = {
        {1334, 750, kPortrait, kLandscapeLeft},
        {1334, 750, kPortraitUpsideDown, kLandscapeRight},
        {750, 1334, kLandscapeLeft, kPortraitUpsideDown},
        {750, 1334, kLandscapeRight, kPortrait},
        {750, 1334, kPortrait, kPortrait},
        {750, 1334, kPortraitUpsideDown, kPortraitUpsideDown},
        {1334, 750, kLandscapeLeft, kLandscapeLeft},
        {1334, 750, kLandscapeRight, kLandscapeRight},
        {800, 800, kLandscapeLeft, kLandscapeLeft},
    };
    for (const SizeAndOrientationCase& c : cases)
    {
        ScreenManagerIPhone screen;
        EXPECT_EQ(c.expected, screen.SetScreenSizeAndOrientation(c.width, c.height, c.orientation))
            << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(c.expected, screen.GetScreenOrientation());
        EXPECT_EQ(c.width, screen.GetWidth());
        EXPECT_EQ(c.height, screen.GetHeight());
        EXPECT_EQ(c.width, screen.GetScreenResolution().width);
    }
}

TEST(ScreenManagerTest, AnUnknownOrientationOnlyStoresTheScreenSize)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, kPortrait);
    EXPECT_EQ(0, screen.SetScreenSizeAndOrientation(1334, 750, kOrientationUnknown));
    EXPECT_EQ(kOrientationUnknown, screen.GetScreenOrientation());
    EXPECT_EQ(1334, screen.GetScreenResolution().width);
    EXPECT_EQ(750, screen.GetWidth()) << "the rendering size keeps its value";
}

struct RequestedSizeCase
{
    int orientation;
    int requestWidth, requestHeight;
    int expectedWidth, expectedHeight;
};

TEST(ScreenManagerTest, RequestedResolutionsFollowTheOrientation)
{
    const RequestedSizeCase cases[] = {
        {kPortrait, 1280, 720, 720, 1280},
        {kPortraitUpsideDown, 1280, 720, 720, 1280},
        {kPortrait, 720, 1280, 720, 1280},
        {kLandscapeLeft, 720, 1280, 1280, 720},
        {kLandscapeRight, 1280, 720, 1280, 720},
        {kPortrait, 0, 0, 750, 1334},   // no request: the screen size
        {kPortrait, 1280, -1, 1280, 1334}, // only the positive value counts; nothing is swapped
    };
    for (const RequestedSizeCase& c : cases)
    {
        ScreenManagerIPhone screen;
        bool portrait = c.orientation == kPortrait || c.orientation == kPortraitUpsideDown;
        screen.SetScreenSizeAndOrientation(portrait ? 750 : 1334, portrait ? 1334 : 750, c.orientation);
        screen.RequestResolution(c.requestWidth, c.requestHeight, true, -1);
        int width = 0;
        int height = 0;
        screen.GetRenderingResolutionForShell(&width, &height);
        if (c.requestWidth <= 0)
        {
            EXPECT_EQ(portrait ? 750 : 1334, width);
            continue;
        }
        EXPECT_EQ(c.expectedWidth, width) << c.orientation << " " << c.requestWidth << "x" << c.requestHeight;
        EXPECT_EQ(c.expectedHeight, height) << c.orientation << " " << c.requestWidth << "x" << c.requestHeight;
        EXPECT_EQ(c.requestWidth, screen.GetResolutionRequest().width);
    }
}

TEST(ScreenManagerTest, ARequestedResolutionBecomesTheRenderingSizeAtTheNextReport)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, kPortrait);
    screen.RequestResolution(1280, 720, true, -1);
    screen.SetScreenSizeAndOrientation(750, 1334, kPortrait);
    EXPECT_EQ(720, screen.GetWidth());
    EXPECT_EQ(1280, screen.GetHeight());
    // A pending landscape request orients the requested size for it.
    screen.RequestOrientation(kLandscapeLeft);
    screen.SetScreenSizeAndOrientation(1334, 750, kLandscapeLeft);
    EXPECT_EQ(1280, screen.GetWidth());
}

bool No()
{
    return false;
}

TEST(ScreenManagerTest, OrientationRequestCycle)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, kPortrait);
    EXPECT_FALSE(screen.HasOrientationRequest());
    EXPECT_EQ(kPortrait, screen.GetRequestedOrientation());

    screen.RequestOrientation(kAutoRotation);
    EXPECT_TRUE(screen.HasOrientationRequest());
    EXPECT_TRUE(screen.ShouldAutorotate());
    EXPECT_EQ(kAutoRotation, screen.GetRequestedOrientation());
    screen.OrientationRequestDone();
    EXPECT_FALSE(screen.HasOrientationRequest());
    EXPECT_TRUE(screen.ShouldAutorotate()) << "automatic rotation outlives the request";
    EXPECT_EQ(kPortrait, screen.GetRequestedOrientation());

    screen.RequestOrientation(kLandscapeRight);
    EXPECT_FALSE(screen.ShouldAutorotate());
    EXPECT_EQ(kLandscapeRight, screen.GetRequestedOrientation());

    LogCapture capture(LogCapture::kCaptureConsole);
    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_EQ("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", capture.ConsoleText());
    EXPECT_EQ(kPortrait, screen.GetScreenOrientation());
}

TEST(ScreenManagerTest, UpsideDownBecomesPortraitOnDevicesWithoutIt)
{
    ScreenManagerHooks hooks;
    hooks.upsideDownAllowed = No;
    ScopedScreenHooks scoped(hooks);
    LogCapture capture(LogCapture::kCaptureConsole);
    ScreenManagerIPhone screen;
    screen.RequestOrientation(kPortraitUpsideDown);
    EXPECT_EQ(kPortrait, screen.GetRequestedOrientation());
    EXPECT_EQ("This device does not support UpsideDown orientation, so we use Portrait instead.\n",
              capture.ConsoleText());
}

TEST(ScreenManagerTest, DefaultOrientationFromThePlayerSetting)
{
    // Player settings: 0 portrait, 1 upside down, 2 landscape right, 3 landscape left, 4 auto-rotation.
    const int expected[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft, kAutoRotation};
    for (int setting = 0; setting < 5; ++setting)
    {
        ScreenManagerIPhone screen;
        screen.ApplyDefaultOrientation(setting);
        EXPECT_TRUE(screen.HasOrientationRequest());
        EXPECT_EQ(expected[setting], screen.GetRequestedOrientation()) << setting;
    }
    for (int invalid : {-1, 5, 1000})
    {
        LogCapture capture;
        ScreenManagerIPhone screen;
        screen.ApplyDefaultOrientation(invalid);
        EXPECT_FALSE(screen.HasOrientationRequest()) << invalid;
        EXPECT_EQ(1, capture.CountType(kLogTypeError)) << invalid;
    }
}

int gRefreshes = 0;
void CountRefresh()
{
    ++gRefreshes;
}

TEST(ScreenManagerTest, EnabledOrientationsFromThePlayerSettings)
{
    ScreenManagerHooks hooks;
    hooks.refreshAutorotation = CountRefresh;
    ScopedScreenHooks scoped(hooks);
    gRefreshes = 0;
    PlatformPlayerSettings settings;
    settings.allowedAutorotateToPortrait = true;
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.allowedAutorotateToLandscapeLeft = false;
    settings.allowedAutorotateToLandscapeRight = true;
    ScreenManagerIPhone screen;
    screen.InitOrientationSettings(settings);
    EXPECT_EQ(4, gRefreshes);
    EXPECT_TRUE(screen.IsOrientationEnabled(kPortrait));
    EXPECT_FALSE(screen.IsOrientationEnabled(kPortraitUpsideDown));
    EXPECT_FALSE(screen.IsOrientationEnabled(kLandscapeLeft));
    EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeRight));
    EXPECT_FALSE(screen.IsOrientationEnabled(kAutoRotation));
    EXPECT_FALSE(screen.IsOrientationEnabled(kOrientationUnknown));
    screen.SetAllowedOrientation(4, true); // landscape left's bit
    EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeLeft));
}

bool gIdleTimerDisabled = false;
bool IdleTimerDisabled()
{
    return gIdleTimerDisabled;
}
void SetIdleTimerDisabled(bool disabled)
{
    gIdleTimerDisabled = disabled;
}

TEST(ScreenManagerTest, SleepTimeoutDrivesTheIdleTimer)
{
    ScreenManagerHooks hooks;
    hooks.isIdleTimerDisabled = IdleTimerDisabled;
    hooks.setIdleTimerDisabled = SetIdleTimerDisabled;
    ScopedScreenHooks scoped(hooks);
    ScreenManagerIPhone screen;
    screen.SetSleepTimeout(-1);
    EXPECT_TRUE(gIdleTimerDisabled);
    EXPECT_EQ(-1, screen.GetSleepTimeout());
    screen.SetSleepTimeout(30);
    EXPECT_FALSE(gIdleTimerDisabled);
    EXPECT_EQ(15, screen.GetSleepTimeout());
}

TEST(ScreenManagerTest, MainScreenResolutionRequestsAreAnnounced)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    VelmoRequestMainScreenResolution(1280, 720);
    ResolutionRequest request = GetScreenManagerIPhone().TakeResolutionRequest();
    EXPECT_EQ(1280, request.width);
    EXPECT_EQ(1, request.fullScreen);
    EXPECT_EQ(-1, request.refreshRate);
    VelmoRequestMainScreenResolution(0, 720);
    EXPECT_EQ("Requesting Resolution: 1280x720\nRequesting Native Resolution\n", capture.ConsoleText());
    // Leave the process-wide screen without a request.
    GetScreenManagerIPhone().RequestResolution(-1, -1, true, -1);
    GetScreenManagerIPhone().TakeResolutionRequest();
}

int gAspectUpdates = 0;
void CountAspectUpdate()
{
    ++gAspectUpdates;
}

TEST(ScreenManagerTest, TheMainSurfaceSizeBecomesTheRenderingSize)
{
    ScreenManagerHooks hooks;
    hooks.updateAllCameraAspects = CountAspectUpdate;
    ScopedScreenHooks scoped(hooks);
    gAspectUpdates = 0;
    ScreenManagerIPhone screen;
    screen.SetMainRenderingSize(640, 480);
    EXPECT_EQ(640, screen.GetRenderingResolution().width);
    EXPECT_EQ(480, screen.GetRenderingResolution().height);
    EXPECT_EQ(1, gAspectUpdates);
}

TEST(ScreenManagerTest, SystemGestureEdgesAreBitsOfOneSetting)
{
    PlatformPlayerSettings saved = GetPlatformPlayerSettings();
    PlatformPlayerSettings settings;
    settings.deferSystemGesturesMode = 2 | 8;
    settings.hideHomeButton = true;
    SetPlatformPlayerSettings(settings);
    EXPECT_FALSE(VelmoDeferSystemGesturesTopEdge());
    EXPECT_TRUE(VelmoDeferSystemGesturesLeftEdge());
    EXPECT_FALSE(VelmoDeferSystemGesturesBottomEdge());
    EXPECT_TRUE(VelmoDeferSystemGesturesRightEdge());
    EXPECT_TRUE(VelmoHideHomeButton());
    SetPlatformPlayerSettings(saved);
}

TEST(ScreenManagerTest, TheRenderThreadReadsWholeSizesWhileTheShellRotates)
{
    ScreenManagerIPhone screen;
    screen.SetScreenSizeAndOrientation(750, 1334, kPortrait);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load())
        {
            ScreenResolution size = screen.GetRenderingResolution();
            bool whole = (size.width == 750 && size.height == 1334) || (size.width == 1334 && size.height == 750);
            ASSERT_TRUE(whole) << size.width << "x" << size.height;
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 2 == 0)
            screen.SetScreenSizeAndOrientation(1334, 750, kLandscapeLeft);
        else
            screen.SetScreenSizeAndOrientation(750, 1334, kPortrait);
    }
    done.store(true);
    reader.join();
}
} // namespace ScreenManagerTestsLocal
