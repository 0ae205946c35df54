#pragma once
// The shell's commands that the game's native plugin reaches by index: the exit dialog, the clipboard,
// the screen's brightness and safe area, and the platform commands that have nothing to do on this
// platform (store log-in, payment, sharing, vibration: no such services here).
//
// The exit dialog has two actions, stay and quit. With no window system, its answer comes from the host:
// a responder installed by the host (the headless host answers from its input script) returns true to
// quit. Quitting sends "QuitGame" to the game's root object through the installed message sink.
// Main thread only.
#include <functional>
#include <string>

namespace VelmoShell
{
// Answers the exit dialog: true = quit. None installed: the dialog is dismissed (stay).
using ExitDialogResponder = std::function<bool()>;
void SetExitDialogResponder(ExitDialogResponder responder);
// Receives (object name, method, message) of the shell's messages to scripts (none: dropped).
using NativeMessageSink =
    std::function<void(const std::string& object, const std::string& method, const std::string& message)>;
void SetNativeMessageSink(NativeMessageSink sink);
// Sends one message to a script object through the sink; false when no sink is installed.
bool SendNativeMessage(const std::string& object, const std::string& method, const std::string& message);

// Shows the exit dialog; a quit answer sends "QuitGame" to "_AppRoot" with method "OnNativeMessage".
void ShowExitDialog();
// The engine's clipboard (process-wide text).
void SetClipboardText(const std::string& text);
std::string GetClipboardText();
// The screen's brightness, 0 to 1: fixed at 1 (no backlight control); the setter has no effect.
float GetScreenBrightness();
void SetScreenBrightness(const std::string& value);
// The key window's top safe-area inset: none on this platform (0).
float GetSafeAreaTop();
// Opens a URL with the desktop's opener ("xdg-open" on the search path), started with the URL as its one
// argument (no shell reads it) and not waited for. False when there is no opener or it could not start.
bool OpenUrl(const std::string& url);
// Commands without a service on this platform: accepted and ignored.
void PlatformCommand();
void PlatformCommandWithText(const std::string& text);
} // namespace VelmoShell
