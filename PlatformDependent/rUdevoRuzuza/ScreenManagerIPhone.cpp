#include "PlatformDependent/rUdevoRuzuza/ScreenManagerIPhone.h"
#include <utility>
#include "PlatformDependent/rUdevoRuzuza/HookCalls.h"
#include "PlatformDependent/rUdevoRuzuza/PlatformPlayerSettings.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
ScreenManagerHooks gScreenHooks;

constexpr int kDefaultMaxFrameRate = 60;
constexpr int kSleepTimeoutWhileIdleTimerRuns = 15;

bool IsPortrait(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}

int MaxFrameRate()
{
    return CallHookOr(kDefaultMaxFrameRate, gScreenHooks.mainScreenMaxFrameRate);
}
} // namespace

void SetScreenManagerHooks(const ScreenManagerHooks& hooks)
{
    gScreenHooks = hooks;
}

const ScreenManagerHooks& GetScreenManagerHooks()
{
    return gScreenHooks;
}

void ScreenManagerIPhone::OrientRequestedSizeLocked(int orientation)
{
    if (m_RequestedWidth <= 0 || m_RequestedHeight <= 0)
        return;
    if ((IsPortrait(orientation) && m_RequestedHeight < m_RequestedWidth) ||
        (IsLandscape(orientation) && m_RequestedWidth < m_RequestedHeight))
        std::swap(m_RequestedWidth, m_RequestedHeight);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    Mutex::AutoLock lock(m_Mutex);
    m_ResolutionRequest = ResolutionRequest{width, height, fullScreen ? 1 : 0, refreshRate};
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    OrientRequestedSizeLocked(m_OrientationRequestPending ? m_RequestedOrientation : m_CurrentOrientation);
}

ResolutionRequest ScreenManagerIPhone::GetResolutionRequest() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ResolutionRequest;
}

ResolutionRequest ScreenManagerIPhone::TakeResolutionRequest()
{
    Mutex::AutoLock lock(m_Mutex);
    return std::exchange(m_ResolutionRequest, ResolutionRequest());
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    if (orientation == kPortraitUpsideDown && gScreenHooks.upsideDownAllowed != nullptr &&
        !gScreenHooks.upsideDownAllowed())
    {
        PrintConsole("This device does not support UpsideDown orientation, so we use Portrait instead.\n");
        orientation = kPortrait;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_RequestedOrientation = orientation;
    m_AutoRotation = orientation == kAutoRotation;
    m_OrientationRequestPending = true;
    OrientRequestedSizeLocked(orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_CurrentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetAllowedOrientation(int bit, bool enabled)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        if (enabled)
            m_EnabledOrientations |= bit;
        else
            m_EnabledOrientations &= ~bit;
    }
    if (gScreenHooks.refreshAutorotation != nullptr)
        gScreenHooks.refreshAutorotation();
}

bool ScreenManagerIPhone::IsOrientationEnabled(int orientation) const
{
    if (orientation < kPortrait || orientation > kLandscapeRight)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    return (m_EnabledOrientations & (1 << (orientation - 1))) != 0;
}

void ScreenManagerIPhone::InitOrientationSettings(const PlatformPlayerSettings& settings)
{
    SetAllowedOrientation(1, settings.allowedAutorotateToPortrait);
    SetAllowedOrientation(2, settings.allowedAutorotateToPortraitUpsideDown);
    SetAllowedOrientation(8, settings.allowedAutorotateToLandscapeRight);
    SetAllowedOrientation(4, settings.allowedAutorotateToLandscapeLeft);
}

void ScreenManagerIPhone::ApplyDefaultOrientation(int playerSettingOrientation)
{
    // Player settings number the orientations 0 portrait, 1 upside down, 2 landscape right, 3 landscape
    // left, 4 auto-rotation.
    static const int kFromPlayerSetting[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft,
                                             kAutoRotation};
    constexpr int kCount = static_cast<int>(sizeof(kFromPlayerSetting) / sizeof(kFromPlayerSetting[0]));
    if (playerSettingOrientation < 0 || playerSettingOrientation >= kCount)
    {
        ErrorString("The player setting defaultScreenOrientation is out of range; the orientation is left as it is.");
        return;
    }
    RequestOrientation(kFromPlayerSetting[playerSettingOrientation]);
}

ScreenResolution ScreenManagerIPhone::GetScreenResolution() const
{
    int refreshRate = MaxFrameRate();
    Mutex::AutoLock lock(m_Mutex);
    return ScreenResolution{m_ScreenWidth, m_ScreenHeight, refreshRate};
}

ScreenResolution ScreenManagerIPhone::GetRenderingResolution() const
{
    int refreshRate = MaxFrameRate();
    Mutex::AutoLock lock(m_Mutex);
    return ScreenResolution{m_RenderingWidth, m_RenderingHeight, refreshRate};
}

int ScreenManagerIPhone::GetWidth() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_RenderingWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_RenderingHeight;
}

