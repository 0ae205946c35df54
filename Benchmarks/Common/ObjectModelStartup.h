#pragma once
// Brings up what object-model benchmarks stand on, once per process: the main thread's identity and
// allocator, the runtime initialisation passes, every class and message table.
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

inline void StartObjectModelForBenchmarks()
{
    static const bool started = []
    {
        StartMainThreadForBenchmarks();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        TypeRegistry& registry = GetTypeRegistry();
        registry.RegisterAllClasses();
        registry.AssignTypeIndices();
        GetMessageHandler().Initialize(TypeOf<Object>());
        registry.CallClassInitializers();
        GetMessageHandler().BuildTables();
        return true;
    }();
    (void)started;
}
