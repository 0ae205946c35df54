// Allocation and free through the memory manager (labels Default and NewDelete) against glibc's
// malloc/free, sizes 16 to 4096, on one thread and on eight.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <string>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
MainThreadBenchmarkStartup gAllocatorBenchmarkStartup;

void AllocFreeWithLabel(benchmark::State& state, MemLabelId label)
{
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* ptr = MallocWithLabel(size, 16, label);
        benchmark::DoNotOptimize(ptr);
        FreeWithLabel(ptr, label);
    }
}

void AllocFreeSystem(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* ptr = malloc(size);
        benchmark::DoNotOptimize(ptr);
        free(ptr);
    }
}

void AllocFreeNewDelete(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        void* ptr = ::operator new(size);
        benchmark::DoNotOptimize(ptr);
        ::operator delete(ptr);
    }
}

// Each family is registered once per thread count (the eight-thread families end in "Threads").
struct AllocatorBenchmarkRegistration
{
    AllocatorBenchmarkRegistration()
    {
        for (int threads : {1, 8})
        {
            std::string suffix = threads == 1 ? "" : "Threads";
            benchmark::internal::Benchmark* runs[] = {
                benchmark::RegisterBenchmark(("AllocFreeDefault" + suffix + "_Ours").c_str(), AllocFreeWithLabel, kMemDefault),
                benchmark::RegisterBenchmark(("AllocFreeDefault" + suffix + "_Ref").c_str(), AllocFreeSystem),
                benchmark::RegisterBenchmark(("AllocFreeNewDelete" + suffix + "_Ours").c_str(), AllocFreeNewDelete),
                benchmark::RegisterBenchmark(("AllocFreeNewDelete" + suffix + "_Ref").c_str(), AllocFreeSystem),
            };
            for (benchmark::internal::Benchmark* run : runs)
            {
                run->RangeMultiplier(4)->Range(16, 4096);
                if (threads != 1)
                    run->Threads(threads)->UseRealTime();
            }
        }
    }
};
AllocatorBenchmarkRegistration gAllocatorBenchmarkRegistration;
}

// One thread: the Default label within 1.5 times glibc, operator new within 1.2 times. Eight threads:
// within 3 times glibc, whose per-thread arenas and caches never contend.
VELMO_BENCHMARK_GOAL("AllocFreeDefault", 1.5);
VELMO_BENCHMARK_GOAL("AllocFreeNewDelete", 1.2);
VELMO_BENCHMARK_GOAL("AllocFreeDefaultThreads", 3.0);
VELMO_BENCHMARK_GOAL("AllocFreeNewDeleteThreads", 3.0);
