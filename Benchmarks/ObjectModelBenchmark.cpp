// Id-to-object lookup: 1,000,000 random live run-time ids looked up in ObjectIDMap's hash map and in
// std::unordered_map<int, Object*> holding the same entries.
//
// Our table (32 MB of buckets) is far larger than the last-level cache; the reference keeps 8 MB of
// bucket pointers and its nodes. On 4 KiB pages nearly every one of our probes also missed the
// translation cache; the bucket array now lies on huge pages (about a fifth faster). The reference is
// the bimodal side: on a machine shared with seven builds its median moved between about 26 and 61 ms
// from one run to the next while ours stayed between about 33 and 46 ms (its 8 MB bucket array fits
// the shared last-level cache when the other programs leave it room, our 32 MB never does), so the
// ratio follows the reference's mode. The pair runs 5 interleaved repetitions and compares medians. Each arm reports
// the page faults it took in the timed loop (none: both tables are built and written before the timer
// starts, and a lookup never grows a table).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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

// Minor and major page faults of the calling thread so far.
long ThreadPageFaults()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void ReportPageFaults(benchmark::State& state, long faultsBefore)
{
    state.counters["page_faults"] = static_cast<double>(ThreadPageFaults() - faultsBefore);
}

void ObjectIDLookup_Ours(benchmark::State& state)
{
    const IdLookupData& data = LookupData();
    ObjectIDMap map(kMemBaseObject);
    map.Reserve(kObjectIDMapInitialBucketCount);
    for (int id : data.liveIDs)
        map.Insert(id, IdLookupData::FakeObject(id));
    const long faultsBefore = ThreadPageFaults();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int id : data.lookups)
            sum += reinterpret_cast<uintptr_t>(*map.Find(id));
        benchmark::DoNotOptimize(sum);
    }
    ReportPageFaults(state, faultsBefore);
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}

void ObjectIDLookup_Ref(benchmark::State& state)
{
    const IdLookupData& data = LookupData();
    std::unordered_map<int, Object*> map;
    for (int id : data.liveIDs)
        map.emplace(id, IdLookupData::FakeObject(id));
    const long faultsBefore = ThreadPageFaults();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int id : data.lookups)
            sum += reinterpret_cast<uintptr_t>(map.find(id)->second);
        benchmark::DoNotOptimize(sum);
    }
    ReportPageFaults(state, faultsBefore);
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}
} // namespace

BENCHMARK(ObjectIDLookup_Ours)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectIDLookup_Ref)->Repetitions(5)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("ObjectIDLookup", 1.0);
