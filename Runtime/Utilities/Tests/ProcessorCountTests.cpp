#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Utilities/ProcessorCount.h"

TEST(ProcessorCountTest, AgreesWithTheStandardLibrary)
{
    const unsigned reference = std::thread::hardware_concurrency();
    EXPECT_GE(GetProcessorCount(), 1);
    if (reference != 0)
    {
        EXPECT_EQ(static_cast<int>(reference), GetProcessorCount());
    }
}
