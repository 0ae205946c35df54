// Collecting the changed transforms among 100,000 (1,000 trees of 100) with the job system up, when 1%
// and when all of them changed since the last collection: one change system interested in every
// transform asks for its changed transforms (GetChangedTransforms). The reference keeps one dirty flag
// per transform in a std::vector<uint8_t> and scans it linearly, gathering and clearing the set flags.
// Only the collection is timed; the changes are made with the timer paused.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
const int kTransformCount = 100000;
const int kTreeSize = 100;

struct ChangeBenchmarkWorld
{
    std::vector<Transform*> transforms;
    // Transforms without children, in random order: changing one changes exactly one transform.
    std::vector<int> leaves;
    uint64_t system = 0;

    ChangeBenchmarkWorld()
    {
        StartObjectModelForBenchmarks();
        InitializeJobSystem();

        const int32_t handle = GetTransformChangeDispatch().RegisterSystemForTypes(
            "TransformChangeBenchmark", TypeOf<Transform>(), kTransformChangePosition);
        system = uint64_t(1) << handle;

        std::mt19937 random(4321);
        const RuntimeTypeRecord* type = TypeOf<Transform>();
        for (int i = 0; i < kTransformCount; ++i)
        {
            Transform* transform =
                static_cast<Transform*>(Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault));
            transform->Reset();
            transform->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            const int inTree = i % kTreeSize;
            if (inTree != 0)
                transform->SetParent(transforms[i - inTree + static_cast<int>(random() % inTree)], 0);
            transforms.push_back(transform);
        }
        for (int i = 0; i < kTransformCount; ++i)
            if (transforms[i]->GetChildCount() == 0)
                leaves.push_back(i);
        std::shuffle(leaves.begin(), leaves.end(), random);
        GetTransformChangeDispatch().ConsumeAnyChanged(system);
    }

    // The indices of the transforms a round changes: the first leaves for a share, or every transform.
    std::vector<int> Changed(int percent) const
    {
        std::vector<int> changed;
        if (percent >= 100)
        {
            for (int i = 0; i < kTransformCount; ++i)
                changed.push_back(i);
            return changed;
        }
        changed.assign(leaves.begin(), leaves.begin() + kTransformCount * percent / 100);
        return changed;
    }
};

ChangeBenchmarkWorld& GetWorld()
{
    static ChangeBenchmarkWorld world;
    return world;
}

void TransformChangeCollection_Ours(benchmark::State& state)
{
    ChangeBenchmarkWorld& world = GetWorld();
    const std::vector<int> changed = world.Changed(static_cast<int>(state.range(0)));
    dynamic_array<TransformAccess> collected(kMemDefault);
    float value = 0.0f;
    size_t count = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        value += 1.0f;
        for (int index : changed)
            world.transforms[index]->SetLocalPosition(Vector3f(value, 0.0f, 0.0f));
        state.ResumeTiming();
        count = GetTransformChangeDispatch().GetChangedTransforms(world.system, collected);
        benchmark::DoNotOptimize(collected.data());
    }
    if (count != static_cast<size_t>(kTransformCount * state.range(0) / 100))
        state.SkipWithError("the collection did not find every changed transform");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(changed.size()));
}

void TransformChangeCollection_Ref(benchmark::State& state)
{
    const std::vector<int> changed = GetWorld().Changed(static_cast<int>(state.range(0)));
    std::vector<uint8_t> dirty(kTransformCount, 0);
    std::vector<int> collected;
    collected.reserve(kTransformCount);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int index : changed)
            dirty[index] = 1;
        state.ResumeTiming();
        collected.clear();
        for (int i = 0; i < kTransformCount; ++i)
            if (dirty[i] != 0)
            {
                dirty[i] = 0;
                collected.push_back(i);
            }
        benchmark::DoNotOptimize(collected.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(changed.size()));
}

BENCHMARK(TransformChangeCollection_Ours)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformChangeCollection_Ref)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
// The dispatch's per-block masks should be no slower than the plain flag scan they replace.
VELMO_BENCHMARK_GOAL("TransformChangeCollection", 1.25);
} // namespace
