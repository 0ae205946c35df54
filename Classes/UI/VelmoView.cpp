#include "Classes/UI/VelmoView.h"
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/VelmoAppController.h"

namespace
{
unsigned TruncatePixels(double value)
{
    return value > 0.0 && value < 4294967295.0 ? static_cast<unsigned>(value) : 0u;
}

int TouchCount(const HostTouchSet& set)
{
    return static_cast<int>(set.count);
}
} // namespace

SafeAreaPixels SafeAreaInPixels(const ViewGeometry& view, const EdgeInsets& insets)
{
    const double scale = static_cast<double>(view.scale);
    return SafeAreaPixels{TruncatePixels(insets.left * scale), TruncatePixels(insets.bottom * scale),
                          TruncatePixels((view.width - insets.left - insets.right) * scale),
                          TruncatePixels((view.height - insets.top - insets.bottom) * scale)};
}

bool SurfaceNeedsRecreation(bool viewSizeChanged, const DisplaySurfaceRecord* record, const WantedSurface& wanted)
{
    if (viewSizeChanged || record == nullptr)
        return true;
    if (static_cast<int>(record->targetWidth) != wanted.width || static_cast<int>(record->targetHeight) != wanted.height)
        return true;
    if (record->noDepthStencil != wanted.noDepthStencil)
        return true;
    if (record->msaaSupported && record->msaaSamples != wanted.msaaSamples)
        return true;
    return record->srgb != wanted.srgb || record->wideColor != wanted.wideColor;
}

VelmoView::VelmoView(VelmoAppController& controller, ShellEngine& engine, HostScreen& screen)
    : m_Controller(controller), m_Engine(engine)
{
    m_Geometry.width = screen.desc.widthPoints;
    m_Geometry.height = screen.desc.heightPoints;
    m_Geometry.scale = VelmoScreenScaleFactor(&screen, &m_Engine);
    OnUpdateSurfaceSize(m_Geometry.width, m_Geometry.height);
}

void VelmoView::SetBounds(double width, double height)
{
    m_Geometry.width = width;
    m_Geometry.height = height;
    LayoutSubviews();
}

void VelmoView::SetSafeAreaInsets(const EdgeInsets& insets)
{
    m_SafeAreaInsets = insets;
    UpdateSafeAreaInEngine();
}

void VelmoView::LayoutSubviews()
{
    if (m_SurfaceWidth != m_Geometry.width || m_SurfaceHeight != m_Geometry.height)
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(m_Geometry.width, m_Geometry.height);
}

void VelmoView::OnUpdateSurfaceSize(double width, double height)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const double scale = static_cast<double>(m_Geometry.scale);
    m_ContentOrientation =
        m_Engine.SetScreenSizeAndOrientation(TruncatePixels(width * scale), TruncatePixels(height * scale), m_ContentOrientation);
    UpdateSafeAreaInEngine();
}

void VelmoView::UpdateSafeAreaInEngine()
{
    const SafeAreaPixels area = SafeAreaInPixels(m_Geometry, m_SafeAreaInsets);
    m_Engine.SetSafeArea(static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.width),
                         static_cast<float>(area.height));
}

void VelmoView::RecreateRenderingSurfaceIfNeeded()
{
    WantedSurface wanted;
    m_Engine.GetRenderingResolution(&wanted.width, &wanted.height);
    wanted.msaaSamples = m_Engine.MSAASampleCount(0);
    wanted.srgb = m_Engine.UseSRGB();
    wanted.wideColor = m_Engine.UseWideColor();
    wanted.noDepthStencil = m_Engine.DisableDepthAndStencil();
    const DisplaySurfaceRecord* record = m_Controller.GetDisplayManager().MainDisplay().GetSurface();
    if (SurfaceNeedsRecreation(m_ShouldRecreateView, record, wanted))
        RecreateRenderingSurface();
}

void VelmoView::RecreateRenderingSurface()
{
    if (m_Controller.IsGfxReady())
    {
        RenderingSurfaceParams params;
        params.msaaSamples = m_Engine.MSAASampleCount(0);
        m_Engine.GetRenderingResolution(&params.renderWidth, &params.renderHeight);
        params.srgb = m_Engine.UseSRGB();
        params.wideColor = m_Engine.UseWideColor();
        params.framebufferOnly = m_Engine.MetalFramebufferOnly();
        params.noDepthStencil = m_Engine.DisableDepthAndStencil();
        params.useTextureCache = false;

        DisplayConnection& main = m_Controller.GetDisplayManager().MainDisplay();
        main.RecreateSurface(params);
        DisplaySurfaceRecord* record = main.GetSurface();
        m_Engine.UpdateMainBackBuffers(record->engineColorBuffer, record->engineDepthBuffer);
        if (m_Controller.IsEngineStarted())
            m_Controller.RunFrameBodyWithoutPresent();
    }
    m_ShouldRecreateView = false;
}

void VelmoView::WillRotateToOrientation(int to, int from)
{
    const int target = ToContentOrientation(to);
    if (from == 0)
    {
        m_ContentOrientation = target;
        return;
    }
    m_ContentOrientation =
        OrientationAfterTransform(m_ContentOrientation, RotationBetweenOrientations(ToContentOrientation(from), target));
}

void VelmoView::DidRotate()
{
    if (!m_ShouldRecreateView)
        return;
    RecreateRenderingSurface();
    if (m_Controller.IsEngineStarted() && !m_Engine.IsPaused())
        m_Controller.RunFrameBody();
}

void VelmoView::TouchesBegan(const HostTouchSet& changed, const HostTouchSet& all)
{
    m_Engine.SendTouchesBegin(changed.touches, TouchCount(changed), all.touches, TouchCount(all));
}

void VelmoView::TouchesMoved(const HostTouchSet& changed, const HostTouchSet& all)
{
    m_Engine.SendTouchesMoved(changed.touches, TouchCount(changed), all.touches, TouchCount(all));
}

void VelmoView::TouchesEnded(const HostTouchSet& changed, const HostTouchSet& all)
{
    m_Engine.SendTouchesEnded(changed.touches, TouchCount(changed), all.touches, TouchCount(all));
}

void VelmoView::TouchesCancelled(const HostTouchSet& changed, const HostTouchSet& all)
{
    m_Engine.SendTouchesCancelled(changed.touches, TouchCount(changed), all.touches, TouchCount(all));
}
