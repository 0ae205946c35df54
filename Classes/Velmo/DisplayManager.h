#pragma once
// Displays: one connection per screen, each with the geometry of its view and its rendering-surface
// record, and the registry of all of them that hands the display list to the engine.
//
// To the engine a display is the address of its HostScreen. The display list holds at most 8 of them,
// the main screen first. The platform side of a surface record (GL objects, presenting) is built by a
// DisplaySurfaceBackend; without one, records carry sizes and settings only, which is all a headless
// run without rendering needs. Main thread, except Present, which runs where graphics commands run.
#include <cstddef>
#include <memory>
#include <vector>
#include "Platform/Host/HostApplication.h"

class ShellEngine;

enum RenderingApi : int
{
    kApiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

constexpr int kMaxDisplays = 8;

struct RenderingSurfaceParams
{
    int msaaSamples = 0;
    int renderWidth = -1;
    int renderHeight = -1;
    bool srgb = false;
    bool wideColor = false;
    bool framebufferOnly = false;
    bool noDepthStencil = false;
    bool useTextureCache = false;
};

// The part of a display's surface record that the shell's logic reads and writes.
struct DisplaySurfaceRecord
{
    int api = kApiNone;
    unsigned systemWidth = 0;
    unsigned systemHeight = 0;
    unsigned targetWidth = 0;
    unsigned targetHeight = 0;
    int msaaSamples = 0;
    bool msaaSupported = true;
    bool srgb = false;
    bool wideColor = false;
    bool noDepthStencil = false;
    bool allowScreenshot = false;
    // The system surface exists (the drawable or framebuffer the display shows).
    bool hasSystemSurface = false;
    void* engineColorBuffer = nullptr;
    void* engineDepthBuffer = nullptr;
};

// Builds the platform side of surface records.
class DisplaySurfaceBackend
{
  public:
    virtual ~DisplaySurfaceBackend() = default;
    // Re-creates the record's buffers for the parameters; screen size in pixels.
    virtual void Recreate(DisplaySurfaceRecord& record, const RenderingSurfaceParams& params, unsigned screenWidth,
                          unsigned screenHeight) = 0;
    virtual void Present(DisplaySurfaceRecord& record) = 0;
    virtual void DestroyEngineBuffers(DisplaySurfaceRecord& record) = 0;
    // Destroys the system surface, the target, the depth buffer and the engine buffers.
    virtual void Destroy(DisplaySurfaceRecord& record) = 0;
};

// The size of a view in points and its content scale.
struct ViewGeometry
{
    double width = 0.0;
    double height = 0.0;
    float scale = 1.0f;
};

// The content scale of views on a screen: 1 when its native scale is not a number or 0; otherwise the
// engine's custom scale for the screen when that is above 0 (asked only when an engine is given), else
// the native scale.
float VelmoScreenScaleFactor(HostScreen* screen, ShellEngine* engine = nullptr);

class DisplayConnection
{
  public:
    DisplayConnection(HostScreen* screen, ShellEngine& engine, DisplaySurfaceBackend* backend, int api);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Adopts a view made elsewhere (the main screen's engine view); the geometry outlives the connection.
    void CreateWithView(const ViewGeometry* view);
    // A view filling the screen, for an external screen.
    void CreateView();
    bool HasView() const { return m_View != nullptr; }
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    void RequestRenderingResolution(double width, double height);
    // Gives the display a view and a surface when it has none yet (the engine's first query).
    void EnsureReady();
    void DestroyEngineBuffers();

    HostScreen* GetScreen() const { return m_Screen; }
    DisplaySurfaceRecord* GetSurface() const { return m_Surface.get(); }
    unsigned GetScreenWidth() const { return m_ScreenWidth; }
    unsigned GetScreenHeight() const { return m_ScreenHeight; }
    size_t GetPresentCount() const { return m_PresentCount; }

  private:
    HostScreen* m_Screen;
    ShellEngine& m_Engine;
    DisplaySurfaceBackend* m_Backend;
    int m_Api;
    const ViewGeometry* m_View = nullptr;
    ViewGeometry m_OwnView;
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1.0;
    double m_RequestedHeight = -1.0;
    unsigned m_ScreenWidth = 0;
    unsigned m_ScreenHeight = 0;
    std::unique_ptr<DisplaySurfaceRecord> m_Surface;
    size_t m_PresentCount = 0;
};

class DisplayManager final : public HostScreenObserver
{
  public:
    // Registers every screen of the application, the main one first, and observes screens coming and
    // going. The back end may be null (size-only records).
    DisplayManager(HostApplication& application, ShellEngine& engine, DisplaySurfaceBackend* backend, int api);
    ~DisplayManager() override;

    // The one manager of the process (null while none exists); the engine's display functions use it.
    static DisplayManager* Instance();

    DisplayConnection* RegisterScreen(HostScreen* screen);
    size_t GetDisplayCount() const { return m_Connections.size(); }
    // The connection of a screen handle, or null; the handle is only compared, never dereferenced.
    DisplayConnection* Display(const void* screen) const;
    DisplayConnection& MainDisplay() const { return *m_Main; }

    // The list for the engine: the main screen, then the others in the order they came, at most 8.
    std::vector<void*> BuildDisplayList() const;
    void UpdateDisplayListInVelmo();
    // The main screen's request goes to the engine's screen manager; another screen's waits for its
    // next present.
    void SetRenderingResolution(const void* screen, int width, int height);
    void Present();
    void DestroyDisplayBuffers();

    void ScreenDidConnect(HostScreen* screen) override;
    void ScreenDidDisconnect(HostScreen* screen) override;

  private:
    HostApplication& m_Application;
    ShellEngine& m_Engine;
    DisplaySurfaceBackend* m_Backend;
    int m_Api;
    std::vector<std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_Main = nullptr;
};
