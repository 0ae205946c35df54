#pragma once
// Pairs of benchmarks compare our operation with a reference in the same run. Name them
// "<Family>_Ours" and "<Family>_Ref" (with the same arguments); the shared main prints, after the
// usual report, one line per pair with both times and the ratio ours / reference.
// A goal registered here is printed beside the ratio as met or missed (never a test failure).

// Ratio of times: the pair meets the goal when ours / reference <= maxTimeRatio.
void SetBenchmarkGoal(const char* family, double maxTimeRatio);

struct BenchmarkGoalRegistration
{
    BenchmarkGoalRegistration(const char* family, double maxTimeRatio) { SetBenchmarkGoal(family, maxTimeRatio); }
};

#define VELMO_BENCHMARK_GOAL_CAT2(a, b) a##b
#define VELMO_BENCHMARK_GOAL_CAT(a, b) VELMO_BENCHMARK_GOAL_CAT2(a, b)
#define VELMO_BENCHMARK_GOAL(family, maxTimeRatio)                                                         \
    static BenchmarkGoalRegistration VELMO_BENCHMARK_GOAL_CAT(gBenchmarkGoal, __LINE__)(family, maxTimeRatio)
