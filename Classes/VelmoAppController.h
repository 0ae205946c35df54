#pragma once
// The application controller: the delegate of the host's application object. It turns life-cycle
// events into the engine's entry points in the order the pause protocol needs, starts the engine after
// the first activation, runs the frame loop from the display link, and owns the engine view, the
// displays, the keyboard and the sensors. The engine reaches it through the shell's C functions
// (VelmoPresentSurface, VelmoPerformQuit, ...). Main thread only.
#include <functional>
#include <memory>
#include <string>
#include "Classes/InternalProfiler.h"
#include "Classes/Velmo/DisplayManager.h"
#include "Platform/Host/HostApplication.h"

class ShellEngine;
class VelmoView;
class KeyboardDelegate;
class ShellSensors;

// The frame-rate rule of the display link: a request of 0 or less takes the engine's target frame rate
// (30 when that is below 1); the link runs at the smaller of that and the screen's maximum; touch input
// is pumped when the rate reaches the maximum on a machine with more than one processor.
struct FrameRateDecision
{
    int preferredFramesPerSecond;
    bool pumpTouchEvents;
};
// engineTargetFrameRate is asked only when the request is 0 or less.
FrameRateDecision DecideFrameRate(int requested, const std::function<int()>& engineTargetFrameRate, int screenMaximum,
                                  int processorCount);

// The candidates for the rendering API (the engine's list, at most 3), tried in order; the first the
// probe accepts is chosen, 0 when none is.
using RenderingApiProbe = std::function<bool(int api)>;
int SelectRenderingApi(ShellEngine& engine, const RenderingApiProbe& probe);

class VelmoAppController final : public HostApplicationDelegate, public HostDisplayLinkTarget
{
  public:
    VelmoAppController(HostApplication& application, ShellEngine& engine);
    ~VelmoAppController() override;
    VelmoAppController(const VelmoAppController&) = delete;
    VelmoAppController& operator=(const VelmoAppController&) = delete;

    // The controller of the process (null while none exists).
    static VelmoAppController* Instance();

    // Set up before launching.
    void SetBundlePath(std::string path) { m_BundlePath = std::move(path); }
    // Tries a rendering API (an OpenGL ES context of that version); without one, OpenGL ES 2 and 3 are
    // taken as available and Metal as not.
    void SetRenderingApiProbe(RenderingApiProbe probe) { m_ApiProbe = std::move(probe); }
    void SetSurfaceBackend(DisplaySurfaceBackend* backend) { m_SurfaceBackend = backend; }
    // Called when the engine quits, after its clean-up; without one the host's main loop ends and the
    // process exits with status 0.
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }

    // Life cycle.
    bool DidFinishLaunching() override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    void StartVelmo();

    // Frame loop.
    void CreateDisplayLink();
    void DestroyDisplayLink();
    void DisplayLinkFired() override;
    void Repaint();
    void RunFrameBody();
    // One frame whose present is skipped (after a surface re-creation, and when the game is shown).
    void RunFrameBodyWithoutPresent();
    void CallbackFramerateChange(int requested);
    void CallbackGfxInited();
    void CallbackPresent(const FrameStats* stats);
    // The engine's quit and stop, after its clean-up.
    void PerformQuit();
    void StopDisplayLink();

    // View handling and orientation.
    void CheckOrientationRequest();
    void OrientInterface(int orientation);
    void UpdateAppOrientation(int orientation);
    void RefreshAutorotation();
    int GetInterfaceOrientation() const { return m_CurrentOrientation; }
    bool IsRootAutorotating() const { return m_RootAutorotating; }

    bool IsEngineStarted() const { return m_EngineStarted; }
    bool IsAppInactive() const { return m_AppInactive; }
    bool IsStartScheduled() const { return m_StartScheduled; }
    bool IsGfxReady() const { return m_GfxReady; }
    bool IsSkippingPresent() const { return m_SkipPresent; }
    bool IsPumpingTouchEvents() const { return m_PumpTouchEvents; }
    int GetRenderingApi() const { return m_RenderingApi; }

    HostApplication& GetApplication() { return m_Application; }
    ShellEngine& GetEngine() { return m_Engine; }
    VelmoView& GetView() { return *m_View; }
    // The engine view, null before launching.
    VelmoView* FindView() { return m_View.get(); }
    DisplayManager& GetDisplayManager() { return *m_DisplayManager; }
    KeyboardDelegate& GetKeyboard() { return *m_Keyboard; }
    ShellSensors& GetSensors() { return *m_Sensors; }
    InternalProfiler& GetProfiler() { return m_Profiler; }

  private:
    void ShowGameUI();
    void CreateUI();
    // Turns the interface (and the view's bounds) to an orientation; the root stays autorotating or
    // becomes the controller fixed to that orientation.
    void RotateInterface(int orientation, bool autorotatingRoot);

    HostApplication& m_Application;
    ShellEngine& m_Engine;
    std::string m_BundlePath;
    RenderingApiProbe m_ApiProbe;
    DisplaySurfaceBackend* m_SurfaceBackend = nullptr;
    std::function<void()> m_QuitHandler;

    std::unique_ptr<VelmoView> m_View;
    std::unique_ptr<DisplayManager> m_DisplayManager;
    std::unique_ptr<KeyboardDelegate> m_OwnKeyboard;
    KeyboardDelegate* m_Keyboard = nullptr;
    std::unique_ptr<ShellSensors> m_Sensors;
    HostDisplayLink* m_DisplayLink = nullptr;
    InternalProfiler m_Profiler;

    int m_RenderingApi = kApiNone;
    bool m_ApiSelected = false;
    int m_CurrentOrientation = 0;
    bool m_RootAutorotating = false;
    // The orientation of the fixed root controller (0 while the root autorotates).
    int m_RootOrientation = 0;

    bool m_EngineStarted = false;
    bool m_AppInactive = false;
    bool m_PausedAtResign = false;
    bool m_StartScheduled = false;
    bool m_GfxReady = false;
    bool m_SkipPresent = false;
    bool m_PumpTouchEvents = false;
};
