// Entry of the scripting bridge's test binary: the engine foundation first, then the collector on the
// main thread (it must be the first thread the collector sees), then the tests.
#include <cstdio>
#include <gtest/gtest.h>
#include "Platform/Korlex/Heap.h"
#include "Runtime/Testing/TestEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InitializeEngineForTests(argc, argv);
    if (!Korlex::InitializeRuntime())
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        return 1;
    }
    int result = RUN_ALL_TESTS();
    Korlex::ShutdownRuntime();
    ShutdownEngineForTests();
    return result;
}
