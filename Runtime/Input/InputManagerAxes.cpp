// The input manager's virtual axes and buttons: the per-frame update and the queries by name.
#include <cmath>
#include "Runtime/Input/InputManager.h"

template <class Value> float InputManager::LargestAxisValue(std::string_view name, Value value) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        const float candidate = value(axis);
        if (axis.name.view() == name && std::fabs(candidate) > std::fabs(result))
            result = candidate;
    }
    return result;
}

template <class Test> bool InputManager::AnyAxisKey(std::string_view name, Test test) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.name.view() == name && (test(axis.positiveKey) || test(axis.negativeKey) ||
                                         test(axis.altPositiveKey) || test(axis.altNegativeKey)))
            return true;
    return false;
}

float InputManager::GetAxis(std::string_view name) const
{
    return LargestAxisValue(name, [](const InputAxis& axis) { return axis.value; });
}

float InputManager::GetAxisRaw(std::string_view name) const
{
    return LargestAxisValue(name, [](const InputAxis& axis) { return axis.rawValue; });
}

bool InputManager::GetButton(std::string_view name) const
{
    return AnyAxisKey(name, [this](int code) { return GetKey(code); });
}

bool InputManager::GetButtonDown(std::string_view name) const
{
    return AnyAxisKey(name, [this](int code) { return GetKeyDown(code); });
}

bool InputManager::GetButtonUp(std::string_view name) const
{
    return AnyAxisKey(name, [this](int code) { return GetKeyUp(code); });
}

bool InputManager::HasAxis(std::string_view name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.name.view() == name)
            return true;
    return false;
}

void InputManager::SetAxes(const dynamic_array<InputAxis>& axes)
{
    m_Axes.assign(axes.begin(), axes.end());
}

float InputManager::KeyAxisTarget(const InputAxis& axis) const
{
    // The held set only: a key pressed and released within one input step does not move the axis.
    const float positive = IsKeyHeld(axis.positiveKey) || IsKeyHeld(axis.altPositiveKey) ? 1.0f : 0.0f;
    const float negative = IsKeyHeld(axis.negativeKey) || IsKeyHeld(axis.altNegativeKey) ? 1.0f : 0.0f;
    return positive - negative;
}

void InputManager::UpdateAxes(float unscaledDelta)
{
    InputAxisFrame frame;
    frame.deltaTime = unscaledDelta;
    frame.mouseDelta = m_MouseDelta;
    frame.scrollDelta = m_MouseScrollDelta;
    for (InputAxis& axis : m_Axes)
    {
        frame.keyTarget = axis.kind == kInputAxisKeyOrButton ? KeyAxisTarget(axis) : 0.0f;
        frame.joystickValue =
            axis.kind == kInputAxisJoystick ? GetJoystickPosition(axis.joystick, axis.axisIndex) : 0.0f;
        UpdateInputAxis(axis, frame);
    }
}
