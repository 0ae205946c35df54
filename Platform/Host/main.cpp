// Process entry of the player. For now it brings up the engine foundation (start-up settings, memory
// manager, runtime initialisation), logs one line, prints the memory overview of every allocator and
// exits.
#include <climits>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/InitRuntimeSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The player's bundle is the folder that holds the executable.
core::string GetBundlePath(const char* argv0)
{
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        return DeleteLastPathNameComponent(core::string(argv0));
    exe[length] = '\0';
    return DeleteLastPathNameComponent(core::string(exe));
}
}

int main(int argc, char** argv)
{
    CurrentThread::RecordAsMainThread();
    InitRuntimeSettings(GetBundlePath(argv[0]).c_str(), argc, argv);

    MemoryManager& memory = GetMemoryManager();
    if (HasCommandLineArgument("debugallocator"))
        memory.SetDebugAllocatorArgument(true, GetFirstCommandLineValue("debugallocator").c_str());
    memory.EnsureMainThreadAllocator();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    LogString("Velmo player started");

    char overview[4096];
    overview[0] = '\0';
    memory.AppendMemoryOverview(overview, 0, sizeof(overview));
    PrintConsole("%s", overview);

    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    memory.RunFrameMaintenance(true);
    memory.CleanupThreadAllocator();
    return 0;
}
