// Temporary memory through the memory manager against glibc's malloc/free, in the way the engine uses
// it: a scope takes a few buffers of mixed sizes (a few hundred bytes to tens of KiB), works on them
// and frees them, newest first for TempAlloc (a thread's stack) and in allocation order for
// TempJobAlloc (memory handed to jobs). The argument is the largest buffer size of the mix.
//
// glibc returns the top of its heap to the system when more than the trim threshold (128 KiB by
// default) lies free there, and grows it again on the next request: a scope of the 64 KiB mix frees
// about 288 KiB, so with the defaults the reference would pay two system calls per iteration that no
// program reusing its memory pays. The process therefore sets one trim threshold and top pad for both
// arms (our allocators also fall back to glibc beyond their own blocks), and each arm runs one scope
// untimed before measuring.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
struct TempAllocatorBenchmarkStartup
{
    TempAllocatorBenchmarkStartup()
    {
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TOP_PAD, 1024 * 1024);
        StartMainThreadForBenchmarks();
    }
};
TempAllocatorBenchmarkStartup gTempAllocatorBenchmarkStartup;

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

// One scope: allocate and touch every buffer, then free them. allocate(size) and release(ptr) are the
// arm's heap.
template <bool kNewestFirst, class Allocate, class Release>
inline void RunScope(const size_t (&sizes)[kBuffersPerScope], Allocate allocate, Release release)
{
    void* buffers[kBuffersPerScope];
    for (int i = 0; i < kBuffersPerScope; ++i)
    {
        buffers[i] = allocate(sizes[i]);
        TouchBuffer(buffers[i], sizes[i]);
    }
    for (int i = 0; i < kBuffersPerScope; ++i)
        release(buffers[kNewestFirst ? kBuffersPerScope - 1 - i : i]);
}

template <bool kNewestFirst, class Allocate, class Release>
void TimeScopes(benchmark::State& state, Allocate allocate, Release release)
{
    size_t sizes[kBuffersPerScope];
    ScopeSizes(static_cast<size_t>(state.range(0)), sizes);
    RunScope<kNewestFirst>(sizes, allocate, release);
    for (auto _ : state)
        RunScope<kNewestFirst>(sizes, allocate, release);
}

template <bool kNewestFirst> void ScopeWithLabel(benchmark::State& state, MemLabelId label)
{
    TimeScopes<kNewestFirst>(
        state, [label](size_t size) { return MallocWithLabel(size, 16, label); },
        [label](void* ptr) { FreeWithLabel(ptr, label); });
}

template <bool kNewestFirst> void ScopeWithSystemHeap(benchmark::State& state)
{
    TimeScopes<kNewestFirst>(
        state, [](size_t size) { return malloc(size); }, [](void* ptr) { free(ptr); });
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
VELMO_BENCHMARK_GOAL("TempJobAlloc", 0.3);
