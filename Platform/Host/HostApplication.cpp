#include "Platform/Host/HostApplication.h"
#include <algorithm>
#include <string>
#include <utility>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Clock.h"

namespace
{
void Warn(const ScriptInputEvent& event, const char* what)
{
    std::string message = "host: " + std::string(InputEventKindName(event.kind)) + " at frame " +
                          std::to_string(event.frame) + " (line " + std::to_string(event.line) +
                          ") ignored: " + what;
    WarningString(message.c_str());
}
} // namespace

HostApplication::HostApplication(HostBackend& backend, Clock& clock) : m_Backend(backend), m_Clock(clock)
{
    std::vector<HostScreenDesc> screens = backend.GetScreens();
    if (screens.empty())
        screens.push_back(HostScreenDesc());
    for (const HostScreenDesc& desc : screens)
    {
        auto screen = std::make_unique<HostScreen>();
        screen->desc = desc;
        screen->isMain = m_Screens.empty();
        m_Screens.push_back(std::move(screen));
    }
}

HostApplication::~HostApplication()
{
    for (auto& [id, touch] : m_Touches)
        touch->Release();
}

HostScreen* HostApplication::ConnectScreen(const HostScreenDesc& desc)
{
    auto screen = std::make_unique<HostScreen>();
    screen->desc = desc;
    HostScreen* added = screen.get();
    m_Screens.push_back(std::move(screen));
    if (m_ScreenObserver != nullptr)
        m_ScreenObserver->ScreenDidConnect(added);
    return added;
}

bool HostApplication::DisconnectScreen(HostScreen* screen)
{
    auto it = std::find_if(m_Screens.begin() + 1, m_Screens.end(),
                           [screen](const std::unique_ptr<HostScreen>& s) { return s.get() == screen; });
    if (screen == nullptr || it == m_Screens.end())
        return false;
    // The observer hears of it while the screen still exists, as the platform's notification does.
    if (m_ScreenObserver != nullptr)
        m_ScreenObserver->ScreenDidDisconnect(screen);
    m_Screens.erase(it);
    return true;
}

HostDisplayLink* HostApplication::CreateDisplayLink(HostDisplayLinkTarget* target)
{
    if (m_DisplayLink != nullptr && m_DisplayLink->IsValid())
        return m_DisplayLink.get();
    m_DisplayLink.reset(new HostDisplayLink(target));
    return m_DisplayLink.get();
}

void HostApplication::PostToMainQueue(std::function<void()> task)
{
    if (task)
        m_MainQueue.push_back(std::move(task));
}

void HostApplication::RunPostedTasks()
{
    // Tasks posted while these run wait for the next turn.
    std::vector<std::function<void()>> tasks;
    tasks.swap(m_MainQueue);
    for (std::function<void()>& task : tasks)
        task();
}

double HostApplication::GetTimeSeconds() const
{
    return static_cast<double>(TicksToNanoseconds(m_Clock.GetTicks(), m_Clock.GetTimebase())) * 1e-9;
}

uint64_t HostApplication::FrameIntervalTicks() const
{
    int rate = m_Screens[0]->desc.maximumFramesPerSecond;
    if (m_DisplayLink != nullptr && m_DisplayLink->IsValid() &&
        m_DisplayLink->GetPreferredFramesPerSecond() > 0)
        rate = std::min(m_DisplayLink->GetPreferredFramesPerSecond(), rate > 0 ? rate : 60);
    if (rate <= 0)
        rate = 60;
    const ClockTimebase timebase = m_Clock.GetTimebase();
    const uint64_t nanoseconds = 1000000000u / static_cast<uint64_t>(rate);
    // Nanoseconds back to ticks of the clock.
    if (timebase.numerator == 0)
        return nanoseconds;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(nanoseconds) * timebase.denominator /
                                 timebase.numerator);
}

bool HostApplication::Launch(const HostRunOptions& options)
{
    m_Cursor = InputScriptCursor(options.script);
    m_FrameLimit = options.frameLimit;
    m_Turn = 0;
    m_Launched = true;
    if (m_Delegate != nullptr && !m_Delegate->DidFinishLaunching())
    {
        ErrorString("host: the application refused to launch");
        m_Terminated = true;
        return false;
    }
    m_Active = true;
    if (m_Delegate != nullptr)
        m_Delegate->DidBecomeActive();
    m_NextDeadline = m_Clock.GetTicks();
    return true;
}

bool HostApplication::RunTurn()
{
    if (!m_Launched || m_Terminated || m_StopRequested)
        return false;
    if (m_FrameLimit != 0 && m_Turn >= m_FrameLimit)
        return false;

    RunPostedTasks();

    m_BackendEvents.clear();
    m_Backend.PumpEvents(m_Turn, m_BackendEvents);
    for (const ScriptInputEvent& event : m_BackendEvents)
        DispatchEvent(event);
    m_Cursor.TakeUpTo(m_Turn,
                      [this](const ScriptInputEvent& event)
                      {
                          if (!m_Terminated)
                              DispatchEvent(event);
                      });
    if (m_Terminated || m_StopRequested)
        return false;

    if (m_DisplayLink != nullptr)
    {
        if (m_DisplayLink->IsValid() && !m_DisplayLink->IsPaused())
        {
            ++m_DisplayLink->m_Ticks;
            m_DisplayLink->m_Target->DisplayLinkFired();
        }
        if (!m_DisplayLink->IsValid())
            m_DisplayLink.reset();
    }
    ++m_Turn;
    if (m_Terminated || m_StopRequested || (m_FrameLimit != 0 && m_Turn >= m_FrameLimit))
        return false;

    // Deadlines follow each other at the link's interval; a loop that fell more than one interval
    // behind starts counting again from now instead of running a burst of late turns.
    const uint64_t interval = FrameIntervalTicks();
    const uint64_t now = m_Clock.GetTicks();
    m_NextDeadline += interval;
    if (m_NextDeadline + interval < now)
        m_NextDeadline = now;
    return m_Backend.WaitUntil(m_Clock, m_NextDeadline);
}

