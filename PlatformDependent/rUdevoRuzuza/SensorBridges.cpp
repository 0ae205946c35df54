#include "PlatformDependent/rUdevoRuzuza/SensorBridges.h"
#include "PlatformDependent/rUdevoRuzuza/HookCalls.h"
#include "PlatformDependent/rUdevoRuzuza/TouchInput.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
SensorShellHooks gSensorHooks;
GyroState gGyro;
LocationInfo gLastLocation = {};
HeadingInfo gLastHeading = {};

constexpr int kControllerNameCapacity = 128;
} // namespace

void SetSensorShellHooks(const SensorShellHooks& hooks)
{
    gSensorHooks = hooks;
}

const SensorShellHooks& GetSensorShellHooks()
{
    return gSensorHooks;
}

GyroState& GetGyroState()
{
    return gGyro;
}

void VelmoGyroSetEnabled(bool enabled)
{
    void (*action)() = enabled ? gSensorHooks.motionSensorsStart : gSensorHooks.motionSensorsStopGyro;
    if (action != nullptr)
        action();
}

bool VelmoGyroIsEnabled()
{
    return AskHook(gSensorHooks.isGyroRunning);
}

bool VelmoGyroIsAvailable()
{
    return AskHook(gSensorHooks.isGyroAvailable);
}

void VelmoGyroSetUpdateInterval(float seconds)
{
    if (gSensorHooks.setGyroUpdateInterval != nullptr)
        gSensorHooks.setGyroUpdateInterval(seconds);
}

float VelmoGyroGetUpdateInterval()
{
    return CallHookOr(0.0f, gSensorHooks.gyroUpdateInterval);
}

void StoreLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                       float verticalAccuracy)
{
    gLastLocation = LocationInfo{timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void StoreLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp)
{
    gLastHeading.magneticHeading = magneticHeading;
    gLastHeading.trueHeading = trueHeading;
    gLastHeading.raw = Vector3f(rawX, rawY, rawZ);
    gLastHeading.timestamp = timestamp;
}

LocationInfo GetLastLocation()
{
    return gLastLocation;
}

LocationInfo GetLastLocationForScripts()
{
    if (VelmoLocationServiceStatus() != 2)
        PrintConsole("Location service updates are not enabled. Check LocationService.status before querying last "
                     "location.\n");
    return gLastLocation;
}

const HeadingInfo& GetLastHeading()
{
    return gLastHeading;
}

int VelmoLocationServiceStatus()
{
    return CallHookOr(0, gSensorHooks.locationStatus);
}

int GetDeviceOrientation()
{
    bool active = AskHook(gSensorHooks.orientationNotificationsActive);
    if (!active && gSensorHooks.setOrientationNotificationsActive != nullptr)
        gSensorHooks.setOrientationNotificationsActive(true);
    return CallHookOr(0, gSensorHooks.deviceOrientation);
}

void StopDeviceOrientationNotifications()
{
    bool active = AskHook(gSensorHooks.orientationNotificationsActive);
    if (active && gSensorHooks.setOrientationNotificationsActive != nullptr)
        gSensorHooks.setOrientationNotificationsActive(false);
}

void VelmoSetJoystickPosition(int joystick, int axis, float value)
{
    if (GetInputManagerHooks().setJoystickPosition != nullptr)
        GetInputManagerHooks().setJoystickPosition(joystick, axis, value);
}

void VelmoSetKeyPressed(int keyCode, bool pressed)
{
    if (GetInputManagerHooks().setKeyState != nullptr)
        GetInputManagerHooks().setKeyState(keyCode, pressed);
}

int VelmoGetKeyCode(const char* name)
{
    if (name == nullptr || name[0] == '\0' || GetInputManagerHooks().stringToKey == nullptr)
        return 0;
    return GetInputManagerHooks().stringToKey(name);
}

void GetJoystickNames(std::vector<core::string>& names)
{
    names.clear();
    int count = CallHookOr(0, gSensorHooks.gameControllerCount);
    for (int i = 0; i < count; ++i)
    {
        char buffer[kControllerNameCapacity] = {};
        if (gSensorHooks.gameControllerName != nullptr)
            gSensorHooks.gameControllerName(i, buffer, kControllerNameCapacity);
        // A name that fills the buffer is cut rather than read past its end.
        buffer[kControllerNameCapacity - 1] = '\0';
        names.emplace_back(buffer);
    }
}
