// View handling: the root view controller (autorotating, or fixed to one orientation), the interface
// orientation, and the orientation requests that scripts make. On this host turning the interface
// swaps the engine view's bounds between the screen's portrait and landscape shapes.
#include <algorithm>
#include "Classes/EngineEntryPoints.h"
#include "Classes/ShellFunctions.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/VelmoView.h"
#include "Classes/VelmoAppController.h"

namespace
{
// The orientation a screen is held in before anything turns it.
int NaturalOrientation(const HostScreen& screen)
{
    return screen.desc.widthPoints > screen.desc.heightPoints ? kOrientationLandscapeRight : kOrientationPortrait;
}
} // namespace

void VelmoAppController::CreateUI()
{
    // Until the game is shown the interface keeps the screen's own orientation.
    UpdateAppOrientation(NaturalOrientation(*m_Application.GetMainScreen()));
    if (m_Engine.ShouldAutorotate())
    {
        m_RootAutorotating = true;
        m_RootOrientation = 0;
    }
    else
    {
        // The controller fixed to the requested orientation (the current one while none is known).
        m_RootAutorotating = false;
        m_RootOrientation = ToInterfaceOrientation(m_Engine.RequestedScreenOrientation());
        if (m_RootOrientation == 0)
            m_RootOrientation = m_CurrentOrientation;
    }
}

void VelmoAppController::ShowGameUI()
{
    CheckOrientationRequest();
    m_View->RecreateRenderingSurface();
    // The root view enters the window: a layout pass, and a fixed root controller turns the interface
    // to its orientation as it appears.
    m_View->LayoutSubviews();
    if (!m_RootAutorotating && m_RootOrientation != m_CurrentOrientation)
        RotateInterface(m_RootOrientation, false);
    UpdateAppOrientation(m_CurrentOrientation);
    m_EngineStarted = true;
    RunFrameBodyWithoutPresent();
    Repaint();
}

void VelmoAppController::UpdateAppOrientation(int orientation)
{
    m_CurrentOrientation = orientation;
    m_View->WillRotateToOrientation(orientation, 0);
    m_View->DidRotate();
}

void VelmoAppController::CheckOrientationRequest()
{
    if (!m_Engine.HasOrientationRequest())
        return;
    if (m_Engine.ShouldAutorotate())
    {
        m_RootAutorotating = true;
        m_RootOrientation = 0;
        RefreshAutorotation();
    }
    else
        OrientInterface(ToInterfaceOrientation(m_Engine.RequestedScreenOrientation()));
    m_Engine.OrientationRequestDone();
}

void VelmoAppController::OrientInterface(int orientation)
{
    if (orientation < 1 || orientation > 4)
        return;
    // A switch away from the autorotating controller always goes on.
    if (orientation == m_CurrentOrientation && !m_RootAutorotating)
        return;
    RotateInterface(orientation, false);
}

void VelmoAppController::RefreshAutorotation()
{
    if (!m_Engine.ShouldAutorotate())
        return;
    const unsigned mask = AutorotationOrientationMask(m_Engine);
    if ((mask & OrientationMaskBit(m_CurrentOrientation)) != 0 || mask == 0)
        return;
    // The device is held still: the interface turns to the first orientation autorotation allows.
    for (int orientation = 1; orientation <= 4; ++orientation)
    {
        if ((mask & OrientationMaskBit(orientation)) != 0)
        {
            RotateInterface(orientation, true);
            return;
        }
    }
}

void VelmoAppController::RotateInterface(int orientation, bool autorotatingRoot)
{
    // The engine may refresh the enabled orientations while it starts, before the launch made the view:
    // there is nothing to turn yet, and the first orientation request is handled once the view exists.
    if (m_View == nullptr)
        return;
    if (m_EngineStarted)
        m_Engine.FinishRendering();
    if (m_Keyboard != nullptr)
        m_Keyboard->StartReorientation();

    const int previous = m_CurrentOrientation;
    m_CurrentOrientation = orientation;
    m_View->WillRotateToOrientation(orientation, previous);

    m_RootAutorotating = autorotatingRoot;
    m_RootOrientation = autorotatingRoot ? 0 : orientation;
    const ViewGeometry& geometry = m_View->GetGeometry();
    const double longSide = std::max(geometry.width, geometry.height);
    const double shortSide = std::min(geometry.width, geometry.height);
    if (IsLandscapeOrientation(orientation))
        m_View->SetBounds(longSide, shortSide);
    else
        m_View->SetBounds(shortSide, longSide);

    m_View->DidRotate();
    if (m_Keyboard != nullptr)
        m_Keyboard->FinishReorientation();
}

extern "C" {
void VelmoRefreshAutorotation()
{
    if (VelmoAppController* controller = VelmoAppController::Instance())
        controller->RefreshAutorotation();
}

void VelmoNotifyHideHomeButtonChange()
{
}

void VelmoNotifyDeferSystemGesturesChange()
{
}
}
