#include "Runtime/Input/InputManager.h"
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Input/InputEvent.h"

namespace
{
InputDirectTouchSource gDirectTouchSource = nullptr;
void (*gInputResetHook)() = nullptr;

bool TestBit(const uint32_t* bits, int code)
{
    return (bits[code >> 5] & (1u << (code & 31))) != 0;
}

void SetBit(uint32_t* bits, int code, bool value)
{
    const uint32_t mask = 1u << (code & 31);
    if (value)
        bits[code >> 5] |= mask;
    else
        bits[code >> 5] &= ~mask;
}

// Key codes that name a key: 1..669.
bool IsTestableKey(int code)
{
    return code != 0 && IsKeyCodeInRange(code);
}

bool AnyBit(const uint32_t* bits)
{
    for (int i = 0; i < kKeyWordCount; ++i)
        if (bits[i] != 0)
            return true;
    return false;
}

bool IsJoystickCell(int row, int column)
{
    return static_cast<unsigned>(row) < static_cast<unsigned>(kJoystickAxisRows) &&
           static_cast<unsigned>(column) < static_cast<unsigned>(kJoystickAxisCount);
}
} // namespace

void SetInputDirectTouchSource(InputDirectTouchSource source)
{
    gDirectTouchSource = source;
}

void SetInputResetHook(void (*hook)())
{
    gInputResetHook = hook;
}

InputManager& GetInputManager()
{
    return *GetInputManagerIfExists();
}

InputManager* GetInputManagerIfExists()
{
    return static_cast<InputManager*>(GameManagerTable::GetManagerIfExists(kManagerSlotInputManager));
}

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_InputString(kMemInput), m_CompositionString(kMemInput),
      m_Axes(kMemInput), m_Joysticks(kMemInput)
{
    ResetKeys();
    std::memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
}

InputManager::~InputManager() = default;

// Keys

void InputManager::ResetKeys()
{
    std::memset(m_KeysHeld, 0, sizeof(m_KeysHeld));
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
}

void InputManager::SetKeyState(int code, bool pressed)
{
    // Codes come from the platform: one outside the sets would write past them.
    if (!IsTestableKey(code))
        return;
    const bool held = TestBit(m_KeysHeld, code);
    if (pressed && !held)
        SetBit(m_KeysDown, code, true);
    else if (!pressed && held)
        SetBit(m_KeysUp, code, true);
    SetBit(m_KeysHeld, code, pressed);
}

bool InputManager::GetKey(int code) const
{
    return IsTestableKey(code) && (TestBit(m_KeysHeld, code) || TestBit(m_KeysDown, code));
}

bool InputManager::IsKeyHeld(int code) const
{
    return IsTestableKey(code) && TestBit(m_KeysHeld, code);
}

bool InputManager::GetKeyDown(int code) const
{
    return IsTestableKey(code) && TestBit(m_KeysDown, code);
}

bool InputManager::GetKeyUp(int code) const
{
    return IsTestableKey(code) && TestBit(m_KeysUp, code);
}

bool InputManager::GetAnyKey() const
{
    return AnyBit(m_KeysHeld) || AnyBit(m_KeysDown);
}

bool InputManager::GetAnyKeyDown() const
{
    return AnyBit(m_KeysDown);
}

// Mouse

bool InputManager::IsMousePositionValid(const Vector2f& position)
{
    return position.x != FLT_MAX && position.y != FLT_MAX;
}

void InputManager::UpdateMouseFromTouches()
{
    if (!m_SimulateMouseWithTouches)
        return;
    InputTouchSample touches[kMaxInputTouchSamples];
    int count = gDirectTouchSource != nullptr ? gDirectTouchSource(touches, kMaxInputTouchSamples) : 0;
    if (count < 0 || count > kMaxInputTouchSamples)
        count = count < 0 ? 0 : kMaxInputTouchSamples;
    UpdateMouseFromTouchSamples(touches, count);
}

