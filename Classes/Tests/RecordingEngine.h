#pragma once
// Test helper: a recording fake of the engine's entry points. Actions are recorded in call order as
// short texts ("Pause(1)", "PlayerLoop", "TouchesBegin[1]"); queries answer from fields the test sets
// and are not recorded. The fake keeps the paused state as the engine does (Pause sets it), corrects
// the orientation to the screen's aspect as the engine's screen manager does, and retains the touches
// it is given as the engine's touch pool does.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Classes/EngineEntryPoints.h"
#include "Platform/Host/HostTouch.h"

class RecordingEngine final : public ShellEngine
{
  public:
    ~RecordingEngine() override
    {
        for (HostTouch* touch : heldTouches)
            touch->Release();
    }

    // Answers of the queries.
    bool paused = false;
    bool runInBackground = false;
    int targetFrameRate = 60;
    std::vector<int> graphicsApis{3, 2};
    bool orientationRequest = false;
    int requestedOrientation = 0;
    bool autorotate = false;
    unsigned enabledOrientations = 30;
    int renderWidth = -1;
    int renderHeight = -1;
    int msaaSamples = 0;
    bool srgb = false;
    bool wideColor = false;
    bool noDepthStencil = false;
    int accelerometerFrequency = 60;
    float customScreenScale = -1.0f;
    // Screen size and orientation as last reported.
    unsigned screenWidth = 0;
    unsigned screenHeight = 0;
    int screenOrientation = 0;

    // Optional hooks, e.g. to call back into the shell as the engine would.
    std::function<void()> onInitGraphics;
    std::function<void()> onPlayerLoop;
    // Stamps every recorded call (e.g. the host's turn).
    std::function<long()> stamp;

