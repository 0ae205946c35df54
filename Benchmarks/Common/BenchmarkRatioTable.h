#pragma once
// The ours / reference ratios of one report: fed with the runs a reporter receives, it pairs them by
// name, takes the median of each side's repetitions and compares the ratio with the registered goals.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BenchmarkRatioRow
{
    std::string label;
    double oursNs = 0.0;
    double referenceNs = 0.0;
    double ratio = 0.0;
    // Repetitions behind each median.
    int oursSamples = 0;
    int referenceSamples = 0;
    bool hasGoal = false;
    double goal = 0.0;
    bool met = false;
};

class BenchmarkRatioTable
{
public:
    void Add(const std::vector<benchmark::BenchmarkReporter::Run>& runs);
    std::vector<BenchmarkRatioRow> Rows() const;

private:
    struct Side
    {
        std::vector<double> samples;
        bool hasMedian = false;
        double median = 0.0;
        int repetitions = 0;
        // Registration order, which the rows follow (interleaved repetitions report in random order).
        int64_t family = 0;
        int64_t instance = 0;
    };
    bool Median(const std::string& name, double& ns, int& samples) const;

    std::map<std::string, Side> m_Sides;
};

// The rows as a text table, then the closing lines: every goal met, or which were missed; pairs
// without a goal are named too. Empty when no pair ran.
std::string BenchmarkRatioRowsAsText(const std::vector<BenchmarkRatioRow>& rows);
// The rows as the members of a JSON array (no brackets), indented for the report's top level.
std::string BenchmarkRatioRowsAsJson(const std::vector<BenchmarkRatioRow>& rows);
