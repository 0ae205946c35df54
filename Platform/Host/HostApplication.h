#pragma once
// The host's application object: what the platform gives the application shell. It owns the screens,
// the display link and the main queue, delivers life-cycle events to the application delegate, touches
// to the touch responder (the engine view), typed text to the text input, accelerometer readings to the
// motion sink, and runs the main loop:
//
//   launch: DidFinishLaunching, then DidBecomeActive;
//   every turn N: the main queue's tasks, the back end's events and the script's "frame N" events,
//   then one display-link tick (unless there is no link or it is paused), then pacing to the next
//   deadline at the link's rate (the main screen's maximum while there is no link);
//   end: after a "quit" event, the frame limit, or the back end's wish, WillTerminate; RequestStop ends
//   the loop without it (the engine's own quit has cleaned up already).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>
#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostTouch.h"
#include "Platform/Host/InputScript.h"

class Clock;

class HostApplicationDelegate
{
  public:
    virtual ~HostApplicationDelegate() = default;
    // False refuses the launch; the run then ends at once.
    virtual bool DidFinishLaunching() = 0;
    virtual void DidBecomeActive() = 0;
    virtual void WillResignActive() = 0;
    virtual void DidEnterBackground() = 0;
    virtual void WillEnterForeground() = 0;
    virtual void DidReceiveMemoryWarning() = 0;
    virtual void WillTerminate() = 0;
};

class HostTouchResponder
{
  public:
    virtual ~HostTouchResponder() = default;
    virtual void TouchesBegan(const HostTouchSet& changed, const HostTouchSet& all) = 0;
    virtual void TouchesMoved(const HostTouchSet& changed, const HostTouchSet& all) = 0;
    virtual void TouchesEnded(const HostTouchSet& changed, const HostTouchSet& all) = 0;
    virtual void TouchesCancelled(const HostTouchSet& changed, const HostTouchSet& all) = 0;
};

// The first responder for typed text: the on-screen keyboard's input view.
class HostTextInput
{
  public:
    virtual ~HostTextInput() = default;
    virtual void InsertText(std::string_view utf8) = 0;
    // The keyboard's Done button.
    virtual void DoneButton() = 0;
};

class HostMotionSink
{
  public:
    virtual ~HostMotionSink() = default;
    // One accelerometer reading in g, with the host clock's time in seconds.
    virtual void Acceleration(float x, float y, float z, double timestamp) = 0;
};

class HostDisplayLinkTarget
{
  public:
    virtual ~HostDisplayLinkTarget() = default;
    virtual void DisplayLinkFired() = 0;
};

class HostScreenObserver
{
  public:
    virtual ~HostScreenObserver() = default;
    virtual void ScreenDidConnect(struct HostScreen* screen) = 0;
    virtual void ScreenDidDisconnect(struct HostScreen* screen) = 0;
};

// A screen. Its address is its identity for as long as it is connected.
struct HostScreen
{
    HostScreenDesc desc;
    bool isMain = false;
};

class HostDisplayLink
{
  public:
    void SetPreferredFramesPerSecond(int framesPerSecond) { m_PreferredFramesPerSecond = framesPerSecond; }
    int GetPreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // Stops the link for good; the application drops it at the end of the turn.
    void Invalidate() { m_Target = nullptr; }
    bool IsValid() const { return m_Target != nullptr; }
    uint64_t GetTickCount() const { return m_Ticks; }

  private:
    friend class HostApplication;
    explicit HostDisplayLink(HostDisplayLinkTarget* target) : m_Target(target) {}

    HostDisplayLinkTarget* m_Target;
    int m_PreferredFramesPerSecond = 0;
    bool m_Paused = false;
    uint64_t m_Ticks = 0;
};

struct HostRunOptions
{
    // Turns to run; 0 runs until a quit.
    uint64_t frameLimit = 0;
    const InputScript* script = nullptr;
};

class HostApplication
{
  public:
    HostApplication(HostBackend& backend, Clock& clock);
    ~HostApplication();
    HostApplication(const HostApplication&) = delete;
    HostApplication& operator=(const HostApplication&) = delete;

    void SetDelegate(HostApplicationDelegate* delegate) { m_Delegate = delegate; }
    void SetTouchResponder(HostTouchResponder* responder) { m_TouchResponder = responder; }
    void SetTextInput(HostTextInput* input) { m_TextInput = input; }
    void SetMotionSink(HostMotionSink* sink) { m_MotionSink = sink; }
    void SetScreenObserver(HostScreenObserver* observer) { m_ScreenObserver = observer; }

    // Screens, the main screen first.
    size_t GetScreenCount() const { return m_Screens.size(); }
    HostScreen* GetScreen(size_t index) const
    {
        return index < m_Screens.size() ? m_Screens[index].get() : nullptr;
    }
    HostScreen* GetMainScreen() const { return GetScreen(0); }
    // A screen appears or goes away (a second display); the observer hears of it. The main screen
    // cannot be disconnected.
    HostScreen* ConnectScreen(const HostScreenDesc& desc);
    bool DisconnectScreen(HostScreen* screen);

    // The one display link of the process; a second call while one is valid returns that one.
    HostDisplayLink* CreateDisplayLink(HostDisplayLinkTarget* target);
    HostDisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }

    // Work for a later turn of the main loop (the platform's main queue).
    void PostToMainQueue(std::function<void()> task);

    // Launches, activates and runs the loop; 0, or 1 when the launch was refused.
    int Run(const HostRunOptions& options);
    // The steps of Run, for callers that drive the loop themselves: Launch, then RunTurn until it
    // answers false, then Finish.
    bool Launch(const HostRunOptions& options);
    bool RunTurn();
    void Finish();

    // Ends the loop after the current turn, without WillTerminate.
    void RequestStop() { m_StopRequested = true; }
    bool IsActive() const { return m_Active; }
    // The number of the current (or next) turn.
    uint64_t GetTurn() const { return m_Turn; }
    // The exit dialog's answer the input script gave last (true: quit); stay until it gives one.
    bool ExitDialogQuits() const { return m_ExitDialogQuits; }
    // The host clock in seconds.
    double GetTimeSeconds() const;
    // Delivers one event now (the script's and the back end's events come through here).
    void DispatchEvent(const ScriptInputEvent& event);
    // Fingers on the screen.
    size_t GetActiveTouchCount() const { return m_Touches.size(); }

  private:
    void RunPostedTasks();
    void DispatchTouch(const ScriptInputEvent& event);
    void Terminate();
    uint64_t FrameIntervalTicks() const;

    HostBackend& m_Backend;
    Clock& m_Clock;
    HostApplicationDelegate* m_Delegate = nullptr;
    HostTouchResponder* m_TouchResponder = nullptr;
    HostTextInput* m_TextInput = nullptr;
    HostMotionSink* m_MotionSink = nullptr;
    HostScreenObserver* m_ScreenObserver = nullptr;
    std::vector<std::unique_ptr<HostScreen>> m_Screens;
    std::unique_ptr<HostDisplayLink> m_DisplayLink;
    std::vector<std::function<void()>> m_MainQueue;
    // Fingers by id; each holds the host's reference to its touch.
    std::map<int, HostTouch*> m_Touches;
    InputScriptCursor m_Cursor{nullptr};
    std::vector<ScriptInputEvent> m_BackendEvents;
    uint64_t m_FrameLimit = 0;
    uint64_t m_Turn = 0;
    uint64_t m_NextDeadline = 0;
    bool m_Active = false;
    bool m_ExitDialogQuits = false;
    bool m_Launched = false;
    bool m_StopRequested = false;
    bool m_Terminated = false;
};
