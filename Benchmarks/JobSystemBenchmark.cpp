// The job system against oneTBB on the same machine: 100,000 empty jobs against 100,000 empty tasks,
// as one group with one fence (one task group), and scheduled one by one with a fence each (one task
// group per task, each waited for, as each of our fences is); and a 1,000,000-element parallel-for cut
// by ComputeJobRanges against a parallel_for over a blocked range. Both sides use every processor: the
// job system has one worker fewer than the processors and the waiting thread helps, as TBB's caller
// does.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <cstddef>
#include <memory>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/JobSystem.h"

namespace
{
struct JobSystemBenchmarkStartup
{
    JobSystemBenchmarkStartup()
    {
        StartMainThreadForBenchmarks();
        InitializeJobSystem();
    }
};
JobSystemBenchmarkStartup gJobSystemBenchmarkStartup;

constexpr int kEmptyJobCount = 100000;
constexpr size_t kParallelForCount = 1000000;

void JobSystemBenchmarkEmptyJob(void*)
{
}

// A task group is a group of different jobs with one wait: one group of 100,000 jobs, one fence.
void EmptyJobs_Ours(benchmark::State& state)
{
    std::vector<JobInfo> jobs(kEmptyJobCount, JobInfo{JobSystemBenchmarkEmptyJob, nullptr});
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleMultipleJobs(fence, jobs.data(), kEmptyJobCount, JobFence(), kJobScheduleImmediate);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}
BENCHMARK(EmptyJobs_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same jobs scheduled one by one, each with its own fence, all waited for at the end.
void EmptyJobsOwnFences_Ours(benchmark::State& state)
{
    std::vector<JobFence> fences(kEmptyJobCount);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, JobSystemBenchmarkEmptyJob, nullptr, kJobScheduleImmediate);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}
BENCHMARK(EmptyJobsOwnFences_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void EmptyJobs_Ref(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kEmptyJobCount; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}
BENCHMARK(EmptyJobs_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();

// One task group per task is TBB's handle that can be waited for on its own; like our fences the groups
// exist before the timed loop and are used again in every round.
void EmptyJobsOwnFences_Ref(benchmark::State& state)
{
    std::unique_ptr<tbb::task_group[]> groups(new tbb::task_group[kEmptyJobCount]);
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobCount; ++i)
            groups[i].run([] {});
        for (int i = 0; i < kEmptyJobCount; ++i)
            groups[i].wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}
BENCHMARK(EmptyJobsOwnFences_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
VELMO_BENCHMARK_GOAL("EmptyJobs", 1.25);
VELMO_BENCHMARK_GOAL("EmptyJobsOwnFences", 1.25);

// A light update of every element, as transform and culling passes do.
inline void JobSystemBenchmarkUpdate(float* values, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        values[i] = values[i] * 0.999f + 1.0f;
}

struct JobSystemBenchmarkParallelFor
{
    float* values;
    JobRange ranges[kMaxJobRanges];
};

void JobSystemBenchmarkRange(void* userData, unsigned index)
{
    JobSystemBenchmarkParallelFor& data = *static_cast<JobSystemBenchmarkParallelFor*>(userData);
    const JobRange& range = data.ranges[index];
    JobSystemBenchmarkUpdate(data.values, range.start, range.start + range.count);
}

void ParallelFor_Ours(benchmark::State& state)
{
    std::vector<float> values(kParallelForCount, 1.0f);
    JobSystemBenchmarkParallelFor data;
    data.values = values.data();
    for (auto _ : state)
    {
        int count = ComputeJobRanges(data.ranges, kParallelForCount, 1);
        JobFence fence;
        ScheduleJobForEach(fence, JobSystemBenchmarkRange, &data, static_cast<unsigned>(count), nullptr,
                           kJobScheduleImmediate);
        SyncFence(fence);
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kParallelForCount);
}
BENCHMARK(ParallelFor_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ParallelFor_Ref(benchmark::State& state)
{
    std::vector<float> values(kParallelForCount, 1.0f);
    float* data = values.data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kParallelForCount),
                          [data](const tbb::blocked_range<size_t>& range) {
                              JobSystemBenchmarkUpdate(data, range.begin(), range.end());
                          });
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations() * kParallelForCount);
}
BENCHMARK(ParallelFor_Ref)->Unit(benchmark::kMicrosecond)->UseRealTime();
VELMO_BENCHMARK_GOAL("ParallelFor", 1.25);
} // namespace
