#include "Platform/Host/Player/PlayerWiring.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include "Classes/ShellFunctions.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Platform/Host/Player/PlayerGraphics.h"
#include "PlatformDependent/rUdevoRuzuza/DeviceQueries.h"
#include "PlatformDependent/rUdevoRuzuza/DisplayList.h"
#include "PlatformDependent/rUdevoRuzuza/EngineLifecycle.h"
#include "PlatformDependent/rUdevoRuzuza/KeyboardBridge.h"
#include "PlatformDependent/rUdevoRuzuza/PlatformTouch.h"
#include "PlatformDependent/rUdevoRuzuza/ScreenManagerIPhone.h"
#include "PlatformDependent/rUdevoRuzuza/SensorBridges.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Settings/PlatformFacts.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
std::string gPlayerFolder;
FILE* gLogFile = nullptr;
RunReport gReport;
std::atomic<int> gErrorCount{0};

// The engine view that touches are measured in: the main screen, in points.
PlatformTouchView* gMainView = nullptr;

PlatformTouchView* MainTouchView()
{
    return gMainView;
}

const char* BundlePath()
{
    return gPlayerFolder.c_str();
}

// The input manager reads the frame's direct touches from the touch pool.
int DirectTouchesFromPool(InputTouchSample* touches, int capacity)
{
    int written = 0;
    const int count = GetActiveTouchCount();
    for (int i = 0; i < count && written < capacity; ++i)
    {
        TouchRecord record;
        if (!GetTouchRecord(i, &record) || record.type == kTouchTypeIndirect)
            continue;
        InputTouchSample& sample = touches[written++];
        sample.fingerId = record.fingerId;
        sample.position = record.position;
        sample.phase = record.phase;
    }
    return written;
}

void KeyboardConfigure(const char* text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
                       const char* placeholder)
{
    VelmoKeyboardConfigure(type, autocorrection, multiline, secure, alert, text, placeholder);
}

void KeyboardHideInput(bool hide)
{
    VelmoKeyboardHideInputField(hide ? 1 : 0);
}

void CountErrors(LogType type, const char* format, va_list args)
{
    (void)format;
    (void)args;
    if (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
        ++gErrorCount;
}

ConsoleHook gPreviousConsoleHook = nullptr;

// Everything the console shows also goes to the log file; the console keeps its output.
bool WriteLogFile(LogType type, const char* format, va_list args)
{
    if (gLogFile != nullptr)
    {
        va_list copy;
        va_copy(copy, args);
        std::vfprintf(gLogFile, format, copy);
        va_end(copy);
        std::fflush(gLogFile);
    }
    return gPreviousConsoleHook != nullptr ? gPreviousConsoleHook(type, format, args) : true;
}

// Taken when the player starts to shut down, while its scenes and objects still exist.
void TakeRunReport()
{
    RunReport report;
    report.taken = true;
    if (RuntimeSceneManager* scenes = GetSceneManager())
    {
        for (int i = 0; i < scenes->GetSceneCount(); ++i)
            if (scenes->GetSceneAt(i)->IsLoaded())
                ++report.scenesLoaded;
        if (RuntimeScene* active = scenes->GetActiveScene())
            report.activeScene = active->GetName().c_str();
    }
    report.objectsAlive = GetObjectIDMap().GetCount();
    GetObjectIDMap().ForEach([&report](int, Object* object) {
        const MonoBehaviour* script = ObjectDynamicCast<MonoBehaviour>(object);
        if (script == nullptr || script->GetInstance() == nullptr)
            return;
        const GameObject* gameObject = script->GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        const float w = transform != nullptr ? std::fabs(transform->GetLocalRotation().w) : 1.0f;
        const double degrees = 2.0 * std::acos(std::min(1.0f, w)) * 180.0 / 3.14159265358979323846;
        report.scripts.push_back(FormatString("%s on '%s': %u script calls, local rotation %.1f degrees",
                                              script->GetScriptFullClassName().c_str(), script->GetName(),
                                              script->GetScriptCallCount(), degrees)
                                     .c_str());
    });
    report.frames = GetPlayerLoopStepCount();
    if (TimeManager* time = GetTimeManagerIfExists())
        report.gameTime = time->GetFrameTime();
    report.errors = gErrorCount.load();
    gReport = report;
}
} // namespace

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

