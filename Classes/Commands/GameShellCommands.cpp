#include "Classes/Commands/GameShellCommands.h"
#include <spawn.h>
#include <sys/wait.h>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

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

bool OpenUrl(const std::string& url)
{
    char opener[] = "xdg-open";
    std::string argument = url;
    char* arguments[] = {opener, argument.data(), nullptr};
    pid_t child = -1;
    if (posix_spawnp(&child, opener, nullptr, nullptr, arguments, environ) != 0)
        return false;
    // Not waited for here; a thread reaps it so it does not stay a zombie.
    std::thread(
        [child]
        {
            int status = 0;
            waitpid(child, &status, 0);
        })
        .detach();
    return true;
}

void PlatformCommand()
{
}

void PlatformCommandWithText(const std::string&)
{
}
} // namespace VelmoShell
