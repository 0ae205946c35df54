#pragma once
// The engine's side of the shell's gyroscope, location, compass, device-orientation and game-controller
// readings. The shell writes the readings on the main thread; scripts read them on the main thread.
#include <vector>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The shell's sensor, location and controller functions. Null entries answer false, 0 or nothing.
struct SensorShellHooks
{
    void (*motionSensorsStart)() = nullptr;
    void (*motionSensorsStopGyro)() = nullptr;
    bool (*isGyroRunning)() = nullptr;
    bool (*isGyroAvailable)() = nullptr;
    void (*setGyroUpdateInterval)(float seconds) = nullptr;
    float (*gyroUpdateInterval)() = nullptr;
    int (*locationStatus)() = nullptr; // 0 stopped, 1 initialising, 2 running, 3 failed
    int (*gameControllerCount)() = nullptr;
    void (*gameControllerName)(int index, char* buffer, int capacity) = nullptr;
    // The device's orientation (0 unknown, 1-4 as the interface, 5 face up, 6 face down) and the switch
    // of the platform's orientation notifications.
    int (*deviceOrientation)() = nullptr;
    bool (*orientationNotificationsActive)() = nullptr;
    void (*setOrientationNotificationsActive)(bool active) = nullptr;
};
void SetSensorShellHooks(const SensorShellHooks& hooks);
const SensorShellHooks& GetSensorShellHooks();

// Gyroscope readings, stored by the shell's per-frame sensor update.
struct GyroState
{
    Vector3f rotationRate = Vector3f::zero;
    Vector3f rotationRateUnbiased = Vector3f::zero;
    Vector3f gravity = Vector3f::zero;
    Vector3f userAcceleration = Vector3f::zero;
    Quaternionf attitude = Quaternionf::identity();
};
GyroState& GetGyroState();
void VelmoGyroSetEnabled(bool enabled);
bool VelmoGyroIsEnabled();
bool VelmoGyroIsAvailable();
void VelmoGyroSetUpdateInterval(float seconds);
float VelmoGyroGetUpdateInterval();
inline int VelmoMainGyroIndex() { return 0; }

// The last location and heading, copied whole to scripts in this field order.
struct LocationInfo
{
    double timestamp;
    float latitude;
    float longitude;
    float altitude;
    float horizontalAccuracy;
    float verticalAccuracy;
};
struct HeadingInfo
{
    float magneticHeading;
    float trueHeading;
    float headingAccuracy; // never written: 0
    Vector3f raw;
    double timestamp;
};
void StoreLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                       float verticalAccuracy);
void StoreLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp);
LocationInfo GetLastLocation();
// The location for scripts: first reminds them on the console when the service is not running.
LocationInfo GetLastLocationForScripts();
const HeadingInfo& GetLastHeading();
int VelmoLocationServiceStatus();

// Turns the platform's orientation notifications on when they are off, then the device's orientation.
int GetDeviceOrientation();
void StopDeviceOrientationNotifications();

// Game controllers into the input manager.
void VelmoSetJoystickPosition(int joystick, int axis, float value);
void VelmoSetKeyPressed(int keyCode, bool pressed);
int VelmoGetKeyCode(const char* name);
// The names of the connected controllers in controller order.
void GetJoystickNames(std::vector<core::string>& names);
