#pragma once
// Brings up what every engine benchmark stands on, once per process: the main thread's identity and
// its allocator. The shared main runs the benchmarks, so a benchmark file starts the engine from an
// object of its own that is built before main.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

inline void StartMainThreadForBenchmarks()
{
    static const bool started = []
    {
        CurrentThread::RecordAsMainThread();
        GetMemoryManager().EnsureMainThreadAllocator();
        return true;
    }();
    (void)started;
}

// A benchmark file that needs nothing more defines one of these at namespace scope.
struct MainThreadBenchmarkStartup
{
    MainThreadBenchmarkStartup() { StartMainThreadForBenchmarks(); }
};
