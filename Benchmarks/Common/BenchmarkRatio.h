#pragma once
// Pairs of benchmarks compare our operation with a reference in the same run. Name them
// "<Family>_Ours" and "<Family>_Ref" (with the same arguments); the shared main prints, after the
// usual report, one line per pair with both times and the ratio ours / reference, and at the very end
// which goals were missed. Each time is the median time per iteration over the repetitions
// (--benchmark_repetitions, or the aggregate alone with --benchmark_report_aggregates_only): CPU time,
// or wall time for benchmarks registered with UseRealTime or UseManualTime.
// A goal registered here is printed beside the ratio as met or missed (never a test failure, and the
// program still exits 0).

// Ratio of times: the pair meets the goal when ours / reference <= maxTimeRatio. The goal of a family
// applies to every argument of it; a goal registered for one pair's label ("Family/arg") overrides it.
void SetBenchmarkGoal(const char* family, double maxTimeRatio);

// A pair outside the naming rule: the runs named oursRun and referenceRun (full names as listed by
// --benchmark_list_tests) are compared under the label with the goal, each median time divided by the
// items its run handles per iteration (the same work measured at two sizes, for example).
void AddBenchmarkPair(const char* label, const char* oursRun, double oursItems, const char* referenceRun,
                      double referenceItems, double maxTimeRatio);

struct BenchmarkGoalRegistration
{
    BenchmarkGoalRegistration(const char* family, double maxTimeRatio) { SetBenchmarkGoal(family, maxTimeRatio); }
};

struct BenchmarkPairRegistration
{
    BenchmarkPairRegistration(const char* label, const char* oursRun, double oursItems, const char* referenceRun,
                              double referenceItems, double maxTimeRatio)
    {
        AddBenchmarkPair(label, oursRun, oursItems, referenceRun, referenceItems, maxTimeRatio);
    }
};

#define VELMO_BENCHMARK_GOAL_CAT2(a, b) a##b
#define VELMO_BENCHMARK_GOAL_CAT(a, b) VELMO_BENCHMARK_GOAL_CAT2(a, b)
#define VELMO_BENCHMARK_GOAL(family, maxTimeRatio)                                                         \
    static BenchmarkGoalRegistration VELMO_BENCHMARK_GOAL_CAT(gBenchmarkGoal, __LINE__)(family, maxTimeRatio)
