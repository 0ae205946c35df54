#include "Runtime/Utilities/InitRuntimeSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootSettingsStore.h"
#include "Runtime/Utilities/CommandLine.h"

void InitRuntimeSettings(const char* bundlePath, int argc, const char* const* argv)
{
    const bool hasProgram = argv != nullptr && argc > 0;
    const char* const* arguments = hasProgram ? argv + 1 : nullptr;
    const int argumentCount = hasProgram ? argc - 1 : 0;

    BootSettingsStore& settings = GetBootSettingsStore();
    if (!settings.ReadFile(arguments, argumentCount, "%s/%s/%s", bundlePath != nullptr ? bundlePath : "",
                           "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        settings.ParseCommandLine(arguments, argumentCount);
    }
    SaveCommandLine(argc, argv);
}
