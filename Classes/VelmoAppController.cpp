#include "Classes/VelmoAppController.h"
#include <utility>
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/VelmoView.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Classes/iPhone_Sensors.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
VelmoAppController* gAppController = nullptr;

// The candidates the engine lists: Metal, OpenGL ES 3 and OpenGL ES 2 only.
bool IsKnownApi(int api)
{
    return api == apiMetal || api == apiOpenGLES3 || api == apiOpenGLES2;
}
} // namespace

int SelectRenderingApi(ShellEngine& engine, const RenderingApiProbe& probe)
{
    int candidates[3] = {};
    int count = engine.GetGraphicsAPIs(3, candidates);
    if (count < 0)
        count = 0;
    if (count > 3)
        count = 3;
    for (int i = 0; i < count; ++i)
    {
        const int api = candidates[i];
        if (!IsKnownApi(api))
            continue;
        // Metal never exists on this platform; OpenGL ES is taken as available without a probe.
        const bool works = probe ? probe(api) : api != apiMetal;
        if (works)
            return api;
    }
    return kApiNone;
}

VelmoAppController::VelmoAppController(HostApplication& application, ShellEngine& engine)
    : m_Application(application), m_Engine(engine)
{
    gAppController = this;
    m_Application.SetDelegate(this);
}

VelmoAppController::~VelmoAppController()
{
    m_Application.SetDelegate(nullptr);
    m_Application.SetTouchResponder(nullptr);
    m_Application.SetTextInput(nullptr);
    m_Application.SetMotionSink(nullptr);
    DestroyDisplayLink();
    if (gAppController == this)
        gAppController = nullptr;
}

VelmoAppController* VelmoAppController::Instance()
{
    return gAppController;
}

bool VelmoAppController::DidFinishLaunching()
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    m_Engine.InitApplicationNoGraphics(m_BundlePath.empty() ? VelmoBundlePath() : m_BundlePath.c_str());

    if (m_ApiSelected)
        AssertString("[VelmoAppController selectRenderingApi] called twice");
    else
    {
        m_RenderingApi = SelectRenderingApi(m_Engine, m_ApiProbe);
        m_ApiSelected = true;
    }
    if (m_RenderingApi == kApiNone)
    {
        // Nothing can render: the launch ends here.
        ErrorString("[VelmoAppController renderingAPI] called before [VelmoAppController selectRenderingApi]: "
                    "no rendering API could be created");
        return false;
    }

    HostScreen* mainScreen = m_Application.GetMainScreen();
    m_View = std::make_unique<VelmoView>(*this, m_Engine, *mainScreen);
    m_DisplayManager = std::make_unique<DisplayManager>(m_Application, m_Engine, m_SurfaceBackend, m_RenderingApi);
    m_DisplayManager->MainDisplay().CreateWithView(&m_View->GetGeometry());
    CreateUI();

    if (KeyboardDelegate* existing = KeyboardDelegate::Instance())
    {
        AssertString("[KeyboardDelegate Initialize] called after creating keyboard");
        m_Keyboard = existing;
    }
    else
    {
        m_OwnKeyboard = std::make_unique<KeyboardDelegate>();
        m_Keyboard = m_OwnKeyboard.get();
    }
    m_Sensors = std::make_unique<ShellSensors>(
        m_Engine, [this] { return m_View->GetContentOrientation(); },
        [this](std::function<void()> task) { m_Application.PostToMainQueue(std::move(task)); });

    m_Application.SetTouchResponder(m_View.get());
    m_Application.SetTextInput(m_Keyboard);
    m_Application.SetMotionSink(m_Sensors.get());
    return true;
}

void VelmoAppController::DidBecomeActive()
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    if (!m_EngineStarted)
    {
        // The engine starts on a later turn of the main loop, after the activation was delivered.
        if (!m_StartScheduled)
        {
            m_StartScheduled = true;
            m_Application.PostToMainQueue([this] { StartVelmo(); });
        }
        m_AppInactive = false;
        return;
    }
    if (m_Engine.IsPaused() && !m_PausedAtResign)
    {
        m_Engine.WillResume();
        m_Engine.Pause(0);
    }
    m_Engine.SetPlayerFocus(1);
    m_AppInactive = false;
}

void VelmoAppController::WillResignActive()
{
    PrintConsole("-> applicationWillResignActive()\n");
    if (m_EngineStarted)
    {
        m_Engine.SetPlayerFocus(0);
        m_PausedAtResign = m_Engine.IsPaused();
        if (!m_PausedAtResign && !m_Engine.RunInBackground())
        {
            // One more frame delivers the pause message queued by WillPause, then the engine pauses.
            m_Engine.WillPause();
            Repaint();
            m_Engine.Pause(1);
        }
    }
    m_AppInactive = true;
}

void VelmoAppController::DidEnterBackground()
{
    PrintConsole("-> applicationDidEnterBackground()\n");
}

void VelmoAppController::WillEnterForeground()
{
    PrintConsole("-> applicationWillEnterForeground()\n");
    if (m_View != nullptr)
        m_View->RecreateRenderingSurfaceIfNeeded();
}

void VelmoAppController::DidReceiveMemoryWarning()
{
    PrintConsole("WARNING -> applicationDidReceiveMemoryWarning()\n");
    m_Engine.DidReceiveMemoryWarning();
}

void VelmoAppController::WillTerminate()
{
    PrintConsole("-> applicationWillTerminate()\n");
    m_Engine.Cleanup();
    if (m_Sensors != nullptr)
        m_Sensors->Shutdown();
}

void VelmoAppController::StartVelmo()
{
    if (m_EngineStarted)
    {
        AssertString("[VelmoAppController startVelmo:] called after Velmo has been initialized");
        return;
    }
    m_Engine.InitApplicationGraphics();
    m_DisplayManager->UpdateDisplayListInVelmo();
    m_Engine.LoadApplication();
    m_Profiler.Init(GetClock().GetTimebase());
    ShowGameUI();
    CreateDisplayLink();
    m_Engine.SetPlayerFocus(1);
}

void VelmoAppController::PerformQuit()
{
    m_AppInactive = true;
    if (m_QuitHandler)
    {
        m_QuitHandler();
        return;
    }
    // Without a handler the main loop ends and the process exits with status 0.
    m_Application.RequestStop();
}

void VelmoAppController::StopDisplayLink()
{
    DestroyDisplayLink();
}
