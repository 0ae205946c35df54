#pragma once
// What the host's fuzz entry points share: the engine foundation and the managed runtime, brought up once
// on the thread that runs the inputs (the collector's main thread).
#include "Platform/Korlex/Heap.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

inline void StartLuaHostForFuzzing()
{
    static const bool started = [] {
        CurrentThread::RecordAsMainThread();
        GetMemoryManager().EnsureMainThreadAllocator();
        return Korlex::InitializeRuntime();
    }();
    (void)started;
}