void InstallPlayerWiring(const std::string& playerFolder, float screenWidthPoints, float screenHeightPoints)
{
    gPlayerFolder = playerFolder;
    AssignRetained(gMainView, static_cast<PlatformTouchView*>(nullptr));
    gMainView = new PlatformTouchView(Vector2f(0.0f, 0.0f), Vector2f(screenWidthPoints, screenHeightPoints));

    EngineLifecycleHooks lifecycle;
    lifecycle.bundlePath = &BundlePath;
    lifecycle.performQuit = &VelmoPerformQuit;
    lifecycle.stopDisplayLink = &VelmoStopDisplayLink;
    lifecycle.destroyDisplayBuffers = &VelmoDestroyDisplayBuffers;
    lifecycle.startMotionSensors = &VelmoMotionSensorsStart;
    lifecycle.updateMotionSensors = &VelmoMotionSensorsUpdate;
    lifecycle.updateGameControllers = &VelmoGameControllersUpdate;
    lifecycle.initializeScriptingRuntime = &InitializeManagedRuntime;
    lifecycle.isScriptingRuntimeReady = &IsManagedRuntimeReady;
    SetEngineLifecycleHooks(lifecycle);

    static GfxDeviceSetupHooks gfx;
    gfx.selectedRenderingAPI = &VelmoSelectedRenderingAPI;
    gfx.notifyGfxInitialized = &VelmoNotifyGfxInited;
    gfx.createRealDevice = &CreatePlayerRealGfxDevice;
    SetGfxDeviceSetupHooks(&gfx);

    InputManagerHooks input;
    input.updateMouseFromTouches = &UpdateMouseFromTouches;
    input.setJoystickPosition = &SetJoystickPosition;
    input.setKeyState = &SetKeyState;
    input.stringToKey = &StringToKey;
    SetInputManagerHooks(input);
    SetInputDirectTouchSource(&DirectTouchesFromPool);

    TouchInputHooks touches;
    touches.getMainView = &MainTouchView;
    touches.updateGameControllers = &VelmoGameControllersUpdate;
    SetTouchInputHooks(touches);

    ScreenManagerHooks screen;
    screen.refreshAutorotation = &VelmoRefreshAutorotation;
    screen.mainScreenMaxFrameRate = &VelmoMainScreenMaxFrameRate;
    screen.screenDPI = &VelmoScreenDPI;
    screen.upsideDownAllowed = &VelmoUpsideDownAllowed;
    SetScreenManagerHooks(screen);

    DisplayListHooks displays;
    displays.getRenderingSize = &VelmoGetRenderingSize;
    displays.markDisplayListChanged = &VelmoMarkDisplayListChanged;
    SetDisplayListHooks(displays);

    DeviceShellHooks device;
    device.preferredLanguage = &VelmoPreferredLanguage;
    device.physicalMemoryMB = &VelmoPhysicalMemoryMB;
    device.deviceModel = &VelmoDeviceModel;
    device.deviceName = &VelmoDeviceName;
    device.vendorIdentifier = &VelmoVendorIdentifier;
    device.osName = &VelmoOSName;
    device.osVersion = &VelmoOSVersion;
    device.documentsPath = &VelmoDocumentsPath;
    device.cachesPath = &VelmoCachesPath;
    device.setExcludeFromBackup = &VelmoSetExcludeFromBackup;
    device.advertisingIdentifier = &VelmoAdIdentifierString;
    device.advertisingTrackingEnabled = &VelmoAdTrackingAllowed;
    SetDeviceShellHooks(device);
    SetSystemLanguageSource(&GetDeviceSystemLanguage);

    SensorShellHooks sensors;
    sensors.motionSensorsStart = &VelmoMotionSensorsStart;
    sensors.motionSensorsStopGyro = &VelmoMotionSensorsStopGyro;
    sensors.isGyroRunning = &VelmoIsGyroRunning;
    sensors.isGyroAvailable = &VelmoIsGyroAvailable;
    sensors.setGyroUpdateInterval = &VelmoSetGyroUpdateInterval;
    sensors.gyroUpdateInterval = &VelmoGyroUpdateInterval;
    sensors.locationStatus = &VelmoLocationStatus;
    sensors.gameControllerCount = &VelmoGameControllerCount;
    sensors.gameControllerName = &VelmoGameControllerName;
    SetSensorShellHooks(sensors);

    KeyboardShellHooks keyboard;
    keyboard.configure = &KeyboardConfigure;
    keyboard.copyText = &VelmoKeyboardCopyText;
    keyboard.assignText = &VelmoKeyboardAssignText;
    keyboard.hideInputField = &KeyboardHideInput;
    keyboard.queryActive = &VelmoKeyboardQueryActive;
    keyboard.present = &VelmoKeyboardPresent;
    keyboard.dismiss = &VelmoKeyboardDismiss;
    keyboard.queryDone = &VelmoKeyboardQueryDone;
    keyboard.queryCanceled = &VelmoKeyboardQueryCanceled;
    keyboard.queryStatus = &VelmoKeyboardQueryStatus;
    keyboard.queryExists = &VelmoKeyboardQueryExists;
    keyboard.querySelection = &VelmoKeyboardQuerySelection;
    SetKeyboardShellHooks(keyboard);

    GlobalCallbacks::Get().playerShutdown.Register(&TakeRunReport);
}

