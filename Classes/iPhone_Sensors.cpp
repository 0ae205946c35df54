#include "Classes/iPhone_Sensors.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include "Classes/EngineEntryPoints.h"
#include "Classes/ShellFunctions.h"

namespace
{
ShellSensors* gSensors = nullptr;
std::atomic<bool> gGyroFeature{false};
constexpr float kVectorEpsilon = 1.1920929e-7f;

SensorQuaternion Multiply(const SensorQuaternion& q, const SensorQuaternion& r)
{
    return SensorQuaternion{q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y,
                            q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
                            q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w,
                            q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z};
}

float Length(const SensorVector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void SetButton(ShellEngine& engine, int joystick, int button, const GamepadReading::Button& state,
               bool aggregated[kJoystickButtonCount])
{
    char name[64];
    FormatJoystickButtonName(joystick, button, name, sizeof(name));
    engine.SetKeyPressed(engine.GetKeyCode(name), state.pressed);
    if (button >= 0 && button < kJoystickButtonCount)
        aggregated[button] = aggregated[button] || state.pressed;
    engine.SetJoystickPosition(joystick, button, state.value);
}
} // namespace

SensorVector CompensateForContentOrientation(SensorVector v, int orientation, bool compensate)
{
    if (!compensate)
        return v;
    switch (orientation)
    {
    case 2: return SensorVector{-v.x, -v.y, v.z};
    case 3: return SensorVector{-v.y, v.x, v.z};
    case 4: return SensorVector{v.y, -v.x, v.z};
    default: return v;
    }
}

SensorQuaternion RotateAttitudeToContentOrientation(SensorQuaternion q, int orientation, bool compensate)
{
    if (!compensate)
        return q;
    switch (orientation)
    {
    case 2: return Multiply(q, SensorQuaternion{0.0f, 0.0f, 1.0f, 0.0f});
    case 3: return Multiply(q, SensorQuaternion{0.0f, 0.0f, 0.7071068f, -0.7071068f});
    case 4: return Multiply(q, SensorQuaternion{0.0f, 0.0f, -0.7071068f, -0.7071068f});
    default: return q;
    }
}

float CorrectHeading(float heading, int orientation, bool compensate)
{
    if (!compensate)
        return heading;
    const float k = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    return std::fmod(heading + 360.0f + k, 360.0f);
}

SensorQuaternion RotationBetweenVectors(SensorVector a, SensorVector b)
{
    const SensorQuaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    const float lengthA = Length(a);
    const float lengthB = Length(b);
    if (lengthA < kVectorEpsilon || lengthB < kVectorEpsilon)
        return identity;
    const SensorVector ua{a.x / lengthA, a.y / lengthA, a.z / lengthA};
    const SensorVector ub{b.x / lengthB, b.y / lengthB, b.z / lengthB};
    const float d = ua.x * ub.x + ua.y * ub.y + ua.z * ub.z;
    if (d >= 0.999999f)
        return identity;
    if (d < -0.999999f)
        return SensorQuaternion{0.0f, 0.0f, 1.0f, 0.0f};
    const float s = std::sqrt(2.0f * (d + 1.0f));
    SensorQuaternion q{(ua.y * ub.z - ua.z * ub.y) / s, (ua.z * ub.x - ua.x * ub.z) / s, (ua.x * ub.y - ua.y * ub.x) / s,
                       s / 2.0f};
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return SensorQuaternion{q.x / norm, q.y / norm, q.z / norm, q.w / norm};
}

float ClampGyroUpdateInterval(float seconds)
{
    // A value that is not a number becomes the shortest interval.
    if (!(seconds >= 1.0f / 60.0f))
        return 1.0f / 60.0f;
    return std::min(seconds, 1.0f);
}

void FormatJoystickButtonName(int joystick, int button, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    if (joystick == 0)
        snprintf(buffer, size, "joystick button %d", button);
    else
        snprintf(buffer, size, "joystick %d button %d", joystick, button);
}

void FormatGameControllerName(bool extended, bool attached, const char* vendor, int index, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const char* name = vendor != nullptr ? vendor : "";
    const char* connection = strstr(name, "Forwarded") != nullptr ? "unknown" : attached ? "wired" : "wireless";
    snprintf(buffer, size, "[%s,%s] joystick %d by %s", extended ? "extended" : "basic", connection, index + 1, name);
}

void ForwardGamepad(ShellEngine& engine, int joystick, const GamepadReading& r, bool aggregated[kJoystickButtonCount])
{
    if (r.extended)
    {
        engine.SetJoystickPosition(joystick, 0, r.leftX);
        engine.SetJoystickPosition(joystick, 1, -r.leftY);
        engine.SetJoystickPosition(joystick, 2, r.rightX);
        engine.SetJoystickPosition(joystick, 3, -r.rightY);
    }
    else
    {
        engine.SetJoystickPosition(joystick, 0, r.dpadX);
        engine.SetJoystickPosition(joystick, 1, -r.dpadY);
    }
    SetButton(engine, joystick, 4, r.dpadUp, aggregated);
    SetButton(engine, joystick, 5, r.dpadRight, aggregated);
    SetButton(engine, joystick, 6, r.dpadDown, aggregated);
    SetButton(engine, joystick, 7, r.dpadLeft, aggregated);
    SetButton(engine, joystick, 14, r.a, aggregated);
    SetButton(engine, joystick, 13, r.b, aggregated);
    SetButton(engine, joystick, 12, r.y, aggregated);
    SetButton(engine, joystick, 15, r.x, aggregated);
    SetButton(engine, joystick, 8, r.leftShoulder, aggregated);
    SetButton(engine, joystick, 9, r.rightShoulder, aggregated);
    if (r.extended)
    {
        SetButton(engine, joystick, 10, r.leftTrigger, aggregated);
        SetButton(engine, joystick, 11, r.rightTrigger, aggregated);
    }
}

ShellSensors::ShellSensors(ShellEngine& engine, std::function<int()> contentOrientation, Poster post)
    : m_Engine(engine), m_ContentOrientation(std::move(contentOrientation)), m_Post(std::move(post)),
      m_Self(std::make_shared<ShellSensors*>(this))
{
    if (gSensors == nullptr)
        gSensors = this;
}

ShellSensors::~ShellSensors()
{
    if (gSensors == this)
        gSensors = nullptr;
}

ShellSensors* ShellSensors::Instance()
{
    return gSensors;
}

void ShellSensors::EnableGyroFeature()
{
    gGyroFeature.store(true);
}

bool ShellSensors::IsGyroFeatureEnabled()
{
    return gGyroFeature.load();
}

void ShellSensors::Start()
{
    const bool created = !m_MotionManager;
    m_MotionManager = true;
    // No gyroscope or device motion on this host: the feature flag has nothing to start.
    if (created)
    {
        const int frequency = m_Engine.AccelerometerFrequency();
        if (frequency >= 1)
            m_AccelerometerInterval = 1.0 / frequency;
    }
}

void ShellSensors::StopGyro()
{
}

void ShellSensors::Shutdown()
{
    m_MotionManager = false;
    m_AccelerometerInterval = 0.0;
}

void ShellSensors::SetGyroUpdateInterval(float seconds)
{
    if (m_MotionManager)
        m_GyroInterval = ClampGyroUpdateInterval(seconds);
}

void ShellSensors::Acceleration(float x, float y, float z, double timestamp)
{
    if (!IsAccelerometerRunning())
        return;
    const int orientation = m_ContentOrientation ? m_ContentOrientation() : 0;
    const SensorVector v = CompensateForContentOrientation(SensorVector{x, y, z}, orientation, m_Compensate);
    m_Engine.QueueAccelerationEvent(v.x, v.y, v.z, timestamp);
}

void ShellSensors::UpdateGameControllers()
{
    if (!m_ControllersInitialised)
    {
        char name[64];
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            FormatJoystickButtonName(0, button, name, sizeof(name));
            m_AggregatedKeys[button] = m_Engine.GetKeyCode(name);
        }
        m_ControllersInitialised = true;
    }
    for (int button = 0; button < kJoystickButtonCount; ++button)
        m_Engine.SetKeyPressed(m_AggregatedKeys[button], false);
}

