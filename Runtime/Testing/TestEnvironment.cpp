#include "Runtime/Testing/TestEnvironment.h"

void InitializeEngineForTests(int argc, char** argv)
{
}

void ShutdownEngineForTests()
{
}
