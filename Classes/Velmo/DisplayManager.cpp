#include "Classes/Velmo/DisplayManager.h"
#include <algorithm>
#include <cmath>
#include "Classes/EngineEntryPoints.h"
#include "Classes/ShellFunctions.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
DisplayManager* gDisplayManager = nullptr;

// Size-only records: the target follows the request, or the screen when nothing is requested.
void RecreateSizeOnly(DisplaySurfaceRecord& record, const RenderingSurfaceParams& params, unsigned screenWidth,
                      unsigned screenHeight)
{
    record.systemWidth = screenWidth;
    record.systemHeight = screenHeight;
    record.targetWidth = params.renderWidth > 0 ? static_cast<unsigned>(params.renderWidth) : screenWidth;
    record.targetHeight = params.renderHeight > 0 ? static_cast<unsigned>(params.renderHeight) : screenHeight;
    record.msaaSamples = record.msaaSupported ? std::clamp(params.msaaSamples, 0, 4) : 0;
    record.srgb = params.srgb;
    record.wideColor = params.wideColor;
    record.noDepthStencil = params.noDepthStencil;
    record.hasSystemSurface = true;
}

unsigned ToPixels(double points, float scale)
{
    const double pixels = points * static_cast<double>(scale);
    return pixels > 0.0 && pixels < 4294967295.0 ? static_cast<unsigned>(pixels) : 0u;
}
} // namespace

float VelmoScreenScaleFactor(HostScreen* screen, ShellEngine* engine)
{
    if (screen == nullptr)
        return 1.0f;
    const float scale = screen->desc.scale;
    if (std::isnan(scale) || scale == 0.0f)
        return 1.0f;
    const float custom = engine != nullptr ? engine->CustomScreenScale(screen) : -1.0f;
    return custom > 0.0f ? custom : scale;
}

DisplayConnection::DisplayConnection(HostScreen* screen, ShellEngine& engine, DisplaySurfaceBackend* backend, int api)
    : m_Screen(screen), m_Engine(engine), m_Backend(backend), m_Api(api)
{
    // The screen's preferred mode: its size in pixels.
    m_ScreenWidth = ToPixels(screen->desc.widthPoints, screen->desc.scale > 0.0f ? screen->desc.scale : 1.0f);
    m_ScreenHeight = ToPixels(screen->desc.heightPoints, screen->desc.scale > 0.0f ? screen->desc.scale : 1.0f);
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr && m_Backend != nullptr)
        m_Backend->Destroy(*m_Surface);
}

void DisplayConnection::CreateWithView(const ViewGeometry* view)
{
    m_View = view;
    m_ScreenWidth = ToPixels(std::round(view->width), view->scale);
    m_ScreenHeight = ToPixels(std::round(view->height), view->scale);
}

void DisplayConnection::CreateView()
{
    if (m_Screen->isMain)
    {
        AssertString("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr)
        return;
    m_OwnView.width = m_Screen->desc.widthPoints;
    m_OwnView.height = m_Screen->desc.heightPoints;
    m_OwnView.scale = VelmoScreenScaleFactor(m_Screen, &m_Engine);
    CreateWithView(&m_OwnView);
}

void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    m_Surface = std::make_unique<DisplaySurfaceRecord>();
    m_Surface->api = m_Api;
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    if (m_View != nullptr)
    {
        m_ScreenWidth = ToPixels(m_View->width, m_View->scale);
        m_ScreenHeight = ToPixels(m_View->height, m_View->scale);
    }
    if (m_Backend != nullptr)
        m_Backend->Recreate(*m_Surface, params, m_ScreenWidth, m_ScreenHeight);
    else
        RecreateSizeOnly(*m_Surface, params, m_ScreenWidth, m_ScreenHeight);
    m_Engine.MarkDisplayRecordStale(m_Screen);
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    if (m_Backend != nullptr)
        m_Backend->Present(*m_Surface);
    ++m_PresentCount;
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams params;
        params.msaaSamples = m_Surface->msaaSamples;
        params.renderWidth = static_cast<int>(m_RequestedWidth);
        params.renderHeight = static_cast<int>(m_RequestedHeight);
        params.srgb = m_Surface->srgb;
        params.wideColor = m_Surface->wideColor;
        params.noDepthStencil = m_Surface->noDepthStencil;
        RecreateSurface(params);
        m_NeedRecreateSurface = false;
        m_RequestedWidth = m_Surface->targetWidth;
        m_RequestedHeight = m_Surface->targetHeight;
    }
}

void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::EnsureReady()
{
    if (m_View == nullptr)
        CreateView();
    if (m_Surface == nullptr || !m_Surface->hasSystemSurface)
    {
        RenderingSurfaceParams params;
        params.noDepthStencil = m_Engine.DisableDepthAndStencil();
        RecreateSurface(params);
    }
}

void DisplayConnection::DestroyEngineBuffers()
{
    if (m_Surface == nullptr)
        return;
    if (m_Backend != nullptr)
        m_Backend->DestroyEngineBuffers(*m_Surface);
    m_Surface->engineColorBuffer = nullptr;
    m_Surface->engineDepthBuffer = nullptr;
}

DisplayManager::DisplayManager(HostApplication& application, ShellEngine& engine, DisplaySurfaceBackend* backend, int api)
    : m_Application(application), m_Engine(engine), m_Backend(backend), m_Api(api)
{
    if (gDisplayManager != nullptr)
        AssertString("[DisplayManager Initialize] called after creating handler");
    for (size_t i = 0; i < application.GetScreenCount(); ++i)
        RegisterScreen(application.GetScreen(i));
    m_Main = Display(application.GetMainScreen());
    application.SetScreenObserver(this);
    gDisplayManager = this;
}

