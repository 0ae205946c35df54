#include "Runtime/Testing/TestEnvironment.h"
#include "Runtime/Threads/CurrentThread.h"

void InitializeEngineForTests(int argc, char** argv)
{
    CurrentThread::RecordAsMainThread();
}

void ShutdownEngineForTests()
{
}
