#pragma once
// The engine's screen on this platform: the screen values that the shell pushes in (size, safe area,
// orientation) and the scripts' requests (rendering resolution, orientation, autorotation) that the shell
// picks up at its next repaint. The shell writes on the main thread; the render thread reads the sizes,
// so the record is guarded by one lock.
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

struct PlatformPlayerSettings;

// Engine screen orientations; 1-4 are also the shell's interface orientation numbers.
enum ScreenOrientation : int
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// What the screen manager asks of the shell and of the render manager. Null entries answer false/0 or do
// nothing (the DPI answers 0, the maximum frame rate 60).
struct ScreenManagerHooks
{
    void (*refreshAutorotation)() = nullptr;     // the shell re-reads the enabled orientations
    int (*mainScreenMaxFrameRate)() = nullptr;
    float (*screenDPI)() = nullptr;
    bool (*upsideDownAllowed)() = nullptr;       // the device supports portrait upside down
    bool (*isIdleTimerDisabled)() = nullptr;
    void (*setIdleTimerDisabled)(bool disabled) = nullptr;
    void (*updateAllCameraAspects)() = nullptr;  // cameras that follow the screen's aspect recompute it
};
void SetScreenManagerHooks(const ScreenManagerHooks& hooks);
const ScreenManagerHooks& GetScreenManagerHooks();

struct ScreenResolution
{
    int width;
    int height;
    int refreshRate;
};

struct ScreenRect
{
    float x, y, width, height;
};

// A resolution that scripts asked for and that the resolution update has not applied yet; -1 = not set.
struct ResolutionRequest
{
    int width = -1;
    int height = -1;
    int fullScreen = -1;
    int refreshRate = -1;
};

class ScreenManagerIPhone
{
  public:
    ScreenManagerIPhone() = default;
    ScreenManagerIPhone(const ScreenManagerIPhone&) = delete;
    ScreenManagerIPhone& operator=(const ScreenManagerIPhone&) = delete;

    // Scripts' requests.
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    ResolutionRequest GetResolutionRequest() const;
    // Takes the pending resolution request (the resolution update applies it).
    ResolutionRequest TakeResolutionRequest();
    bool SetResolutionImmediate() { return true; }
    void RequestOrientation(int orientation);
    int GetScreenOrientation() const;
    // Orientation changes only through requests here: prints why and changes nothing.
    void SetScreenOrientation(int orientation);
    // bit: 1 portrait, 2 portrait upside down, 4 landscape left, 8 landscape right.
    void SetAllowedOrientation(int bit, bool enabled);
    bool IsOrientationEnabled(int orientation) const;
    // The enabled orientations from the player settings.
    void InitOrientationSettings(const PlatformPlayerSettings& settings);
    // The first orientation request from the setting "defaultScreenOrientation".
    void ApplyDefaultOrientation(int playerSettingOrientation);

    // Queries.
    ScreenResolution GetScreenResolution() const;
    ScreenResolution GetRenderingResolution() const;
    int GetWidth() const;
    int GetHeight() const;
    ScreenRect GetSafeArea() const;
    float GetDPI() const;
    bool IsFullScreen() const;
    void SetFullScreen(bool fullScreen);
    int GetSleepTimeout() const;
    void SetSleepTimeout(int timeout);

    // The shell's side.
    int SetScreenSizeAndOrientation(int width, int height, int orientation);
    void SetSafeArea(float x, float y, float width, float height);
    int GetRequestedOrientation() const;
    bool HasOrientationRequest() const;
    bool ShouldAutorotate() const;
    void OrientationRequestDone();
    void GetRenderingResolutionForShell(int* width, int* height) const;
    // The main surface was re-created at this size.
    void SetMainRenderingSize(int width, int height);

  private:
    void OrientRequestedSizeLocked(int orientation);

    mutable Mutex m_Mutex;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    int m_RenderingWidth = 0;
    int m_RenderingHeight = 0;
    ScreenRect m_SafeArea = {0.0f, 0.0f, 0.0f, 0.0f};
    int m_CurrentOrientation = kOrientationUnknown;
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedOrientation = kOrientationUnknown;
    bool m_AutoRotation = false;
    bool m_OrientationRequestPending = false;
    int m_EnabledOrientations = 0; // bit (orientation - 1)
    bool m_FullScreen = true;
    ResolutionRequest m_ResolutionRequest;
};

// The process-wide screen manager.
ScreenManagerIPhone& GetScreenManagerIPhone();

// The shell's entry points.
int VelmoSetScreenSizeAndOrientation(int width, int height, int orientation);
void VelmoSetSafeArea(float x, float y, float width, float height);
int VelmoRequestedScreenOrientation();
bool VelmoHasOrientationRequest();
bool VelmoShouldAutorotate();
void VelmoOrientationRequestDone();
bool VelmoIsOrientationEnabled(int orientation);
void VelmoGetRenderingResolution(int* width, int* height);
void VelmoRequestMainScreenResolution(int width, int height);
void SetMainRenderingSize(int width, int height);
