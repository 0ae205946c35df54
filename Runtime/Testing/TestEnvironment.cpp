#include "Runtime/Testing/TestEnvironment.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InitializeEngineForTests(int argc, char** argv)
{
    CurrentThread::RecordAsMainThread();
    GetMemoryManager().EnsureMainThreadAllocator();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

void ShutdownEngineForTests()
{
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    MemoryManager& manager = GetMemoryManager();
    manager.RunFrameMaintenance(true);
    manager.CleanupThreadAllocator();
}
