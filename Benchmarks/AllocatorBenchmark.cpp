// Allocation and free through the memory manager (labels Default and NewDelete) against glibc's
// malloc/free, sizes 16 to 4096, on one thread and on eight.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// The benchmark main belongs to every program: bring the memory manager up before it runs.
struct AllocatorBenchmarkStartup
{
    AllocatorBenchmarkStartup()
    {
        CurrentThread::RecordAsMainThread();
        GetMemoryManager().EnsureMainThreadAllocator();
    }
};
AllocatorBenchmarkStartup gAllocatorBenchmarkStartup;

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

void AllocFreeDefault_Ours(benchmark::State& state)
{
    AllocFreeWithLabel(state, kMemDefault);
}

void AllocFreeDefault_Ref(benchmark::State& state)
{
    AllocFreeSystem(state);
}

void AllocFreeNewDelete_Ours(benchmark::State& state)
{
    AllocFreeNewDelete(state);
}

void AllocFreeNewDelete_Ref(benchmark::State& state)
{
    AllocFreeSystem(state);
}

void AllocFreeDefaultThreads_Ours(benchmark::State& state)
{
    AllocFreeWithLabel(state, kMemDefault);
}

void AllocFreeDefaultThreads_Ref(benchmark::State& state)
{
    AllocFreeSystem(state);
}

void AllocFreeNewDeleteThreads_Ours(benchmark::State& state)
{
    AllocFreeNewDelete(state);
}

void AllocFreeNewDeleteThreads_Ref(benchmark::State& state)
{
    AllocFreeSystem(state);
}
}

BENCHMARK(AllocFreeDefault_Ours)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(AllocFreeDefault_Ref)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(AllocFreeNewDelete_Ours)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(AllocFreeNewDelete_Ref)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(AllocFreeDefaultThreads_Ours)->RangeMultiplier(4)->Range(16, 4096)->Threads(8)->UseRealTime();
BENCHMARK(AllocFreeDefaultThreads_Ref)->RangeMultiplier(4)->Range(16, 4096)->Threads(8)->UseRealTime();
BENCHMARK(AllocFreeNewDeleteThreads_Ours)->RangeMultiplier(4)->Range(16, 4096)->Threads(8)->UseRealTime();
BENCHMARK(AllocFreeNewDeleteThreads_Ref)->RangeMultiplier(4)->Range(16, 4096)->Threads(8)->UseRealTime();

// One thread: the labelled road within 1.5 times glibc. Eight threads: reported only.
VELMO_BENCHMARK_GOAL("AllocFreeDefault", 1.5);
VELMO_BENCHMARK_GOAL("AllocFreeNewDelete", 1.5);
