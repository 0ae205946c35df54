// Entry of the engine's test binaries: brings up the engine foundation, then runs GoogleTest.
#include <gtest/gtest.h>
#include "Runtime/Testing/TestEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the binary; "threadsafe" keeps them independent of threads already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InitializeEngineForTests(argc, argv);
    int result = RUN_ALL_TESTS();
    ShutdownEngineForTests();
    return result;
}
