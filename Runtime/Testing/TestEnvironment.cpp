#include "Runtime/Testing/TestEnvironment.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

void InitializeEngineForTests(int argc, char** argv)
{
    CurrentThread::RecordAsMainThread();
    GetMemoryManager().EnsureMainThreadAllocator();
}

void ShutdownEngineForTests()
{
    MemoryManager& manager = GetMemoryManager();
    manager.RunFrameMaintenance(true);
    manager.CleanupThreadAllocator();
}
