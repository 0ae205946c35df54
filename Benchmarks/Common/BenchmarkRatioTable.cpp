#include "Benchmarks/Common/BenchmarkRatioTable.h"
#include <algorithm>
#include <cstdio>
#include <utility>
#include "Benchmarks/Common/BenchmarkRatio.h"

namespace
{
struct ExplicitPair
{
    std::string label;
    std::string ours;
    double oursItems;
    std::string reference;
    double referenceItems;
    double goal;
};

std::map<std::string, double>& Goals()
{
    static std::map<std::string, double> goals;
    return goals;
}

std::vector<ExplicitPair>& ExplicitPairs()
{
    static std::vector<ExplicitPair> pairs;
    return pairs;
}

// The time the library itself ranks a benchmark by: wall time when it was registered with UseRealTime
// or UseManualTime, otherwise the CPU time of the benchmark thread, which leaves out the time that other
// programs on a shared machine took the processor away.
double RunNanoseconds(const benchmark::BenchmarkReporter::Run& run)
{
    const double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    return time / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The goal of a pair: its own label first, then the family (the label up to the first '/').
bool FindGoal(const std::string& label, double& goal)
{
    auto found = Goals().find(label);
    if (found == Goals().end())
        found = Goals().find(label.substr(0, label.find('/')));
    if (found == Goals().end())
        return false;
    goal = found->second;
    return true;
}

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

template <class... Args> std::string Format(const char* format, Args... args)
{
    char buffer[512];
    snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

std::string JsonNumber(double value)
{
    return Format("%.10g", value);
}
} // namespace

void SetBenchmarkGoal(const char* family, double maxTimeRatio)
{
    Goals()[family] = maxTimeRatio;
}

void AddBenchmarkPair(const char* label, const char* oursRun, double oursItems, const char* referenceRun,
                      double referenceItems, double maxTimeRatio)
{
    ExplicitPairs().push_back(ExplicitPair{label, oursRun, oursItems, referenceRun, referenceItems, maxTimeRatio});
}

void BenchmarkRatioTable::Add(const std::vector<benchmark::BenchmarkReporter::Run>& runs)
{
    for (const benchmark::BenchmarkReporter::Run& run : runs)
    {
        if (run.error_occurred)
            continue;
        Side& side = m_Sides[run.run_name.str()];
        side.repetitions = static_cast<int>(run.repetitions);
        side.family = run.family_index;
        side.instance = run.per_family_instance_index;
        if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration)
            side.samples.push_back(RunNanoseconds(run));
        else if (run.aggregate_name == "median")
        {
            side.hasMedian = true;
            side.median = RunNanoseconds(run);
        }
    }
}

bool BenchmarkRatioTable::Median(const std::string& name, double& ns, int& samples) const
{
    auto found = m_Sides.find(name);
    if (found == m_Sides.end())
        return false;
    const Side& side = found->second;
    if (side.hasMedian)
    {
        ns = side.median;
        samples = side.repetitions;
        return true;
    }
    if (side.samples.empty())
        return false;
    ns = MedianOf(side.samples);
    samples = static_cast<int>(side.samples.size());
    return true;
}

std::vector<BenchmarkRatioRow> BenchmarkRatioTable::Rows() const
{
    std::vector<BenchmarkRatioRow> rows;
    auto addRow = [&](const std::string& label, const std::string& ours, double oursItems,
                      const std::string& reference, double referenceItems, const double* explicitGoal) {
        BenchmarkRatioRow row;
        if (!Median(ours, row.oursNs, row.oursSamples) || !Median(reference, row.referenceNs, row.referenceSamples))
            return;
        row.label = label;
        row.oursNs /= oursItems;
        row.referenceNs /= referenceItems;
        row.ratio = row.referenceNs > 0.0 ? row.oursNs / row.referenceNs : 0.0;
        if (explicitGoal != nullptr)
        {
            row.hasGoal = true;
            row.goal = *explicitGoal;
        }
        else
            row.hasGoal = FindGoal(label, row.goal);
        row.met = row.hasGoal && row.ratio <= row.goal;
        rows.push_back(row);
    };
    std::vector<std::pair<const std::string*, const Side*>> ours;
    for (const auto& entry : m_Sides)
        if (entry.first.find("_Ours") != std::string::npos)
            ours.emplace_back(&entry.first, &entry.second);
    std::sort(ours.begin(), ours.end(), [](const auto& a, const auto& b) {
        return a.second->family != b.second->family ? a.second->family < b.second->family
                                                    : a.second->instance < b.second->instance;
    });
    for (const auto& entry : ours)
    {
        const std::string& name = *entry.first;
        const size_t at = name.find("_Ours");
        std::string reference = name;
        reference.replace(at, 5, "_Ref");
        addRow(name.substr(0, at) + name.substr(at + 5), name, 1.0, reference, 1.0, nullptr);
    }
    for (const ExplicitPair& pair : ExplicitPairs())
        addRow(pair.label, pair.ours, pair.oursItems, pair.reference, pair.referenceItems, &pair.goal);
    return rows;
}

std::string BenchmarkRatioRowsAsText(const std::vector<BenchmarkRatioRow>& rows)
{
    if (rows.empty())
        return std::string();
    std::string text = Format("\n%-56s %14s %14s %8s %5s\n",
                              "pair (ours vs reference, median time per iteration)", "ours ns", "reference ns",
                              "ratio", "reps");
    int goals = 0;
    std::vector<const BenchmarkRatioRow*> missed;
    std::vector<const BenchmarkRatioRow*> withoutGoal;
    for (const BenchmarkRatioRow& row : rows)
    {
        text += Format("%-56s %14.2f %14.2f %8.3f %5d", row.label.c_str(), row.oursNs, row.referenceNs, row.ratio,
                       std::min(row.oursSamples, row.referenceSamples));
        if (!row.hasGoal)
        {
            text += "  no goal\n";
            withoutGoal.push_back(&row);
            continue;
        }
        text += Format("  goal <= %.2f: %s\n", row.goal, row.met ? "met" : "MISSED");
        ++goals;
        if (!row.met)
            missed.push_back(&row);
    }
    if (missed.empty())
        text += Format("\nall %d goals met\n", goals);
    else
    {
        text += Format("\n%zu of %d goals MISSED:\n", missed.size(), goals);
        for (const BenchmarkRatioRow* row : missed)
            text += Format("  %s: ratio %.3f, goal <= %.2f\n", row->label.c_str(), row->ratio, row->goal);
    }
    for (const BenchmarkRatioRow* row : withoutGoal)
        text += Format("pair without a goal: %s\n", row->label.c_str());
    return text;
}

std::string BenchmarkRatioRowsAsJson(const std::vector<BenchmarkRatioRow>& rows)
{
    std::string json;
    for (const BenchmarkRatioRow& row : rows)
    {
        if (!json.empty())
            json += ",\n";
        json += "    {\"pair\": " + JsonString(row.label) + ", \"ours_ns\": " + JsonNumber(row.oursNs) +
                ", \"reference_ns\": " + JsonNumber(row.referenceNs) + ", \"ratio\": " + JsonNumber(row.ratio) +
                ", \"repetitions\": " + std::to_string(std::min(row.oursSamples, row.referenceSamples)) +
                ", \"goal\": " + (row.hasGoal ? JsonNumber(row.goal) : "null") +
                ", \"goal_met\": " + (row.hasGoal ? (row.met ? "true" : "false") : "null") + "}";
    }
    return json;
}
