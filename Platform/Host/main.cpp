// Process entry of the player. For now it brings up the engine foundation, logs one line, prints the
// memory overview of every allocator and exits.
#include <strings.h>
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// "-debugallocator" (any letter case) and its value, until the command-line parser takes this over.
void ApplyDebugAllocatorArgument(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
    {
        if (strcasecmp(argv[i], "-debugallocator") != 0)
            continue;
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        bool isValue = next != nullptr && next[0] != '\0' &&
                       !(next[0] == '-' && next[1] != '\0' && !(next[1] >= '0' && next[1] <= '9'));
        GetMemoryManager().SetDebugAllocatorArgument(true, isValue ? next : nullptr);
        return;
    }
}
}

int main(int argc, char** argv)
{
    CurrentThread::RecordAsMainThread();
    ApplyDebugAllocatorArgument(argc, argv);
    MemoryManager& memory = GetMemoryManager();
    memory.EnsureMainThreadAllocator();

    LogString("Velmo player started");

    char overview[4096];
    overview[0] = '\0';
    memory.AppendMemoryOverview(overview, 0, sizeof(overview));
    PrintConsole("%s", overview);

    memory.RunFrameMaintenance(true);
    memory.CleanupThreadAllocator();
    return 0;
}
