#include "Classes/Commands/GameShellCommands.h"
#include <mutex>
#include <utility>

namespace VelmoShell
{
namespace
{
struct ShellCommandState
{
    ExitDialogResponder responder;
    NativeMessageSink sink;
    // The clipboard may be read by tools on other threads; the rest is main-thread state.
    std::mutex clipboardLock;
    std::string clipboard;
};

ShellCommandState& State()
{
    static ShellCommandState state;
    return state;
}
} // namespace

void SetExitDialogResponder(ExitDialogResponder responder)
{
    State().responder = std::move(responder);
}

void SetNativeMessageSink(NativeMessageSink sink)
{
    State().sink = std::move(sink);
}

bool SendNativeMessage(const std::string& object, const std::string& method, const std::string& message)
{
    if (!State().sink)
        return false;
    State().sink(object, method, message);
    return true;
}

void ShowExitDialog()
{
    const ExitDialogResponder responder = State().responder;
    if (responder && responder())
        SendNativeMessage("_AppRoot", "OnNativeMessage", "QuitGame");
}

void SetClipboardText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(State().clipboardLock);
    State().clipboard = text;
}

std::string GetClipboardText()
{
    std::lock_guard<std::mutex> lock(State().clipboardLock);
    return State().clipboard;
}

float GetScreenBrightness()
{
    return 1.0f;
}

void SetScreenBrightness(const std::string&)
{
}

float GetSafeAreaTop()
{
    return 0.0f;
}

void PlatformCommand()
{
}

void PlatformCommandWithText(const std::string&)
{
}
} // namespace VelmoShell
