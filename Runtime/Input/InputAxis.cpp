#include "Runtime/Input/InputAxis.h"
#include <cmath>
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// A key code stored by name: written as the code's name, read back as the name's code (0 unknown).
template <class TransferFunction>
void TransferKey(TransferFunction& transfer, int32_t& code, const char* fieldName)
{
    core::string name(KeyCodeToName(code), kMemTempAlloc);
    transfer.Transfer(name, fieldName);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastField())
            code = KeyNameToCode(name.view());
    }
}

// Rates and the dead zone come from data: anything that is not a finite non-negative number moves
// nothing (NaN would stick in the value for ever, a negative rate would run away from the target).
float NonNegativeOrZero(float value)
{
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

float MoveToward(float current, float target, float maxStep)
{
    if (current < target)
        return current + maxStep >= target ? target : current + maxStep;
    return current - maxStep <= target ? target : current - maxStep;
}

float ApplyDeadZone(float value, float deadZone)
{
    const float zone = NonNegativeOrZero(deadZone);
    const float magnitude = std::fabs(value);
    // A dead zone of 1 or more swallows the whole range (and would divide by zero or less).
    if (!(magnitude >= zone) || zone >= 1.0f)
        return 0.0f;
    const float scaled = (magnitude - zone) / (1.0f - zone);
    return value < 0.0f ? -scaled : scaled;
}

float MouseAxisValue(const InputAxisFrame& frame, int axisIndex)
{
    switch (axisIndex)
    {
    case kMouseAxisX:
        return frame.mouseDelta.x;
    case kMouseAxisY:
        return frame.mouseDelta.y;
    case kMouseAxisScroll:
        return frame.scrollDelta.y;
    default:
        return 0.0f;
    }
}
} // namespace

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "m_Name");
    TransferKey(transfer, positiveKey, "positiveKey");
    TransferKey(transfer, negativeKey, "negativeKey");
    TransferKey(transfer, altPositiveKey, "altPositiveKey");
    TransferKey(transfer, altNegativeKey, "altNegativeKey");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(deadZone, "deadZone");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Align();
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(kind, "kind");
    transfer.Transfer(axisIndex, "axisIndex");
    transfer.Transfer(joystick, "joystick");
}
template void InputAxis::Transfer<StreamedWriteTransfer>(StreamedWriteTransfer&);
template void InputAxis::Transfer<StreamedReadTransfer>(StreamedReadTransfer&);
template void InputAxis::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);
template void InputAxis::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void InputAxis::Transfer<SafeReadTransfer>(SafeReadTransfer&);

void UpdateInputAxis(InputAxis& axis, const InputAxisFrame& frame)
{
    float raw = 0.0f;
    float smoothed = 0.0f;
    switch (axis.kind)
    {
    case kInputAxisKeyOrButton:
    {
        const float target = frame.keyTarget;
        const float dt = NonNegativeOrZero(frame.deltaTime);
        if (target != 0.0f)
        {
            if (axis.snap && axis.smoothed * target < 0.0f)
                axis.smoothed = 0.0f;
            axis.smoothed = MoveToward(axis.smoothed, target, NonNegativeOrZero(axis.sensitivity) * dt);
        }
        else
        {
            axis.smoothed = MoveToward(axis.smoothed, 0.0f, NonNegativeOrZero(axis.gravity) * dt);
        }
        raw = target;
        smoothed = axis.smoothed;
        break;
    }
    case kInputAxisMouseMovement:
        // A factor that is not a finite number reads as 0 rather than handing scripts NaN or infinity.
        raw = smoothed =
            std::isfinite(axis.sensitivity) ? MouseAxisValue(frame, axis.axisIndex) * axis.sensitivity : 0.0f;
        break;
    case kInputAxisJoystick:
        raw = smoothed = ApplyDeadZone(frame.joystickValue, axis.deadZone);
        break;
    default:
        break;
    }
    axis.rawValue = axis.invert ? -raw : raw;
    axis.value = axis.invert ? -smoothed : smoothed;
}