void InputManager::UpdateMouseFromTouchSamples(const InputTouchSample* touches, int count)
{
    if (!m_SimulateMouseWithTouches)
        return;
    int active = 0;
    bool cancelled = false;
    Vector2f sum;
    for (int i = 0; i < count; ++i)
    {
        const int32_t phase = touches[i].phase;
        if (phase != kInputTouchEnded && phase != kInputTouchCanceled)
            ++active;
        cancelled |= phase == kInputTouchCanceled;
        sum += touches[i].position;
    }

    // One finger is button 0, two fingers button 1, three or more button 2; none releases all three.
    const int pressedButton = (active < 3 ? active : 3) - 1;
    for (int button = 0; button < 3; ++button)
        SetKeyState(kFirstMouseButtonKey + button, button == pressedButton);

    if (cancelled)
    {
        m_MousePosition = Vector2f(FLT_MAX, FLT_MAX);
        m_MouseDelta = Vector2f::zero;
    }
    else if (active > 0)
    {
        const Vector2f position = sum / static_cast<float>(count);
        // From "no position" there is no movement to report.
        m_MouseDelta = IsMousePositionValid(m_MousePosition) ? position - m_MousePosition : Vector2f::zero;
        m_MousePosition = position;
    }
}

// Requests and reset

void InputManager::ResetAxisValues()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValues();
}

void InputManager::ResetInputState()
{
    ResetKeys();
    ResetAxisValues();
    m_MouseDelta = Vector2f::zero;
    m_MouseScrollDelta = Vector2f::zero;
    m_InputString.clear();
    m_ResetRequested = true;
    if (gInputResetHook != nullptr)
        gInputResetHook();
}

void InputManager::EndFrame()
{
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    m_MouseScrollDelta = Vector2f::zero;
    m_MouseDelta = Vector2f::zero;
    m_InputString.clear();
    GetInputEventQueue().Clear();
}

// Joysticks

int InputManager::AddJoystick(std::string_view name)
{
    const int found = FindJoystick(name);
    if (found >= 0)
        return found;
    InputJoystick joystick;
    joystick.name.assign(name);
    m_Joysticks.push_back(joystick);
    return static_cast<int>(m_Joysticks.size()) - 1;
}

int InputManager::FindJoystick(std::string_view name) const
{
    for (size_t i = 0; i < m_Joysticks.size(); ++i)
        if (m_Joysticks[i].name.view() == name)
            return static_cast<int>(i);
    return -1;
}

void InputManager::SetJoystickConnected(std::string_view name, bool connected)
{
    for (InputJoystick& joystick : m_Joysticks)
        if (joystick.name.view() == name)
            joystick.connected = connected;
}

void InputManager::GetJoystickNames(dynamic_array<core::string>& names) const
{
    names.clear();
    for (const InputJoystick& joystick : m_Joysticks)
        names.push_back(joystick.connected ? joystick.name : core::string());
}

int InputManager::GetJoystickButtonKey(int joystick, int button)
{
    char name[64];
    if (joystick == 0)
        std::snprintf(name, sizeof(name), "joystick button %d", button);
    else
        std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return ::KeyNameToCode(name);
}

void InputManager::SetJoystickPosition(int row, int column, float value)
{
    if (IsJoystickCell(row, column))
        m_JoystickAxes[row][column] = value;
}

float InputManager::GetJoystickPosition(int row, int column) const
{
    return IsJoystickCell(row, column) ? m_JoystickAxes[row][column] : 0.0f;
}

// Functions over the manager of slot 1

void SetKeyState(int code, bool pressed)
{
    if (InputManager* manager = GetInputManagerIfExists())
        manager->SetKeyState(code, pressed);
}

void SetJoystickPosition(int row, int column, float value)
{
    if (InputManager* manager = GetInputManagerIfExists())
        manager->SetJoystickPosition(row, column, value);
}

void UpdateMouseFromTouches()
{
    if (InputManager* manager = GetInputManagerIfExists())
        manager->UpdateMouseFromTouches();
}

void ResetInputState()
{
    if (InputManager* manager = GetInputManagerIfExists())
        manager->ResetInputState();
    else if (gInputResetHook != nullptr)
        gInputResetHook();
}

void UpdateInputAxes(float unscaledDelta)
{
    if (InputManager* manager = GetInputManagerIfExists())
        manager->UpdateAxes(unscaledDelta);
}

void EndInputFrame()
{
    if (InputManager* manager = GetInputManagerIfExists())
        manager->EndFrame();
    else
        GetInputEventQueue().Clear();
}
