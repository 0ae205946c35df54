// Temporary memory through the memory manager against glibc's malloc/free, in the way the engine uses
// it: a scope takes a few buffers of mixed sizes (a few hundred bytes to tens of KiB), works on them
// and frees them, newest first for TempAlloc (a thread's stack) and in allocation order for
// TempJobAlloc (memory handed to jobs). The argument is the largest buffer size of the mix.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
MainThreadBenchmarkStartup gTempAllocatorBenchmarkStartup;

constexpr int kBuffersPerScope = 8;

// Buffer sizes of one scope: from an eighth of the largest size up to the largest.
void ScopeSizes(size_t largest, size_t (&sizes)[kBuffersPerScope])
{
    for (int i = 0; i < kBuffersPerScope; ++i)
        sizes[i] = largest / 8 * (1 + (i * 5) % kBuffersPerScope);
}

// Each buffer is touched once (first and last byte), as a user would start filling it.
inline void TouchBuffer(void* ptr, size_t size)
{
    static_cast<char*>(ptr)[0] = 1;
    static_cast<char*>(ptr)[size - 1] = 1;
    benchmark::DoNotOptimize(ptr);
}

template <bool kNewestFirst> void ScopeWithLabel(benchmark::State& state, MemLabelId label)
{
    size_t sizes[kBuffersPerScope];
    ScopeSizes(static_cast<size_t>(state.range(0)), sizes);
    void* buffers[kBuffersPerScope];
    for (auto _ : state)
    {
        for (int i = 0; i < kBuffersPerScope; ++i)
        {
            buffers[i] = MallocWithLabel(sizes[i], 16, label);
            TouchBuffer(buffers[i], sizes[i]);
        }
        for (int i = 0; i < kBuffersPerScope; ++i)
            FreeWithLabel(buffers[kNewestFirst ? kBuffersPerScope - 1 - i : i], label);
    }
}

template <bool kNewestFirst> void ScopeWithSystemHeap(benchmark::State& state)
{
    size_t sizes[kBuffersPerScope];
    ScopeSizes(static_cast<size_t>(state.range(0)), sizes);
    void* buffers[kBuffersPerScope];
    for (auto _ : state)
    {
        for (int i = 0; i < kBuffersPerScope; ++i)
        {
            buffers[i] = malloc(sizes[i]);
            TouchBuffer(buffers[i], sizes[i]);
        }
        for (int i = 0; i < kBuffersPerScope; ++i)
            free(buffers[kNewestFirst ? kBuffersPerScope - 1 - i : i]);
    }
}

void TempAllocOurs(benchmark::State& state)
{
    ScopeWithLabel<true>(state, kMemTempAlloc);
}

void TempJobAllocOurs(benchmark::State& state)
{
    ScopeWithLabel<false>(state, kMemTempJobAlloc);
}

BENCHMARK(TempAllocOurs)->Name("TempAlloc_Ours")->RangeMultiplier(4)->Range(1024, 64 * 1024);
BENCHMARK(ScopeWithSystemHeap<true>)->Name("TempAlloc_Ref")->RangeMultiplier(4)->Range(1024, 64 * 1024);
BENCHMARK(TempJobAllocOurs)->Name("TempJobAlloc_Ours")->RangeMultiplier(4)->Range(1024, 64 * 1024);
BENCHMARK(ScopeWithSystemHeap<false>)->Name("TempJobAlloc_Ref")->RangeMultiplier(4)->Range(1024, 64 * 1024);
} // namespace

VELMO_BENCHMARK_GOAL("TempAlloc", 0.2);
VELMO_BENCHMARK_GOAL("TempJobAlloc", 0.2);
