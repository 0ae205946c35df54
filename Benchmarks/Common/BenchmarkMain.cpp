// Shared main of the benchmark programs: the normal console report, then the ours/reference ratios.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"

namespace
{
std::map<std::string, double>& Goals()
{
    static std::map<std::string, double> goals;
    return goals;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            std::string name = run.benchmark_name();
            m_Times[name] = ns;
            m_Order.push_back(name);
        }
    }

    void PrintRatios() const
    {
        bool header = false;
        for (const std::string& name : m_Order)
        {
            size_t at = name.find("_Ours");
            if (at == std::string::npos)
                continue;
            std::string ref = name;
            ref.replace(at, 5, "_Ref");
            auto it = m_Times.find(ref);
            if (it == m_Times.end())
                continue;
            if (!header)
            {
                printf("\n%-60s %14s %14s %8s\n", "pair (ours vs reference, wall time per iteration)", "ours ns",
                       "reference ns", "ratio");
                header = true;
            }
            double ours = m_Times.at(name);
            double ratio = it->second > 0 ? ours / it->second : 0.0;
            std::string family = name.substr(0, at);
            std::string label = family + name.substr(at + 5);
            printf("%-60s %14.2f %14.2f %8.3f", label.c_str(), ours, it->second, ratio);
            auto goal = Goals().find(family);
            if (goal != Goals().end())
                printf("  goal <= %.2f: %s", goal->second, ratio <= goal->second ? "met" : "MISSED");
            printf("\n");
        }
    }

private:
    std::map<std::string, double> m_Times;
    std::vector<std::string> m_Order;
};
}

void SetBenchmarkGoal(const char* family, double maxTimeRatio)
{
    Goals()[family] = maxTimeRatio;
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
