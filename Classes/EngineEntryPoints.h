#pragma once
// The engine entry points that the application shell calls, and the seam through which it calls them.
//
// The engine's platform layer defines the C functions below. The shell never calls them directly: it
// calls a ShellEngine, so that its logic can be driven by a recording fake in tests. The process gives
// the application controller the real one (LinkedShellEngine in Classes/LinkedShellEngine.h, which
// forwards each call to its C function) when it wires the start-up together.
#include <cstdint>

class HostTouch;

extern "C" {
// Start-up stages and life cycle.
void VelmoInitApplicationNoGraphics(const char* bundlePath);
void VelmoInitApplicationGraphics();
void VelmoLoadApplication();
void VelmoSetPlayerFocus(int focus);
void VelmoPause(int pause);
bool VelmoIsPaused();
void VelmoWillPause();
void VelmoWillResume();
bool VelmoRunInBackground();
void VelmoDidReceiveMemoryWarning();
void VelmoCleanup();
int VelmoGetGraphicsAPIs(int capacity, int* apis);

// Frame.
void VelmoInputProcess();
void VelmoPlayerLoop();
void VelmoDeliverDeferredUIRequests();
int VelmoGetTargetFrameRate();

// Screen manager: orientation, size, safe area, resolution.
bool VelmoHasOrientationRequest();
int VelmoRequestedScreenOrientation();
bool VelmoShouldAutorotate();
void VelmoOrientationRequestDone();
bool VelmoIsOrientationEnabled(int orientation);
int VelmoSetScreenSizeAndOrientation(unsigned width, unsigned height, int orientation);
void VelmoSetSafeArea(float x, float y, float width, float height);
void VelmoGetRenderingResolution(int* width, int* height);
void VelmoRequestMainScreenResolution(int width, int height);
void VelmoFinishRendering();

// Surface settings and the main back buffers.
int VelmoMSAASampleCount(int defaultValue);
bool VelmoUseSRGB();
bool VelmoUseWideColor();
bool VelmoDisableDepthAndStencil();
bool VelmoMetalFramebufferOnly();
void VelmoUpdateMainBackBuffers(void* colorSurface, void* depthSurface);

// Displays.
void VelmoUpdateDisplayList(void** screens, int count);
void MarkDisplayRecordStale(void* screen);
void VelmoDetachCamerasFromSurfaces(void* colorSurface, void* depthSurface);
float VelmoCustomScreenScale(void* screen);

// Touches: the changed touches and every touch on the screen.
void VelmoSendTouchesBegin(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
void VelmoSendTouchesMoved(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
void VelmoSendTouchesEnded(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);
void VelmoSendTouchesCancelled(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount);

// Sensors and game controllers.
void QueueAccelerationEvent(float x, float y, float z, double timestamp);
int VelmoAccelerometerFrequency();
void VelmoSetJoystickPosition(int joystick, int axis, float value);
void VelmoSetKeyPressed(int keyCode, bool pressed);
int VelmoGetKeyCode(const char* name);
}

// Every engine entry point the shell's logic calls, as one interface.
class ShellEngine
{
  public:
    virtual ~ShellEngine() = default;

    virtual void InitApplicationNoGraphics(const char* bundlePath) = 0;
    virtual void InitApplicationGraphics() = 0;
    virtual void LoadApplication() = 0;
    virtual void SetPlayerFocus(int focus) = 0;
    virtual void Pause(int pause) = 0;
    virtual bool IsPaused() = 0;
    virtual void WillPause() = 0;
    virtual void WillResume() = 0;
    virtual bool RunInBackground() = 0;
    virtual void DidReceiveMemoryWarning() = 0;
    virtual void Cleanup() = 0;
    virtual int GetGraphicsAPIs(int capacity, int* apis) = 0;

    virtual void InputProcess() = 0;
    virtual void PlayerLoop() = 0;
    virtual void DeliverDeferredUIRequests() = 0;
    virtual int GetTargetFrameRate() = 0;

    virtual bool HasOrientationRequest() = 0;
    virtual int RequestedScreenOrientation() = 0;
    virtual bool ShouldAutorotate() = 0;
    virtual void OrientationRequestDone() = 0;
    virtual bool IsOrientationEnabled(int orientation) = 0;
    virtual int SetScreenSizeAndOrientation(unsigned width, unsigned height, int orientation) = 0;
    virtual void SetSafeArea(float x, float y, float width, float height) = 0;
    virtual void GetRenderingResolution(int* width, int* height) = 0;
    virtual void RequestMainScreenResolution(int width, int height) = 0;
    virtual void FinishRendering() = 0;

    virtual int MSAASampleCount(int defaultValue) = 0;
    virtual bool UseSRGB() = 0;
    virtual bool UseWideColor() = 0;
    virtual bool DisableDepthAndStencil() = 0;
    virtual bool MetalFramebufferOnly() = 0;
    virtual void UpdateMainBackBuffers(void* colorSurface, void* depthSurface) = 0;

    virtual void UpdateDisplayList(void** screens, int count) = 0;
    virtual void MarkDisplayRecordStale(void* screen) = 0;
    virtual void DetachCamerasFromSurfaces(void* colorSurface, void* depthSurface) = 0;
    // The content scale the player settings ask for on a screen; not above 0 when they ask for none.
    virtual float CustomScreenScale(void* screen) = 0;

    virtual void SendTouchesBegin(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) = 0;
    virtual void SendTouchesMoved(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) = 0;
    virtual void SendTouchesEnded(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) = 0;
    virtual void SendTouchesCancelled(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) = 0;

    virtual void QueueAccelerationEvent(float x, float y, float z, double timestamp) = 0;
    virtual int AccelerometerFrequency() = 0;
    virtual void SetJoystickPosition(int joystick, int axis, float value) = 0;
    virtual void SetKeyPressed(int keyCode, bool pressed) = 0;
    virtual int GetKeyCode(const char* name) = 0;
};
