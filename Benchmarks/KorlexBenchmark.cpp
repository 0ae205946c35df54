// The managed runtime against plain C++ in the same run:
// - 10 million small managed objects allocated and a full collection at the end, against glibc
//   malloc/free of the same sizes (goal: at most 2x);
// - an internal call through its wrapper's resolved slot, against a direct call of the same body
//   (goal: within 2 ns, about 2x of a direct call that itself costs a nanosecond or two);
// - a full collection with 1 million live managed objects, against GC_gcollect over a plain C++ graph of
//   the same shape in the same collector (goal: at most 1.2x).
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Platform/Korlex/CollectorApi.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/ICall.h"

namespace
{
// The collector's main thread must be the process's main thread: bring both up before main runs.
struct KorlexBenchmarkStartup
{
    KorlexBenchmarkStartup()
    {
        StartMainThreadForBenchmarks();
        Korlex::InitializeRuntime();
    }
} gKorlexBenchmarkStartup;

// A managed node: header, one reference, one number (32 bytes).
class BenchNode : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    BenchNode* left;
    BenchNode* right;
};

Korlex::Class gBenchNodeClass{.name = "BenchNode",
                              .nameSpace = "Benchmarks",
                              .parent = &Korlex::gObjectClass,
                              .instanceSize = sizeof(BenchNode),
                              .construct = &Korlex::ConstructAs<BenchNode>};

Korlex::Class* BenchNode::StaticClass()
{
    return &gBenchNodeClass;
}

// The plain node of the same size and shape: two words where the header is, then the two references.
struct PlainNode
{
    void* header[2];
    PlainNode* left;
    PlainNode* right;
};
static_assert(sizeof(PlainNode) == sizeof(BenchNode), "the two graphs have nodes of one size");

constexpr int64_t kAllocations = 10'000'000;

void AllocateAndCollect_Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kAllocations; ++i)
            benchmark::DoNotOptimize(Korlex::New<BenchNode>());
        Korlex::Collect();
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}

void AllocateAndCollect_Ref(benchmark::State& state)
{
    std::vector<void*> blocks(kAllocations);
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kAllocations; ++i)
        {
            blocks[i] = std::malloc(sizeof(BenchNode));
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int64_t i = 0; i < kAllocations; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kAllocations);
}

using BodyFn = int32_t (*)(int32_t);
__attribute__((noinline)) int32_t Body(int32_t value)
{
    benchmark::DoNotOptimize(value);
    return value + 1;
}

// The wrapper as the generated code writes it: a function-local slot resolved on the first call.
__attribute__((noinline)) int32_t Wrapper(int32_t value)
{
    static Korlex::ICallSlot<BodyFn> slot{"Benchmarks.Calls::Body(System.Int32)"};
    return slot.Resolve()(value);
}

void InternalCall_Ours(benchmark::State& state)
{
    Korlex::AddInternalCall("Benchmarks.Calls::Body", &Body);
    int32_t value = 0;
    for (auto _ : state)
    {
        value = Wrapper(value);
        benchmark::DoNotOptimize(value);
    }
}

__attribute__((noinline)) int32_t DirectWrapper(int32_t value)
{
    return Body(value);
}

void InternalCall_Ref(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state)
    {
        value = DirectWrapper(value);
        benchmark::DoNotOptimize(value);
    }
}

constexpr int64_t kLiveObjects = 1'000'000;
// Roots of the graphs under collection, in static data (volatile: the stores must happen although
// nothing here reads them).
BenchNode* volatile gManagedRoot = nullptr;
PlainNode* volatile gPlainRoot = nullptr;

// A complete binary tree in breadth-first order: node i has children 2i+1 and 2i+2.
// The index of nodes under construction lives in collector memory: a std::vector is not scanned, and
// the nodes would be reclaimed by a collection that runs while the tree is being built.
template <class Node, class Make> Node* BuildTree(Make make)
{
    Node** nodes = static_cast<Node**>(GC_MALLOC(kLiveObjects * sizeof(Node*)));
    for (int64_t i = 0; i < kLiveObjects; ++i)
        nodes[i] = make();
    for (int64_t i = 0; i < kLiveObjects; ++i)
    {
        if (2 * i + 1 < kLiveObjects)
            nodes[i]->left = nodes[2 * i + 1];
        if (2 * i + 2 < kLiveObjects)
            nodes[i]->right = nodes[2 * i + 2];
    }
    return nodes[0];
}

void FullCollection_Ours(benchmark::State& state)
{
    gManagedRoot = BuildTree<BenchNode>([] { return Korlex::New<BenchNode>(); });
    for (auto _ : state)
        Korlex::Collect();
    gManagedRoot = nullptr;
    Korlex::Collect();
}

void FullCollection_Ref(benchmark::State& state)
{
    gPlainRoot = BuildTree<PlainNode>([] { return static_cast<PlainNode*>(GC_MALLOC(sizeof(PlainNode))); });
    for (auto _ : state)
        GC_gcollect();
    gPlainRoot = nullptr;
    GC_gcollect();
}

// Wall time: the collector marks with helper threads, whose work the main thread's CPU time misses.
BENCHMARK(AllocateAndCollect_Ours)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(AllocateAndCollect_Ref)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(InternalCall_Ours);
BENCHMARK(InternalCall_Ref);
BENCHMARK(FullCollection_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FullCollection_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();

VELMO_BENCHMARK_GOAL("AllocateAndCollect", 2.0);
VELMO_BENCHMARK_GOAL("InternalCall", 2.0);
VELMO_BENCHMARK_GOAL("FullCollection", 1.2);
} // namespace
