#pragma once
// The engine entry points as a ShellEngine: each call goes to the engine's C function. Only the process
// entry, which links the engine's platform layer, includes this header.
#include "Classes/EngineEntryPoints.h"

class LinkedShellEngine final : public ShellEngine
{
  public:
    void InitApplicationNoGraphics(const char* bundlePath) override { ::VelmoInitApplicationNoGraphics(bundlePath); }
    void InitApplicationGraphics() override { ::VelmoInitApplicationGraphics(); }
    void LoadApplication() override { ::VelmoLoadApplication(); }
    void SetPlayerFocus(int focus) override { ::VelmoSetPlayerFocus(focus); }
    void Pause(int pause) override { ::VelmoPause(pause); }
    bool IsPaused() override { return ::VelmoIsPaused(); }
    void WillPause() override { ::VelmoWillPause(); }
    void WillResume() override { ::VelmoWillResume(); }
    bool RunInBackground() override { return ::VelmoRunInBackground(); }
    void DidReceiveMemoryWarning() override { ::VelmoDidReceiveMemoryWarning(); }
    void Cleanup() override { ::VelmoCleanup(); }
    int GetGraphicsAPIs(int capacity, int* apis) override { return ::VelmoGetGraphicsAPIs(capacity, apis); }

    void InputProcess() override { ::VelmoInputProcess(); }
    void PlayerLoop() override { ::VelmoPlayerLoop(); }
    void DeliverDeferredUIRequests() override { ::VelmoDeliverDeferredUIRequests(); }
    int GetTargetFrameRate() override { return ::VelmoGetTargetFrameRate(); }

    bool HasOrientationRequest() override { return ::VelmoHasOrientationRequest(); }
    int RequestedScreenOrientation() override { return ::VelmoRequestedScreenOrientation(); }
    bool ShouldAutorotate() override { return ::VelmoShouldAutorotate(); }
    void OrientationRequestDone() override { ::VelmoOrientationRequestDone(); }
    bool IsOrientationEnabled(int orientation) override { return ::VelmoIsOrientationEnabled(orientation); }
    int SetScreenSizeAndOrientation(unsigned width, unsigned height, int orientation) override
    {
        return ::VelmoSetScreenSizeAndOrientation(width, height, orientation);
    }
    void SetSafeArea(float x, float y, float width, float height) override { ::VelmoSetSafeArea(x, y, width, height); }
    void GetRenderingResolution(int* width, int* height) override { ::VelmoGetRenderingResolution(width, height); }
    void RequestMainScreenResolution(int width, int height) override { ::VelmoRequestMainScreenResolution(width, height); }
    void FinishRendering() override { ::VelmoFinishRendering(); }

    int MSAASampleCount(int defaultValue) override { return ::VelmoMSAASampleCount(defaultValue); }
    bool UseSRGB() override { return ::VelmoUseSRGB(); }
    bool UseWideColor() override { return ::VelmoUseWideColor(); }
    bool DisableDepthAndStencil() override { return ::VelmoDisableDepthAndStencil(); }
    bool MetalFramebufferOnly() override { return ::VelmoMetalFramebufferOnly(); }
    void UpdateMainBackBuffers(void* colorSurface, void* depthSurface) override
    {
        ::VelmoUpdateMainBackBuffers(colorSurface, depthSurface);
    }

    void UpdateDisplayList(void** screens, int count) override { ::VelmoUpdateDisplayList(screens, count); }
    void MarkDisplayRecordStale(void* screen) override { ::MarkDisplayRecordStale(screen); }
    void DetachCamerasFromSurfaces(void* colorSurface, void* depthSurface) override
    {
        ::VelmoDetachCamerasFromSurfaces(colorSurface, depthSurface);
    }
    float CustomScreenScale(void* screen) override { return ::VelmoCustomScreenScale(screen); }

    void SendTouchesBegin(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        ::VelmoSendTouchesBegin(changed, changedCount, all, allCount);
    }
    void SendTouchesMoved(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        ::VelmoSendTouchesMoved(changed, changedCount, all, allCount);
    }
    void SendTouchesEnded(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        ::VelmoSendTouchesEnded(changed, changedCount, all, allCount);
    }
    void SendTouchesCancelled(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        ::VelmoSendTouchesCancelled(changed, changedCount, all, allCount);
    }

    void QueueAccelerationEvent(float x, float y, float z, double timestamp) override
    {
        ::QueueAccelerationEvent(x, y, z, timestamp);
    }
    int AccelerometerFrequency() override { return ::VelmoAccelerometerFrequency(); }
    void SetJoystickPosition(int joystick, int axis, float value) override { ::VelmoSetJoystickPosition(joystick, axis, value); }
    void SetKeyPressed(int keyCode, bool pressed) override { ::VelmoSetKeyPressed(keyCode, pressed); }
    int GetKeyCode(const char* name) override { return ::VelmoGetKeyCode(name); }
};
