// Id-to-object lookup: 1,000,000 random live run-time ids looked up in ObjectIDMap's hash map and in
// std::unordered_map<int, Object*> holding the same entries.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"

namespace
{
MainThreadBenchmarkStartup gObjectModelBenchmarkStartup;

const int kLiveObjectCount = 1000000;
const int kLookupCount = 1000000;

// Run-time ids as the counter hands them out (-12, -14, ...), a fake object address per id, and the
// ids to look up in random order.
struct IdLookupData
{
    std::vector<int> liveIDs;
    std::vector<int> lookups;

    IdLookupData()
    {
        liveIDs.reserve(kLiveObjectCount);
        for (int i = 0; i < kLiveObjectCount; ++i)
            liveIDs.push_back(-12 - 2 * i);
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> pick(0, kLiveObjectCount - 1);
        lookups.reserve(kLookupCount);
        for (int i = 0; i < kLookupCount; ++i)
            lookups.push_back(liveIDs[pick(random)]);
    }

    static Object* FakeObject(int id) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(-id) * 16); }
};

const IdLookupData& LookupData()
{
    static IdLookupData data;
    return data;
}

void ObjectIDLookup_Ours(benchmark::State& state)
{
    const IdLookupData& data = LookupData();
    ObjectIDMap map(kMemBaseObject);
    map.Reserve(kObjectIDMapInitialBucketCount);
    for (int id : data.liveIDs)
        map.Insert(id, IdLookupData::FakeObject(id));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int id : data.lookups)
            sum += reinterpret_cast<uintptr_t>(*map.Find(id));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}

void ObjectIDLookup_Ref(benchmark::State& state)
{
    const IdLookupData& data = LookupData();
    std::unordered_map<int, Object*> map;
    for (int id : data.liveIDs)
        map.emplace(id, IdLookupData::FakeObject(id));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int id : data.lookups)
            sum += reinterpret_cast<uintptr_t>(map.find(id)->second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}
} // namespace

BENCHMARK(ObjectIDLookup_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectIDLookup_Ref)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("ObjectIDLookup", 1.0);
