#pragma once
// The input manager (global manager slot 1): the per-frame key state, the mouse, the typed text and
// IME state, the virtual axes and buttons, the joysticks, and the quit, stop and reset requests.
//
// Key state is three bit sets over the key codes 0-669 (KeyNames.h): keys held, keys that went down this
// frame and keys that went up this frame. The platform's input step writes them before the player loop
// runs; the loop updates the axes early in the frame (UpdateAxes) and clears the per-frame sets, deltas
// and the typed text after the frame (EndFrame). A key pressed and released within one input step is
// therefore down and up in that frame and not held.
//
// Everything here runs on the main thread.
#include <cstdint>
#include <string_view>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Math/Vector2.h"

inline constexpr int kKeyWordCount = (kKeyCodeCount + 31) / 32;
static_assert(kKeyWordCount == 21, "670 key bits fill 21 words");

// A joystick the platform reported: its name and whether it is connected now.
struct InputJoystick
{
    core::string name;
    bool connected = false;
};

// One of the direct (not indirect) touches published for the frame, as the touch pool reports it.
struct InputTouchSample
{
    int32_t fingerId = 0;
    // Screen pixels, origin at the bottom left.
    Vector2f position;
    // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
    int32_t phase = 0;
};
enum InputTouchPhase : int32_t
{
    kInputTouchBegan = 0,
    kInputTouchMoved = 1,
    kInputTouchStationary = 2,
    kInputTouchEnded = 3,
    kInputTouchCanceled = 4,
};

// Where the simulated mouse reads the frame's touches: fills at most capacity samples, returns how
// many it filled. Installed by the platform layer at start-up; without one there are no touches.
typedef int (*InputDirectTouchSource)(InputTouchSample* touches, int capacity);
void SetInputDirectTouchSource(InputDirectTouchSource source);
// The most touches the simulated mouse reads per frame (the touch pool's size).
inline constexpr int kMaxInputTouchSamples = 128;

// The platform's input-reset hook (focus loss, scene loading); empty unless installed.
void SetInputResetHook(void (*hook)());

// The VR storage: plain bytes that the VR device code sets and reads.
struct VRInputState
{
    uint8_t pressed = 0;
};

class InputManager : public GlobalGameManager
{
    VELMO_DECLARE_OBJECT(InputManager, GlobalGameManager)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;

    bool ExcludedFromReferenceScan() const override { return true; }

    // Keys. SetKeyState ignores codes outside 1..669 (0 names no key). Pressing a key that is not held
    // marks it down this frame, releasing a held key marks it up; the held bit follows pressed.
    void SetKeyState(int code, bool pressed);
    // Held or went down this frame. Codes outside 1..669 answer false.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    // In the held set only.
    bool IsKeyHeld(int code) const;
    // By name (KeyNameToCode); false for the empty and unknown names.
    bool GetKey(std::string_view name) const { return GetKey(KeyNameToCode(name)); }
    bool GetKeyDown(std::string_view name) const { return GetKeyDown(KeyNameToCode(name)); }
    bool GetKeyUp(std::string_view name) const { return GetKeyUp(KeyNameToCode(name)); }
    // Any key held or down / any key down this frame.
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;
    // Mouse button n (0-6) is key 323 + n; other buttons answer false.
    bool GetMouseButton(int button) const
    {
        return IsMouseButton(button) && GetKey(kFirstMouseButtonKey + button);
    }
    bool GetMouseButtonDown(int button) const
    {
        return IsMouseButton(button) && GetKeyDown(kFirstMouseButtonKey + button);
    }
    bool GetMouseButtonUp(int button) const
    {
        return IsMouseButton(button) && GetKeyUp(kFirstMouseButtonKey + button);
    }
    static bool IsMouseButton(int button) { return static_cast<unsigned>(button) < kMouseButtonCount; }
    static int KeyNameToCode(std::string_view name) { return ::KeyNameToCode(name); }

    // The raw bit sets (code k is bit k % 32 of word k / 32).
    const uint32_t* GetHeldKeys() const { return m_KeysHeld; }
    const uint32_t* GetDownKeys() const { return m_KeysDown; }
    const uint32_t* GetUpKeys() const { return m_KeysUp; }

