#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <thread>
#include <vector>
#include "Runtime/Utilities/ProcessorCount.h"

TEST(ProcessorCountTest, IsBetweenOneAndTheProcessorsOnline)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_LE(GetProcessorCount(), get_nprocs());
}

// A thread limited to some processors (as `taskset -c` limits a process) counts only those.
TEST(ProcessorCountTest, FollowsTheThreadsAffinityMask)
{
    cpu_set_t allowed;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    ASSERT_FALSE(processors.empty());
    for (size_t keep : {size_t(1), size_t(2)})
    {
        if (keep > processors.size())
            continue;
        int counted = 0;
        bool limited = false;
        std::thread thread(
            [&]
            {
                cpu_set_t mask;
                CPU_ZERO(&mask);
                for (size_t i = 0; i < keep; ++i)
                    CPU_SET(processors[i], &mask);
                limited = pthread_setaffinity_np(pthread_self(), sizeof(mask), &mask) == 0;
                counted = GetProcessorCount();
            });
        thread.join();
        ASSERT_TRUE(limited);
        EXPECT_EQ(static_cast<int>(keep), counted) << "processors kept: " << keep;
    }
}