ScreenRect ScreenManagerIPhone::GetSafeArea() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_SafeArea;
}

float ScreenManagerIPhone::GetDPI() const
{
    return CallHookOr(0.0f, gScreenHooks.screenDPI);
}

bool ScreenManagerIPhone::IsFullScreen() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_FullScreen;
}

void ScreenManagerIPhone::SetFullScreen(bool fullScreen)
{
    Mutex::AutoLock lock(m_Mutex);
    m_FullScreen = fullScreen;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    bool disabled = AskHook(gScreenHooks.isIdleTimerDisabled);
    return disabled ? -1 : kSleepTimeoutWhileIdleTimerRuns;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    if (gScreenHooks.setIdleTimerDisabled != nullptr)
        gScreenHooks.setIdleTimerDisabled(timeout == -1);
}

int ScreenManagerIPhone::SetScreenSizeAndOrientation(int width, int height, int orientation)
{
    Mutex::AutoLock lock(m_Mutex);
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    m_CurrentOrientation = orientation;
    if (orientation == kOrientationUnknown)
        return kOrientationUnknown;
    // The size wins over the reported orientation when the two disagree.
    if (height < width && IsPortrait(orientation))
        m_CurrentOrientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        m_CurrentOrientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    OrientRequestedSizeLocked(m_CurrentOrientation);
    m_RenderingWidth = m_RequestedWidth > 0 ? m_RequestedWidth : width;
    m_RenderingHeight = m_RequestedHeight > 0 ? m_RequestedHeight : height;
    return m_CurrentOrientation;
}

void ScreenManagerIPhone::SetSafeArea(float x, float y, float width, float height)
{
    Mutex::AutoLock lock(m_Mutex);
    m_SafeArea = ScreenRect{x, y, width, height};
}

int ScreenManagerIPhone::GetRequestedOrientation() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_OrientationRequestPending ? m_RequestedOrientation : m_CurrentOrientation;
}

bool ScreenManagerIPhone::HasOrientationRequest() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_OrientationRequestPending;
}

bool ScreenManagerIPhone::ShouldAutorotate() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_AutoRotation;
}

void ScreenManagerIPhone::OrientationRequestDone()
{
    Mutex::AutoLock lock(m_Mutex);
    m_OrientationRequestPending = false;
    m_RequestedOrientation = kOrientationUnknown;
}

void ScreenManagerIPhone::GetRenderingResolutionForShell(int* width, int* height) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (width != nullptr)
        *width = m_RequestedWidth > 0 ? m_RequestedWidth : m_RenderingWidth;
    if (height != nullptr)
        *height = m_RequestedHeight > 0 ? m_RequestedHeight : m_RenderingHeight;
}

void ScreenManagerIPhone::SetMainRenderingSize(int width, int height)
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_RenderingWidth = width;
        m_RenderingHeight = height;
    }
    if (gScreenHooks.updateAllCameraAspects != nullptr)
        gScreenHooks.updateAllCameraAspects();
}

ScreenManagerIPhone& GetScreenManagerIPhone()
{
    static ScreenManagerIPhone screenManager;
    return screenManager;
}

int VelmoSetScreenSizeAndOrientation(int width, int height, int orientation)
{
    return GetScreenManagerIPhone().SetScreenSizeAndOrientation(width, height, orientation);
}

void VelmoSetSafeArea(float x, float y, float width, float height)
{
    GetScreenManagerIPhone().SetSafeArea(x, y, width, height);
}

int VelmoRequestedScreenOrientation()
{
    return GetScreenManagerIPhone().GetRequestedOrientation();
}

bool VelmoHasOrientationRequest()
{
    return GetScreenManagerIPhone().HasOrientationRequest();
}

bool VelmoShouldAutorotate()
{
    return GetScreenManagerIPhone().ShouldAutorotate();
}

void VelmoOrientationRequestDone()
{
    GetScreenManagerIPhone().OrientationRequestDone();
}

bool VelmoIsOrientationEnabled(int orientation)
{
    return GetScreenManagerIPhone().IsOrientationEnabled(orientation);
}

void VelmoGetRenderingResolution(int* width, int* height)
{
    GetScreenManagerIPhone().GetRenderingResolutionForShell(width, height);
}

void VelmoRequestMainScreenResolution(int width, int height)
{
    if (width != 0 && height != 0)
        PrintConsole("Requesting Resolution: %ux%u\n", static_cast<unsigned>(width), static_cast<unsigned>(height));
    else
        PrintConsole("Requesting Native Resolution\n");
    GetScreenManagerIPhone().RequestResolution(width, height, true, -1);
}

void SetMainRenderingSize(int width, int height)
{
    GetScreenManagerIPhone().SetMainRenderingSize(width, height);
}