    struct Call
    {
        std::string text;
        long stamp;
    };
    std::vector<Call> calls;
    std::vector<HostTouch*> heldTouches;
    std::vector<std::vector<float>> accelerations;
    std::vector<std::vector<void*>> displayLists;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Call& call : calls)
            texts.push_back(call.text);
        return texts;
    }
    int Count(const std::string& text) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.text == text; }));
    }
    // The calls from the first one equal to `from` on.
    std::vector<std::string> TextsFrom(const std::string& from) const
    {
        std::vector<std::string> texts = Texts();
        auto it = std::find(texts.begin(), texts.end(), from);
        return std::vector<std::string>(it, texts.end());
    }
    void Clear() { calls.clear(); }

    void InitApplicationNoGraphics(const char* bundlePath) override { Record("InitApplicationNoGraphics"); }
    void InitApplicationGraphics() override
    {
        Record("InitApplicationGraphics");
        if (onInitGraphics)
            onInitGraphics();
    }
    void LoadApplication() override { Record("LoadApplication"); }
    void SetPlayerFocus(int focus) override { Record("SetPlayerFocus(" + std::to_string(focus) + ")"); }
    void Pause(int pause) override
    {
        Record("Pause(" + std::to_string(pause) + ")");
        paused = pause != 0;
    }
    bool IsPaused() override { return paused; }
    void WillPause() override { Record("WillPause"); }
    void WillResume() override { Record("WillResume"); }
    bool RunInBackground() override { return runInBackground; }
    void DidReceiveMemoryWarning() override { Record("DidReceiveMemoryWarning"); }
    void Cleanup() override { Record("Cleanup"); }
    int GetGraphicsAPIs(int capacity, int* apis) override
    {
        int count = 0;
        for (int api : graphicsApis)
        {
            if (count >= capacity)
                break;
            apis[count++] = api;
        }
        return count;
    }

    void InputProcess() override { Record("InputProcess"); }
    void PlayerLoop() override
    {
        Record("PlayerLoop");
        if (onPlayerLoop)
            onPlayerLoop();
    }
    void DeliverDeferredUIRequests() override { Record("DeliverDeferredUIRequests"); }
    int GetTargetFrameRate() override { return targetFrameRate; }

    bool HasOrientationRequest() override { return orientationRequest; }
    int RequestedScreenOrientation() override { return orientationRequest ? requestedOrientation : screenOrientation; }
    bool ShouldAutorotate() override { return autorotate; }
    void OrientationRequestDone() override
    {
        Record("OrientationRequestDone");
        orientationRequest = false;
    }
    bool IsOrientationEnabled(int orientation) override { return (enabledOrientations & (1u << orientation)) != 0; }
    int SetScreenSizeAndOrientation(unsigned width, unsigned height, int orientation) override
    {
        screenWidth = width;
        screenHeight = height;
        screenOrientation = orientation;
        if (orientation == 0)
            return 0;
        if (height < width && (orientation == 1 || orientation == 2))
            screenOrientation = orientation == 1 ? 3 : 4;
        else if (width < height && (orientation == 3 || orientation == 4))
            screenOrientation = orientation == 3 ? 2 : 1;
        return screenOrientation;
    }
    void SetSafeArea(float x, float y, float width, float height) override {}
    void GetRenderingResolution(int* width, int* height) override
    {
        *width = renderWidth > 0 ? renderWidth : static_cast<int>(screenWidth);
        *height = renderHeight > 0 ? renderHeight : static_cast<int>(screenHeight);
    }
    void RequestMainScreenResolution(int width, int height) override
    {
        Record("RequestMainScreenResolution(" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    void FinishRendering() override { Record("FinishRendering"); }

    int MSAASampleCount(int defaultValue) override { return msaaSamples; }
    bool UseSRGB() override { return srgb; }
    bool UseWideColor() override { return wideColor; }
    bool DisableDepthAndStencil() override { return noDepthStencil; }
    bool MetalFramebufferOnly() override { return false; }
    void UpdateMainBackBuffers(void* colorSurface, void* depthSurface) override { Record("UpdateMainBackBuffers"); }

    void UpdateDisplayList(void** screens, int count) override
    {
        Record("UpdateDisplayList(" + std::to_string(count) + ")");
        displayLists.emplace_back(screens, screens + count);
    }
    void MarkDisplayRecordStale(void* screen) override {}
    void DetachCamerasFromSurfaces(void* colorSurface, void* depthSurface) override { Record("DetachCameras"); }
    float CustomScreenScale(void* screen) override { return customScreenScale; }

    void SendTouchesBegin(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        RecordTouches("TouchesBegin", changed, changedCount, allCount);
    }
    void SendTouchesMoved(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        RecordTouches("TouchesMoved", changed, changedCount, allCount);
    }
    void SendTouchesEnded(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        RecordTouches("TouchesEnded", changed, changedCount, allCount);
    }
    void SendTouchesCancelled(HostTouch* const* changed, int changedCount, HostTouch* const* all, int allCount) override
    {
        RecordTouches("TouchesCancelled", changed, changedCount, allCount);
    }

    void QueueAccelerationEvent(float x, float y, float z, double timestamp) override
    {
        Record("QueueAccelerationEvent");
        accelerations.push_back({x, y, z});
    }
    int AccelerometerFrequency() override { return accelerometerFrequency; }
    void SetJoystickPosition(int joystick, int axis, float value) override
    {
        joystickAxes[{joystick, axis}] = value;
    }
    void SetKeyPressed(int keyCode, bool pressed) override { keys[keyCode] = pressed; }
    int GetKeyCode(const char* name) override
    {
        auto [it, added] = keyCodes.emplace(name, static_cast<int>(keyCodes.size()) + 1);
        return it->second;
    }

    std::map<std::pair<int, int>, float> joystickAxes;
    std::map<int, bool> keys;
    std::map<std::string, int> keyCodes;
    bool KeyPressed(const std::string& name) const
    {
        auto code = keyCodes.find(name);
        if (code == keyCodes.end())
            return false;
        auto key = keys.find(code->second);
        return key != keys.end() && key->second;
    }

  private:
    void Record(std::string text) { calls.push_back(Call{std::move(text), stamp ? stamp() : 0}); }
    void RecordTouches(const char* kind, HostTouch* const* changed, int changedCount, int allCount)
    {
        std::string text = std::string(kind) + "[";
        for (int i = 0; i < changedCount; ++i)
        {
            text += (i > 0 ? "," : "") + std::to_string(changed[i]->fingerId);
            if (std::find(heldTouches.begin(), heldTouches.end(), changed[i]) == heldTouches.end())
            {
                changed[i]->Retain();
                heldTouches.push_back(changed[i]);
            }
        }
        text += "]/" + std::to_string(allCount);
        Record(text);
    }
};