void HostApplication::Finish()
{
    if (m_Launched && !m_Terminated && !m_StopRequested)
        Terminate();
}

int HostApplication::Run(const HostRunOptions& options)
{
    if (!Launch(options))
        return 1;
    while (RunTurn())
    {
    }
    Finish();
    return 0;
}

void HostApplication::Terminate()
{
    if (m_Terminated)
        return;
    m_Terminated = true;
    if (m_Delegate != nullptr)
        m_Delegate->WillTerminate();
}

void HostApplication::DispatchTouch(const ScriptInputEvent& event)
{
    auto found = m_Touches.find(event.touchId);
    HostTouch* touch = nullptr;
    if (event.kind == InputEventKind::kTouchBegin)
    {
        if (found != m_Touches.end())
            return Warn(event, "that finger is already down");
        touch = HostTouch::Create(event.touchId);
        touch->x = touch->previousX = event.x;
        touch->y = touch->previousY = event.y;
        touch->phase = kHostTouchBegan;
        m_Touches.emplace(event.touchId, touch);
    }
    else
    {
        if (found == m_Touches.end())
            return Warn(event, "that finger is not down");
        touch = found->second;
        touch->previousX = touch->x;
        touch->previousY = touch->y;
        if (event.hasPosition)
        {
            touch->x = event.x;
            touch->y = event.y;
        }
        touch->phase = event.kind == InputEventKind::kTouchMove  ? kHostTouchMoved
                       : event.kind == InputEventKind::kTouchEnd ? kHostTouchEnded
                                                                 : kHostTouchCancelled;
    }
    touch->timestamp = GetTimeSeconds();

    std::vector<HostTouch*> all;
    all.reserve(m_Touches.size());
    for (auto& [id, each] : m_Touches)
        all.push_back(each);
    HostTouch* changedTouches[1] = {touch};
    const HostTouchSet changed{changedTouches, 1};
    const HostTouchSet allSet{all.data(), all.size()};
    if (m_TouchResponder != nullptr)
    {
        switch (event.kind)
        {
        case InputEventKind::kTouchBegin:
            m_TouchResponder->TouchesBegan(changed, allSet);
            break;
        case InputEventKind::kTouchMove:
            m_TouchResponder->TouchesMoved(changed, allSet);
            break;
        case InputEventKind::kTouchEnd:
            m_TouchResponder->TouchesEnded(changed, allSet);
            break;
        default:
            m_TouchResponder->TouchesCancelled(changed, allSet);
            break;
        }
    }
    // An ended finger leaves the screen: the host drops its reference (a keeper holds its own).
    if (touch->phase == kHostTouchEnded || touch->phase == kHostTouchCancelled)
    {
        m_Touches.erase(event.touchId);
        touch->Release();
    }
}

void HostApplication::DispatchEvent(const ScriptInputEvent& event)
{
    switch (event.kind)
    {
    case InputEventKind::kTouchBegin:
    case InputEventKind::kTouchMove:
    case InputEventKind::kTouchEnd:
    case InputEventKind::kTouchCancel:
        DispatchTouch(event);
        break;
    case InputEventKind::kAccel:
        if (m_MotionSink != nullptr)
            m_MotionSink->Acceleration(event.x, event.y, event.z, GetTimeSeconds());
        break;
    case InputEventKind::kKeyText:
        if (m_TextInput == nullptr)
            return Warn(event, "no text input has the focus");
        m_TextInput->InsertText(event.text);
        break;
    case InputEventKind::kKeyboardDone:
        if (m_TextInput == nullptr)
            return Warn(event, "no text input has the focus");
        m_TextInput->DoneButton();
        break;
    case InputEventKind::kResignActive:
        // The platform never resigns twice in a row: a script that asks for it is refused.
        if (!m_Active)
            return Warn(event, "the application is not active");
        m_Active = false;
        if (m_Delegate != nullptr)
            m_Delegate->WillResignActive();
        break;
    case InputEventKind::kBecomeActive:
        if (m_Active)
            return Warn(event, "the application is already active");
        m_Active = true;
        if (m_Delegate != nullptr)
            m_Delegate->DidBecomeActive();
        break;
    case InputEventKind::kMemoryWarning:
        if (m_Delegate != nullptr)
            m_Delegate->DidReceiveMemoryWarning();
        break;
    case InputEventKind::kExitDialogQuit:
    case InputEventKind::kExitDialogStay:
        m_ExitDialogQuits = event.kind == InputEventKind::kExitDialogQuit;
        break;
    case InputEventKind::kQuit:
        Terminate();
        break;
    }
}
