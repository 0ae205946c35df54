#pragma once
// A virtual axis of the input manager: a name that scripts ask for, the keys, mouse movement or
// joystick axis it follows, and how its value moves toward what the input says. Several axes may share
// a name (a keyboard and a joystick axis for "Horizontal"); queries then take the largest magnitude.
//
// Stored as "InputAxis": "m_Name", the four key names ("positiveKey", "negativeKey", "altPositiveKey",
// "altNegativeKey"; read back as codes, an unknown name giving 0), "gravity", "deadZone",
// "sensitivity", "snap" and "invert" (one byte each, aligned), "kind", "axisIndex" and "joystick".
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

enum InputAxisKind : int32_t
{
    kInputAxisKeyOrButton = 0,
    kInputAxisMouseMovement = 1,
    kInputAxisJoystick = 2,
};

// Mouse axes: axisIndex 0 follows the horizontal movement, 1 the vertical one, 2 the scroll wheel.
inline constexpr int kMouseAxisX = 0;
inline constexpr int kMouseAxisY = 1;
inline constexpr int kMouseAxisScroll = 2;

// The joystick axis table: row 0 is any joystick, rows 1-16 joystick J; 28 axes each.
inline constexpr int kJoystickAxisRows = 17;
inline constexpr int kJoystickAxisCount = 28;

struct InputAxis
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(InputAxis)

    core::string name;
    // Key codes (0: no key).
    int32_t positiveKey = 0;
    int32_t negativeKey = 0;
    int32_t altPositiveKey = 0;
    int32_t altNegativeKey = 0;
    // Units per second toward 0 with no key held (key axes).
    float gravity = 0.0f;
    // Joystick values of smaller magnitude read as 0; the rest is rescaled to reach 1 again.
    float deadZone = 0.0f;
    // Key axes: units per second toward the target; mouse axes: the factor on the movement.
    float sensitivity = 0.0f;
    // Key axes: pressing the opposite direction jumps to 0 before moving.
    bool snap = false;
    // Both values change sign.
    bool invert = false;
    int32_t kind = kInputAxisKeyOrButton;
    int32_t axisIndex = 0;
    // 0 any joystick, 1-16 joystick J.
    int32_t joystick = 0;

    // Run-time state, never stored: what GetAxisRaw and GetAxis answer (after inversion), and the
    // smoothing state of key axes before inversion.
    float rawValue = 0.0f;
    float value = 0.0f;
    float smoothed = 0.0f;

    // Both values and the smoothing state to 0.
    void ResetValues() { rawValue = value = smoothed = 0.0f; }
};

// What one frame's update of an axis reads.
struct InputAxisFrame
{
    float deltaTime = 0.0f;
    // Key axes: -1, 0 or 1 from the keys held.
    float keyTarget = 0.0f;
    Vector2f mouseDelta;
    Vector2f scrollDelta;
    // The joystick table entry the axis names, 0 when it names none.
    float joystickValue = 0.0f;
};

// One frame of the axis: sets rawValue, value and the smoothing state.
void UpdateInputAxis(InputAxis& axis, const InputAxisFrame& frame);
