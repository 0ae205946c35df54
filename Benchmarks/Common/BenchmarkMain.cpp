// Shared main of the benchmark programs: the report in the requested format, then the ours/reference
// ratios (medians of the repetitions) and which goals were missed.
//
// Unless told otherwise, every benchmark runs 3 repetitions in random interleaved order: on a shared
// machine the load changes over seconds, and a pair whose two sides ran one after the other compares
// two different machines. Interleaved medians let both sides see the same mix.
//
// A console report (display or --benchmark_out file) ends with the ratio table and the goal summary. A
// JSON report gets the ratios as a top-level "ratios" array beside "benchmarks"; when it is the display,
// the text table and summary go to stderr so that stdout stays one JSON document. CSV likewise (text on
// stderr).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatioTable.h"

namespace
{
typedef benchmark::BenchmarkReporter::Run Run;

// Where a reporter writes the ratio table and goal summary as text.
enum TextDestination
{
    kTextInReport, // the reporter's own stream (console reports)
    kTextOnStderr, // beside a machine-readable display report
    kTextNowhere,  // a machine-readable file; the display prints the text
};

void WriteText(std::ostream& report, TextDestination destination, const std::string& text)
{
    if (destination == kTextInReport)
        report << text << std::flush;
    else if (destination == kTextOnStderr)
        std::cerr << text << std::flush;
}

// A reporter of the library that also collects the ratio table from the runs it receives.
template <class Base> class RatioReporter : public Base
{
public:
    template <class... Options>
    explicit RatioReporter(TextDestination text, Options... options) : Base(options...), m_Text(text)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_Table.Add(runs);
        Base::ReportRuns(runs);
    }

    void Finalize() override
    {
        Base::Finalize();
        WriteText(this->GetOutputStream(), m_Text, BenchmarkRatioRowsAsText(m_Table.Rows()));
    }

protected:
    BenchmarkRatioTable m_Table;
    TextDestination m_Text;
};

// JSON closes its benchmark list and then adds the ratios beside it: the library's Finalize writes
// exactly the closing "\n  ]\n}\n" of the list and of the document, which this one replaces.
class JsonRatioReporter : public RatioReporter<benchmark::JSONReporter>
{
public:
    explicit JsonRatioReporter(TextDestination text) : RatioReporter(text) {}

    void Finalize() override
    {
        const std::vector<BenchmarkRatioRow> rows = m_Table.Rows();
        GetOutputStream() << "\n  ],\n  \"ratios\": [\n" << BenchmarkRatioRowsAsJson(rows) << "\n  ]\n}\n"
                          << std::flush;
        WriteText(GetOutputStream(), m_Text, BenchmarkRatioRowsAsText(rows));
    }
};

// The library's flags that choose the reporters. Given reporters of ours the library no longer creates
// any from these flags, so they are read here as well; the repetition flags only to know whether the
// defaults apply.
struct ReportFlags
{
    std::string format = "console";
    std::string out;
    std::string outFormat = "json";
    std::string color = "auto";
    bool tabular = false;
    bool repetitionsGiven = false;
    bool interleavingGiven = false;
};

bool FlagValue(const char* argument, const char* flag, std::string& value)
{
    const size_t length = strlen(flag);
    if (strncmp(argument, flag, length) != 0 || argument[length] != '=')
        return false;
    value = argument + length + 1;
    return true;
}

bool IsTrue(const std::string& value)
{
    return value.empty() || value == "true" || value == "yes" || value == "1" || value == "on" || value == "t" ||
           value == "y";
}

ReportFlags ParseReportFlags(int argc, char** argv)
{
    ReportFlags flags;
    flags.repetitionsGiven = getenv("BENCHMARK_REPETITIONS") != nullptr;
    flags.interleavingGiven = getenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING") != nullptr;
    if (const char* format = getenv("BENCHMARK_FORMAT"))
        flags.format = format;
    std::string value;
    for (int i = 1; i < argc; ++i)
    {
        if (FlagValue(argv[i], "--benchmark_format", value))
            flags.format = value;
        else if (FlagValue(argv[i], "--benchmark_out", value))
            flags.out = value;
        else if (FlagValue(argv[i], "--benchmark_out_format", value))
            flags.outFormat = value;
        else if (FlagValue(argv[i], "--benchmark_color", value))
            flags.color = value;
        else if (FlagValue(argv[i], "--benchmark_counters_tabular", value))
            flags.tabular = IsTrue(value);
        else if (FlagValue(argv[i], "--benchmark_repetitions", value))
            flags.repetitionsGiven = true;
        else if (FlagValue(argv[i], "--benchmark_enable_random_interleaving", value))
            flags.interleavingGiven = true;
    }
    return flags;
}

bool UseColor(const std::string& color)
{
    if (color == "auto")
    {
        const char* term = getenv("TERM");
        return isatty(fileno(stdout)) != 0 && term != nullptr && strcmp(term, "dumb") != 0;
    }
    return IsTrue(color);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::unique_ptr<benchmark::BenchmarkReporter> CreateReporter(const std::string& format, bool display,
                                                             const ReportFlags& flags)
{
    if (format == "json")
        return std::make_unique<JsonRatioReporter>(display ? kTextOnStderr : kTextNowhere);
    if (format == "csv")
        return std::make_unique<RatioReporter<benchmark::CSVReporter>>(display ? kTextOnStderr : kTextNowhere);
    int options = benchmark::ConsoleReporter::OO_None;
    if (display && UseColor(flags.color))
        options |= benchmark::ConsoleReporter::OO_Color;
    if (flags.tabular)
        options |= benchmark::ConsoleReporter::OO_Tabular;
    return std::make_unique<RatioReporter<benchmark::ConsoleReporter>>(
        kTextInReport, static_cast<benchmark::ConsoleReporter::OutputOptions>(options));
}
#pragma GCC diagnostic pop
} // namespace

int main(int argc, char** argv)
{
    const ReportFlags flags = ParseReportFlags(argc, argv);
    // Defaults go first, so that a flag given on the command line still wins.
    std::vector<char*> arguments(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=3";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!flags.repetitionsGiven)
        arguments.insert(arguments.begin() + 1, repetitions);
    if (!flags.interleavingGiven)
        arguments.insert(arguments.begin() + 1, interleaving);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    std::unique_ptr<benchmark::BenchmarkReporter> display = CreateReporter(flags.format, true, flags);
    std::unique_ptr<benchmark::BenchmarkReporter> file;
    if (!flags.out.empty())
        file = CreateReporter(flags.outFormat, false, flags);
    benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
    benchmark::Shutdown();
    return 0;
}