    // Mouse, screen pixels. A position of (FLT_MAX, FLT_MAX) means "no position" (a cancelled touch).
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { m_MouseScrollDelta = delta; }
    static bool IsMousePositionValid(const Vector2f& position);
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }
    // Touches to mouse: buttons 0-2 from the number of active direct touches (1, 2, 3 or more), the
    // position from their mean; a cancelled touch leaves no position. Nothing when simulation is off.
    void UpdateMouseFromTouches();
    // The same from given samples (the source's result).
    void UpdateMouseFromTouchSamples(const InputTouchSample* touches, int count);

    // Text typed this frame and IME state.
    const core::string& GetInputString() const { return m_InputString; }
    void SetInputString(std::string_view text) { m_InputString.assign(text); }
    void AppendInputString(std::string_view text) { m_InputString.append(text); }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(std::string_view text) { m_CompositionString.assign(text); }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool selected) { m_IMEIsSelected = selected; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }

    // Quit sets the quit and the stop request, Unload the stop request only, CancelQuit clears both.
    // The frame step tests quit first, then stop.
    void Quit() { m_StopRequested = m_QuitRequested = true; }
    void CancelQuit() { m_StopRequested = m_QuitRequested = false; }
    void Unload() { m_StopRequested = true; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool IsStopRequested() const { return m_StopRequested; }

    // Clears the key sets, axis values, mouse and scroll deltas and the typed text, sets the reset
    // request and calls the platform's input-reset hook.
    void ResetInputState();
    bool IsResetRequested() const { return m_ResetRequested; }
    // The GUI repaint clears it.
    void ClearResetRequest() { m_ResetRequested = false; }

    // Axes. Values of the axes with the name: the largest magnitude (the first wins ties), 0 when none.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;
    // Any of an axis's four keys held or down / down / up this frame; false when no axis has the name.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    bool HasAxis(std::string_view name) const;
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    void SetAxes(const dynamic_array<InputAxis>& axes);
    void AddAxis(const InputAxis& axis) { m_Axes.push_back(axis); }
    // One frame of every axis (the loop's early input slot), with the frame's unscaled delta.
    void UpdateAxes(float unscaledDelta);

    // Joysticks: the list in the order first reported.
    int AddJoystick(std::string_view name);
    // The index of the first joystick with the name, or -1.
    int FindJoystick(std::string_view name) const;
    // Sets the flag of every joystick with the name.
    void SetJoystickConnected(std::string_view name, bool connected);
    // One entry per joystick: its name when connected, else "". The list is emptied first.
    void GetJoystickNames(dynamic_array<core::string>& names) const;
    const dynamic_array<InputJoystick>& GetJoysticks() const { return m_Joysticks; }
    // The key code of button b of joystick j ("joystick j button b"; "joystick button b" for j = 0),
    // or 0 when no key has that name.
    static int GetJoystickButtonKey(int joystick, int button);
    // Row 0-16, column 0-27; anything else is ignored (reads as 0).
    void SetJoystickPosition(int row, int column, float value);
    float GetJoystickPosition(int row, int column) const;

    // After the frame (the loop's last group): the down and up sets, scroll and mouse deltas and the
    // typed text are cleared and the input event queue emptied.
    void EndFrame();

    // VR storage: two reset flags and two input state records, set and read by the VR device code.
    uint8_t m_VRResetFlags[2] = {0, 0};
    VRInputState m_VRInputStates[2];

  private:
    void ResetKeys();
    void ResetAxisValues();
    template <class Value> float LargestAxisValue(std::string_view name, Value value) const;
    template <class Test> bool AnyAxisKey(std::string_view name, Test test) const;
    float KeyAxisTarget(const InputAxis& axis) const;

    uint32_t m_KeysHeld[kKeyWordCount];
    uint32_t m_KeysDown[kKeyWordCount];
    uint32_t m_KeysUp[kKeyWordCount];
    Vector2f m_MousePosition;
    Vector2f m_MouseDelta;
    Vector2f m_MouseScrollDelta;
    bool m_SimulateMouseWithTouches = true;
    core::string m_InputString;
    int32_t m_IMECompositionMode = 0;
    core::string m_CompositionString;
    bool m_IMEIsSelected = false;
    Vector2f m_CompositionCursorPos;
    // Adjacent: the stop (unload) request, then the quit request.
    bool m_StopRequested = false;
    bool m_QuitRequested = false;
    bool m_ResetRequested = false;
    dynamic_array<InputAxis> m_Axes;
    dynamic_array<InputJoystick> m_Joysticks;
    float m_JoystickAxes[kJoystickAxisRows][kJoystickAxisCount];
};

// The input manager of the global manager table (slot 1). GetInputManager expects it to exist.
InputManager& GetInputManager();
InputManager* GetInputManagerIfExists();

// The same operations on the manager of slot 1 when there is one (nothing, or false/0, without), in
// the shape the platform layer's hooks and the player loop's slots take.
void SetKeyState(int code, bool pressed);
void SetJoystickPosition(int row, int column, float value);
void UpdateMouseFromTouches();
void ResetInputState();
void UpdateInputAxes(float unscaledDelta);
void EndInputFrame();
