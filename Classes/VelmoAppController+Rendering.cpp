// The frame loop: the display link, repaint, the frame body, present gating and the C functions through
// which the engine reaches the shell's rendering state.
#include <algorithm>
#include "Classes/EngineEntryPoints.h"
#include "Classes/ShellFunctions.h"
#include "Classes/UI/VelmoView.h"
#include "Classes/VelmoAppController.h"
#include "Classes/Velmo/DeviceInfo.h"

FrameRateDecision DecideFrameRate(int requested, const std::function<int()>& engineTargetFrameRate, int screenMaximum,
                                  int processorCount)
{
    int rate = requested;
    if (rate <= 0)
    {
        rate = engineTargetFrameRate ? engineTargetFrameRate() : 0;
        if (rate < 1)
            rate = 30;
    }
    const int maximum = screenMaximum > 0 ? screenMaximum : 60;
    return FrameRateDecision{std::min(rate, maximum), rate >= maximum && processorCount > 1};
}

void VelmoAppController::CreateDisplayLink()
{
    m_DisplayLink = m_Application.CreateDisplayLink(this);
    CallbackFramerateChange(-1);
}

void VelmoAppController::DestroyDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    m_DisplayLink->Invalidate();
    m_DisplayLink = nullptr;
}

void VelmoAppController::DisplayLinkFired()
{
    HostDisplayLink* link = m_DisplayLink;
    if (link != nullptr)
        link->SetPaused(true);
    // Touches need no pumping here: the host delivers every event before the tick.
    if (!m_AppInactive)
        Repaint();
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPaused(false);
}

void VelmoAppController::Repaint()
{
    CheckOrientationRequest();
    m_View->RecreateRenderingSurfaceIfNeeded();
    m_Engine.DeliverDeferredUIRequests();
    if (!m_Engine.IsPaused())
        RunFrameBody();
}

void VelmoAppController::RunFrameBody()
{
    m_Profiler.FrameStarted(static_cast<int64_t>(GetClock().GetTicks()));
    m_Engine.InputProcess();
    m_Engine.PlayerLoop();
    m_Profiler.PlayerLoopDone(static_cast<int64_t>(GetClock().GetTicks()));
}

void VelmoAppController::RunFrameBodyWithoutPresent()
{
    m_SkipPresent = true;
    if (!m_Engine.IsPaused())
        RunFrameBody();
    m_SkipPresent = false;
}

void VelmoAppController::CallbackFramerateChange(int requested)
{
    const int screenMaximum = m_Application.GetMainScreen()->desc.maximumFramesPerSecond;
    const FrameRateDecision decision =
        DecideFrameRate(requested, [this] { return m_Engine.GetTargetFrameRate(); }, screenMaximum, VelmoCPUCount());
    m_PumpTouchEvents = decision.pumpTouchEvents;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPreferredFramesPerSecond(decision.preferredFramesPerSecond);
}

void VelmoAppController::CallbackGfxInited()
{
    m_DisplayManager->MainDisplay().InitRendering();
    m_GfxReady = true;
    m_View->RecreateRenderingSurface();
    if (DisplaySurfaceRecord* record = m_DisplayManager->MainDisplay().GetSurface())
        record->allowScreenshot = true;
}

void VelmoAppController::CallbackPresent(const FrameStats* stats)
{
    if (m_SkipPresent || m_AppInactive)
        return;
    m_DisplayManager->Present();
    m_Profiler.FramePresented(stats);
}

// The shell's functions that the engine calls; each does nothing while there is no controller.
extern "C" {
void VelmoNotifyGfxInited()
{
    if (VelmoAppController* controller = VelmoAppController::Instance())
        controller->CallbackGfxInited();
}

void VelmoPresentSurface(const FrameStats* stats)
{
    if (VelmoAppController* controller = VelmoAppController::Instance())
        controller->CallbackPresent(stats);
}

void VelmoNotifyFrameRateChange(int rate)
{
    if (VelmoAppController* controller = VelmoAppController::Instance())
        controller->CallbackFramerateChange(rate);
}

void VelmoInitMainDisplayRendering()
{
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->MainDisplay().InitRendering();
}

void VelmoPerformQuit()
{
    if (VelmoAppController* controller = VelmoAppController::Instance())
        controller->PerformQuit();
}

void VelmoStopDisplayLink()
{
    if (VelmoAppController* controller = VelmoAppController::Instance())
        controller->StopDisplayLink();
}

int VelmoSelectedRenderingAPI()
{
    VelmoAppController* controller = VelmoAppController::Instance();
    return controller != nullptr ? controller->GetRenderingApi() : kApiNone;
}

int VelmoCurrentOrientation()
{
    VelmoAppController* controller = VelmoAppController::Instance();
    VelmoView* view = controller != nullptr ? controller->FindView() : nullptr;
    return view != nullptr ? view->GetContentOrientation() : 0;
}
}