DisplayManager::~DisplayManager()
{
    m_Application.SetScreenObserver(nullptr);
    if (gDisplayManager == this)
        gDisplayManager = nullptr;
}

DisplayManager* DisplayManager::Instance()
{
    return gDisplayManager;
}

DisplayConnection* DisplayManager::RegisterScreen(HostScreen* screen)
{
    if (screen == nullptr)
        return nullptr;
    if (DisplayConnection* existing = Display(screen))
        return existing;
    m_Connections.push_back(std::make_unique<DisplayConnection>(screen, m_Engine, m_Backend, m_Api));
    return m_Connections.back().get();
}

DisplayConnection* DisplayManager::Display(const void* screen) const
{
    if (screen == nullptr)
        return nullptr;
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
    {
        if (connection->GetScreen() == screen)
            return connection.get();
    }
    return nullptr;
}

std::vector<void*> DisplayManager::BuildDisplayList() const
{
    std::vector<void*> list;
    list.push_back(m_Main->GetScreen());
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
    {
        if (list.size() >= static_cast<size_t>(kMaxDisplays))
            break;
        if (connection.get() != m_Main)
            list.push_back(connection->GetScreen());
    }
    return list;
}

void DisplayManager::UpdateDisplayListInVelmo()
{
    std::vector<void*> list = BuildDisplayList();
    m_Engine.UpdateDisplayList(list.data(), static_cast<int>(list.size()));
}

void DisplayManager::SetRenderingResolution(const void* screen, int width, int height)
{
    DisplayConnection* connection = Display(screen);
    if (connection == nullptr)
        return;
    if (connection == m_Main)
        m_Engine.RequestMainScreenResolution(width, height);
    else
        connection->RequestRenderingResolution(width, height);
}

void DisplayManager::Present()
{
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        connection->Present();
}

void DisplayManager::DestroyDisplayBuffers()
{
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        connection->DestroyEngineBuffers();
}

void DisplayManager::ScreenDidConnect(HostScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInVelmo();
}

void DisplayManager::ScreenDidDisconnect(HostScreen* screen)
{
    auto it = std::find_if(m_Connections.begin(), m_Connections.end(),
                           [screen](const std::unique_ptr<DisplayConnection>& c) { return c->GetScreen() == screen; });
    if (it == m_Connections.end() || it->get() == m_Main)
        return;
    if (DisplaySurfaceRecord* record = (*it)->GetSurface())
        m_Engine.DetachCamerasFromSurfaces(record->engineColorBuffer, record->engineDepthBuffer);
    m_Connections.erase(it);
    UpdateDisplayListInVelmo();
}

// The engine's display functions. A null or unknown screen handle leaves the outputs unchanged.
extern "C" {
int VelmoDisplayCount()
{
    DisplayManager* manager = DisplayManager::Instance();
    return manager != nullptr ? static_cast<int>(manager->GetDisplayCount()) : 0;
}

int VelmoDisplayAvailable(void* screen)
{
    DisplayManager* manager = DisplayManager::Instance();
    return manager != nullptr && manager->Display(screen) != nullptr ? 1 : 0;
}

static DisplayConnection* ReadyDisplay(void* screen)
{
    DisplayManager* manager = DisplayManager::Instance();
    DisplayConnection* connection = manager != nullptr ? manager->Display(screen) : nullptr;
    if (connection != nullptr)
        connection->EnsureReady();
    return connection;
}

void VelmoGetSystemSize(void* screen, int* width, int* height)
{
    if (DisplayConnection* connection = ReadyDisplay(screen))
    {
        if (width != nullptr)
            *width = static_cast<int>(connection->GetSurface()->systemWidth);
        if (height != nullptr)
            *height = static_cast<int>(connection->GetSurface()->systemHeight);
    }
}

void VelmoGetRenderingSize(void* screen, int* width, int* height)
{
    if (DisplayConnection* connection = ReadyDisplay(screen))
    {
        if (width != nullptr)
            *width = static_cast<int>(connection->GetSurface()->targetWidth);
        if (height != nullptr)
            *height = static_cast<int>(connection->GetSurface()->targetHeight);
    }
}

void VelmoGetRenderingBuffers(void* screen, void** color, void** depth)
{
    if (DisplayConnection* connection = ReadyDisplay(screen))
    {
        if (color != nullptr)
            *color = connection->GetSurface()->engineColorBuffer;
        if (depth != nullptr)
            *depth = connection->GetSurface()->engineDepthBuffer;
    }
}

void VelmoSetRenderingResolution(void* screen, int width, int height)
{
    if (ReadyDisplay(screen) != nullptr)
        DisplayManager::Instance()->SetRenderingResolution(screen, width, height);
}

int VelmoMainScreenMaxFrameRate()
{
    DisplayManager* manager = DisplayManager::Instance();
    const int rate = manager != nullptr ? manager->MainDisplay().GetScreen()->desc.maximumFramesPerSecond : 0;
    return rate > 0 ? rate : 30;
}

int VelmoMainDisplayIndex()
{
    return 0;
}

void VelmoStartFrameRendering()
{
}

void VelmoEndDisplaysFrameRendering()
{
}

void VelmoDestroyDisplayBuffers()
{
    if (DisplayManager* manager = DisplayManager::Instance())
        manager->DestroyDisplayBuffers();
}
}