void ShellSensors::LocationStart()
{
    if (m_LocationStatus == kLocationRunning)
        return;
    m_LocationStatus = kLocationInitializing;
    if (m_Post && !LocationServicesEnabled())
    {
        std::weak_ptr<ShellSensors*> self = m_Self;
        m_Post([self] {
            if (std::shared_ptr<ShellSensors*> sensors = self.lock())
                (*sensors)->LocationFailed();
        });
    }
}

void ShellSensors::LocationStop()
{
    m_LocationStatus = kLocationStopped;
}

void ShellSensors::LocationFailed()
{
    m_LocationStatus = kLocationFailed;
    m_HeadingStatus = kLocationFailed;
}

void ShellSensors::CompassSetEnabled(bool enabled)
{
    if (enabled)
    {
        if (m_HeadingStatus != kLocationRunning && CompassAvailable())
            m_HeadingStatus = kLocationInitializing;
    }
    else if (m_HeadingStatus != kLocationStopped)
        m_HeadingStatus = kLocationStopped;
}

// The engine's sensor, controller and location entry points.
extern "C" {
void VelmoMotionSensorsStart()
{
    if (gSensors != nullptr)
        gSensors->Start();
}

void VelmoMotionSensorsStopGyro()
{
    if (gSensors != nullptr)
        gSensors->StopGyro();
}

void VelmoMotionSensorsShutdown()
{
    if (gSensors != nullptr)
        gSensors->Shutdown();
}

void VelmoMotionSensorsUpdate()
{
}

void VelmoSetGyroUpdateInterval(float seconds)
{
    if (gSensors != nullptr)
        gSensors->SetGyroUpdateInterval(seconds);
}

float VelmoGyroUpdateInterval()
{
    return gSensors != nullptr ? gSensors->GetGyroUpdateInterval() : 0.0f;
}

bool VelmoIsGyroRunning()
{
    return gSensors != nullptr && gSensors->IsGyroRunning();
}

bool VelmoIsGyroAvailable()
{
    return gSensors != nullptr && gSensors->IsGyroAvailable();
}

bool VelmoSensorsCompensationEnabled()
{
    return gSensors == nullptr || gSensors->IsCompensating();
}

void VelmoSetSensorsCompensation(bool compensate)
{
    if (gSensors != nullptr)
        gSensors->SetCompensating(compensate);
}

void VelmoGameControllersUpdate()
{
    if (gSensors != nullptr)
        gSensors->UpdateGameControllers();
}

int VelmoGameControllerCount()
{
    return 0;
}

void VelmoGameControllerName(int index, char* buffer, int size)
{
    if (buffer != nullptr && size > 0)
        snprintf(buffer, static_cast<size_t>(size), "unknown");
}

bool VelmoLocationServicesEnabled()
{
    return false;
}

void VelmoLocationStart()
{
    if (gSensors != nullptr)
        gSensors->LocationStart();
}

void VelmoLocationStop()
{
    if (gSensors != nullptr)
        gSensors->LocationStop();
}

int VelmoLocationStatus()
{
    return gSensors != nullptr ? gSensors->GetLocationStatus() : kLocationStopped;
}

void VelmoCompassSetEnabled(bool enabled)
{
    if (gSensors != nullptr)
        gSensors->CompassSetEnabled(enabled);
}

bool VelmoCompassRunning()
{
    return gSensors != nullptr && gSensors->GetHeadingStatus() == kLocationRunning;
}

bool VelmoCompassAvailable()
{
    return false;
}
}
