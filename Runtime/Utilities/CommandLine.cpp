#include "Runtime/Utilities/CommandLine.h"
#include <atomic>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogStackTrace.h"
#include "Runtime/Utilities/BootSettingsStore.h"
#include "Runtime/Utilities/StringComparison.h"

namespace CommandLineLocal
{
// Written once at start-up and read from anywhere; batch mode is set again on every frame.
int gSavedArgc = 0;
const char* const* gSavedArgv = nullptr;
std::atomic<bool> gBatchmode{false};
std::atomic<bool> gTestRun{false};
std::atomic<bool> gAutomated{false};
std::atomic<bool> gNativeDebuggerWaitDone{false};

// Whether the argument is "-" + name in any ASCII case.
bool MatchesFlag(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && CompareStringsNoCase(argument + 1, name) == 0;
}

// Index of the first saved argument that matches the flag, or -1.
int FindFlag(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < gSavedArgc; ++i)
    {
        if (MatchesFlag(gSavedArgv[i], name))
            return i;
    }
    return -1;
}

struct StackTraceTypeName
{
    const char* name;
    int setting;
};
constexpr StackTraceTypeName kStackTraceTypeNames[] = {
    {"None", kStackTraceNone},
    {"ScriptOnly", kStackTraceScriptOnly},
    {"Full", kStackTraceFull},
};
} // namespace CommandLineLocal

void SaveCommandLine(int argc, const char* const* argv)
{
    using namespace CommandLineLocal;
    gSavedArgc = argv != nullptr && argc > 0 ? argc : 0;
    gSavedArgv = argv;
    gBatchmode = HasCommandLineArgument("batchmode");
    gTestRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests");
    gAutomated = HasCommandLineArgument("automated");

    // Empty when the flag or its value is missing, which matches no name.
    const core::string value = GetFirstCommandLineValue("stackTraceLogType");
    for (const StackTraceTypeName& entry : kStackTraceTypeNames)
    {
        if (CompareStrings(value.c_str(), entry.name) == 0)
            SetStackTraceLogType(entry.setting);
    }
}

bool HasCommandLineArgument(const char* name)
{
    return CommandLineLocal::FindFlag(name) >= 0;
}

bool IsCommandLineValue(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0')
        return false;
    return argument[0] != '-' || argument[1] == '\0' || IsAsciiDigit(argument[1]);
}

std::vector<core::string> GetCommandLineValues(const char* name)
{
    using namespace CommandLineLocal;
    std::vector<core::string> values;
    int flag = FindFlag(name);
    if (flag < 0)
        return values;
    for (int i = flag + 1; i < gSavedArgc && IsCommandLineValue(gSavedArgv[i]); ++i)
        values.emplace_back(gSavedArgv[i], kMemString);
    return values;
}

core::string GetFirstCommandLineValue(const char* name)
{
    using namespace CommandLineLocal;
    const int flag = FindFlag(name);
    if (flag < 0 || flag + 1 >= gSavedArgc || !IsCommandLineValue(gSavedArgv[flag + 1]))
        return core::string(kMemString);
    return core::string(gSavedArgv[flag + 1], kMemString);
}

bool IsBatchmode()
{
    return CommandLineLocal::gBatchmode.load(std::memory_order_relaxed);
}

void SetBatchmode(bool batchmode)
{
    CommandLineLocal::gBatchmode.store(batchmode, std::memory_order_relaxed);
}

bool IsAutomated()
{
    return CommandLineLocal::gAutomated.load(std::memory_order_relaxed);
}

bool IsTestRun()
{
    return CommandLineLocal::gTestRun.load(std::memory_order_relaxed);
}

bool IsInteractiveSession()
{
    return !IsBatchmode() && !IsAutomated() && !IsTestRun();
}

void WaitForNativeDebuggerIfRequested()
{
    using namespace CommandLineLocal;
    if (gNativeDebuggerWaitDone.load())
        return;
    if (!GetBootSettingsStore().GetBoolSetting("wait-for-native-debugger", false))
        return;
    if (gNativeDebuggerWaitDone.exchange(true))
        return;
    PrintConsole("DisplayAttachDialog:'%s' not implemented.\n",
                 "You can attach a native debugger now if you want");
}

void ResetNativeDebuggerWaitForTesting()
{
    CommandLineLocal::gNativeDebuggerWaitDone = false;
}
