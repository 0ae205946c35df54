// Update on 10,000 script components through the bridge (the behaviour manager's pass: the component's
// Update, its start check and the managed call through the script's method slot) against a direct C++
// virtual call of the same Update on the same managed objects. The pair reports both times per pass and
// the ratio; the goal is at most 2x per call.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingBenchmark/BenchScripts.gen.h"

namespace
{
constexpr int kScriptCount = 10000;

VELMO_BENCHMARK_GOAL("ScriptUpdate", 2.0);

struct Scene
{
    std::vector<GameObject*> gameObjects;
    std::vector<ScriptingBenchmark::Ticker*> instances;

    Scene()
    {
        StartObjectModelForBenchmarks();
        if (!InitializeManagedRuntime("") || !RegisterManagedClasses_BenchScripts())
        {
            std::fprintf(stderr, "bench_scripting: the managed runtime did not start\n");
            return;
        }
        for (int i = 0; i < kScriptCount; ++i)
        {
            auto* gameObject = static_cast<GameObject*>(Object::CreateObjectOfType(
                TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->Reset();
            gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            auto* script = static_cast<MonoBehaviour*>(Object::CreateObjectOfType(
                TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
            script->SetScriptClass(ScriptingBenchmark::Ticker::StaticClass());
            gameObject->AddComponentInternal(script);
            gameObject->Activate();
            gameObjects.push_back(gameObject);
            instances.push_back(static_cast<ScriptingBenchmark::Ticker*>(script->GetInstance()));
        }
        // The first pass starts every script; the measured passes are steady-state updates.
        RunBehaviourUpdatePass();
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void ScriptUpdate_Ours(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        RunBehaviourUpdatePass();
    benchmark::DoNotOptimize(scene.instances.front()->ticks);
    state.SetItemsProcessed(state.iterations() * kScriptCount);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kScriptCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptUpdate_Ours)->Unit(benchmark::kMicrosecond);

void ScriptUpdate_Ref(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        for (ScriptingBenchmark::Ticker* instance : scene.instances)
        {
            benchmark::DoNotOptimize(instance);
            instance->Update();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScriptCount);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kScriptCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ScriptUpdate_Ref)->Unit(benchmark::kMicrosecond);
} // namespace
