#pragma once
// The engine's key codes and their names. Codes run from 0 to 669; code 0 means "no key". Every code
// has one name (possibly empty: codes that name no key); names are lower case and matched byte for byte.
//
//   8-127        keyboard keys with ASCII codes ("backspace", "a", "[", "delete", ...)
//   160-255      "world 0" to "world 95"
//   256-322      keypad, arrows, navigation, function and modifier keys
//   323-329      mouse buttons 0-6 ("mouse 0" to "mouse 6")
//   330-349      buttons 0-19 of any joystick ("joystick button %d")
//   350-669      buttons 0-19 of joysticks 1-16 ("joystick %d button %d"), 20 codes per joystick
#include <string_view>

inline constexpr int kKeyCodeCount = 670;
inline constexpr int kFirstMouseButtonKey = 323;
inline constexpr int kMouseButtonCount = 7;
inline constexpr int kFirstAnyJoystickButtonKey = 330;
inline constexpr int kFirstJoystickButtonKey = 350;
inline constexpr int kJoystickButtonsPerJoystick = 20;
inline constexpr int kJoystickCount = 16;
static_assert(kFirstJoystickButtonKey + kJoystickCount * kJoystickButtonsPerJoystick == kKeyCodeCount,
              "the joystick buttons end the key code range");
static_assert(kFirstMouseButtonKey + kMouseButtonCount == kFirstAnyJoystickButtonKey,
              "the any-joystick buttons follow the mouse buttons");

// Whether the code lies in 0..669.
inline constexpr bool IsKeyCodeInRange(int code)
{
    return static_cast<unsigned>(code) < static_cast<unsigned>(kKeyCodeCount);
}

// The code of a key name, or 0 for the empty name and for a name no code has.
int KeyNameToCode(std::string_view name);
// The same for a C string (null reads as the empty name), in the shape the platform layer's hook takes.
int StringToKey(const char* name);
// The name of a code: empty for codes that name no key and for codes outside 0..669.
const char* KeyCodeToName(int code);
