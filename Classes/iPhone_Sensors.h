#pragma once
// Sensors, game controllers, location and compass: the readings turned into the engine's conventions
// (vectors and headings turned to the engine view's content orientation, controller controls numbered
// as joystick axes and keys "joystick %d button %d", statuses as small numbers) and handed to the
// engine's input bridges. The host has no gyroscope, no game controllers and no location service: the
// queries answer so, and the accelerometer is fed by the host's readings. Main thread, except the
// accelerometer handler, which runs where the host delivers readings.
#include <cstddef>
#include <functional>
#include <memory>
#include "Platform/Host/HostApplication.h"

class ShellEngine;

struct SensorVector
{
    float x, y, z;
};

// (x, y, z, w).
struct SensorQuaternion
{
    float x, y, z, w;
};

// Statuses of location and heading.
enum LocationStatus : int
{
    kLocationStopped = 0,
    kLocationInitializing = 1,
    kLocationRunning = 2,
    kLocationFailed = 3,
};

constexpr int kJoystickButtonCount = 17;

// With compensation on, a vector turned to content orientation o: 2 (-x, -y, z), 3 (-y, x, z),
// 4 (y, -x, z), otherwise unchanged.
SensorVector CompensateForContentOrientation(SensorVector v, int orientation, bool compensate);
// With compensation on, q x r (Hamilton product) with r by content orientation.
SensorQuaternion RotateAttitudeToContentOrientation(SensorQuaternion q, int orientation, bool compensate);
// With compensation on, fmod(h + 360 + k, 360), k = -180 (2), -270 (3), -90 (4), 0 otherwise.
float CorrectHeading(float heading, int orientation, bool compensate);
// The rotation that turns a towards b (identity for near-zero or equal vectors).
SensorQuaternion RotationBetweenVectors(SensorVector a, SensorVector b);
// Clamps a gyroscope interval to [1/60, 1] seconds.
float ClampGyroUpdateInterval(float seconds);

// "joystick %d button %d", or "joystick button %d" for joystick 0 (any controller); cut to the buffer.
void FormatJoystickButtonName(int joystick, int button, char* buffer, size_t size);
// "[%s,%s] joystick %d by %s": "extended" or "basic", the connection ("unknown" for a vendor name
// containing "Forwarded", else "wired" or "wireless"), index + 1, the vendor name; cut to the buffer.
void FormatGameControllerName(bool extended, bool attached, const char* vendor, int index, char* buffer, size_t size);

// One controller's reading for a frame.
struct GamepadReading
{
    struct Button
    {
        bool pressed = false;
        float value = 0.0f;
    };
    bool extended = false;
    float leftX = 0.0f, leftY = 0.0f, rightX = 0.0f, rightY = 0.0f;
    float dpadX = 0.0f, dpadY = 0.0f;
    Button dpadUp, dpadRight, dpadDown, dpadLeft, a, b, x, y, leftShoulder, rightShoulder, leftTrigger, rightTrigger;
};

// Forwards a controller's axes and buttons for joystick number J (1-based) to the engine and ORs the
// pressed states into the aggregated flags.
void ForwardGamepad(ShellEngine& engine, int joystick, const GamepadReading& reading, bool aggregated[kJoystickButtonCount]);

class ShellSensors final : public HostMotionSink
{
  public:
    // contentOrientation answers the engine view's content orientation; post runs work on a later turn
    // of the main loop (the location service's answers arrive that way).
    using Poster = std::function<void(std::function<void()>)>;
    ShellSensors(ShellEngine& engine, std::function<int()> contentOrientation, Poster post = nullptr);
    ~ShellSensors() override;

    static ShellSensors* Instance();

    // The gyroscope and device-motion feature of the process (turned on at program start).
    static void EnableGyroFeature();
    static bool IsGyroFeatureEnabled();
    void Start();
    void StopGyro();
    void Shutdown();
    void SetGyroUpdateInterval(float seconds);
    float GetGyroUpdateInterval() const { return m_GyroInterval; }
    bool IsGyroAvailable() const { return false; }
    bool IsGyroRunning() const { return false; }
    bool IsCompensating() const { return m_Compensate; }
    void SetCompensating(bool compensate) { m_Compensate = compensate; }
    bool HasMotionManager() const { return m_MotionManager; }
    bool IsAccelerometerRunning() const { return m_AccelerometerInterval > 0.0; }
    double GetAccelerometerInterval() const { return m_AccelerometerInterval; }

    // The accelerometer handler.
    void Acceleration(float x, float y, float z, double timestamp) override;

    // Per frame: no controllers on this host, so only the aggregated keys are released.
    void UpdateGameControllers();

    // Location and heading. The host has no location service: a start is answered on a later turn by
    // a failure, as a platform whose user refused the service answers.
    bool LocationServicesEnabled() const { return false; }
    bool CompassAvailable() const { return false; }
    void LocationStart();
    void LocationStop();
    void LocationFailed();
    void LocationUpdated() { m_LocationStatus = kLocationRunning; }
    void CompassSetEnabled(bool enabled);
    void HeadingUpdated() { m_HeadingStatus = kLocationRunning; }
    int GetLocationStatus() const { return m_LocationStatus; }
    int GetHeadingStatus() const { return m_HeadingStatus; }

  private:
    ShellEngine& m_Engine;
    std::function<int()> m_ContentOrientation;
    Poster m_Post;
    // Work posted for later holds a weak reference: it does nothing once the sensors are gone.
    std::shared_ptr<ShellSensors*> m_Self;
    bool m_MotionManager = false;
    bool m_Compensate = true;
    float m_GyroInterval = 0.0f;
    double m_AccelerometerInterval = 0.0;
    int m_AggregatedKeys[kJoystickButtonCount] = {};
    bool m_ControllersInitialised = false;
    int m_LocationStatus = kLocationStopped;
    int m_HeadingStatus = kLocationStopped;
};
