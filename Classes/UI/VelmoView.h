#pragma once
// The engine view: the full-screen view the engine renders into. It reports its size in pixels, its
// content orientation and its safe area to the engine, decides when the main display's surface must be
// rebuilt and rebuilds it, and forwards every touch to the engine's touch pool. Main thread only.
#include "Classes/Velmo/DisplayManager.h"
#include "Platform/Host/HostApplication.h"

class ShellEngine;
class VelmoAppController;

struct EdgeInsets
{
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

// The safe area in pixels; (x, y) is its lower-left corner measured from the view's lower-left corner.
struct SafeAreaPixels
{
    unsigned x, y, width, height;
};
SafeAreaPixels SafeAreaInPixels(const ViewGeometry& view, const EdgeInsets& insets);

// What the engine wants of the main surface now.
struct WantedSurface
{
    int width = 0;
    int height = 0;
    int msaaSamples = 0;
    bool srgb = false;
    bool wideColor = false;
    bool noDepthStencil = false;
};

// Whether the main surface must be rebuilt: the view changed size, or the record (null: not built)
// differs from what is wanted; the sample count counts only where multisampling is supported.
bool SurfaceNeedsRecreation(bool viewSizeChanged, const DisplaySurfaceRecord* record, const WantedSurface& wanted);

class VelmoView final : public HostTouchResponder
{
  public:
    VelmoView(VelmoAppController& controller, ShellEngine& engine, HostScreen& screen);

    const ViewGeometry& GetGeometry() const { return m_Geometry; }
    int GetContentOrientation() const { return m_ContentOrientation; }
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }

    // New bounds in points (a rotation swaps them), then a layout pass.
    void SetBounds(double width, double height);
    void SetSafeAreaInsets(const EdgeInsets& insets);
    void LayoutSubviews();
    void OnUpdateSurfaceSize(double width, double height);

    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();
    // Interface orientations; from 0 sets the content orientation directly, otherwise the content
    // turns by the same angle as the interface.
    void WillRotateToOrientation(int to, int from);
    void DidRotate();

    void TouchesBegan(const HostTouchSet& changed, const HostTouchSet& all) override;
    void TouchesMoved(const HostTouchSet& changed, const HostTouchSet& all) override;
    void TouchesEnded(const HostTouchSet& changed, const HostTouchSet& all) override;
    void TouchesCancelled(const HostTouchSet& changed, const HostTouchSet& all) override;

  private:
    void UpdateSafeAreaInEngine();

    VelmoAppController& m_Controller;
    ShellEngine& m_Engine;
    ViewGeometry m_Geometry;
    EdgeInsets m_SafeAreaInsets;
    int m_ContentOrientation = 0;
    bool m_ShouldRecreateView = false;
    double m_SurfaceWidth = 0.0;
    double m_SurfaceHeight = 0.0;
};