void UninstallPlayerWiring()
{
    GlobalCallbacks::Get().playerShutdown.Unregister(&TakeRunReport);
    SetInputDirectTouchSource(nullptr);
    SetSystemLanguageSource(nullptr);
    SetGfxDeviceSetupHooks(nullptr);
    SetTouchInputHooks(TouchInputHooks());
    AssignRetained(gMainView, static_cast<PlatformTouchView*>(nullptr));
}

void StartRunReport()
{
    gReport = RunReport();
    gErrorCount = 0;
    AddLogHandler(&CountErrors);
}

bool StartLogFile(const char* path)
{
    gLogFile = std::fopen(path, "w");
    if (gLogFile == nullptr)
        return false;
    gPreviousConsoleHook = GetConsoleHook();
    SetConsoleHook(&WriteLogFile);
    return true;
}

void StopLogFile()
{
    if (gLogFile == nullptr)
        return;
    SetConsoleHook(gPreviousConsoleHook);
    gPreviousConsoleHook = nullptr;
    std::fclose(gLogFile);
    gLogFile = nullptr;
}

const RunReport& GetRunReport()
{
    return gReport;
}

void PrintRunReport(const RunReport& report, double seconds)
{
    std::printf("run report:\n");
    if (!report.taken)
    {
        std::printf("  the player did not start\n");
        return;
    }
    std::printf("  scenes loaded: %d (active: \"%s\")\n", report.scenesLoaded, report.activeScene.c_str());
    std::printf("  objects alive: %u\n", report.objectsAlive);
    std::printf("  frames: %d, game time %.3f s\n", report.frames, report.gameTime);
    const double perFrame = report.frames > 0 ? seconds * 1000.0 / report.frames : 0.0;
    std::printf("  time per frame: %.3f ms (%.3f s in all)\n", perFrame, seconds);
    std::printf("  errors logged: %d\n", report.errors);
    for (const std::string& script : report.scripts)
        std::printf("  script %s\n", script.c_str());
    std::fflush(stdout);
}
