// Life of game objects: create 10,000 and 100,000 active game objects with two components each (a
// Transform and a plain Component), then destroy them all through the immediate destruction road. The
// time per object should not grow with the count; the program prints the time per object of both sizes
// and their ratio (100,000 / 10,000) after the report.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Nanoseconds per object of the last run of each size, printed when the program ends.
struct PerObjectTimes
{
    std::map<int, double> nanoseconds;

    ~PerObjectTimes()
    {
        auto small = nanoseconds.find(10000);
        auto large = nanoseconds.find(100000);
        if (small == nanoseconds.end() || large == nanoseconds.end())
            return;
        printf("\ncreate + destroy per game object: %.1f ns at 10,000, %.1f ns at 100,000, ratio %.3f\n",
               small->second, large->second, small->second > 0 ? large->second / small->second : 0.0);
    }
};
PerObjectTimes gPerObjectTimes;

template <class T> T* Create()
{
    return static_cast<T*>(Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A game object as the engine makes one from code: Reset, name, awake, a transform, then the component,
// then activation.
GameObject* CreateGameObjectWithTwoComponents()
{
    GameObject* gameObject = Create<GameObject>();
    gameObject->Reset();
    gameObject->SetName("Lifetime");
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Transform* transform = Create<Transform>();
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    gameObject->AddComponentInternal(Create<Component>());
    gameObject->Activate();
    return gameObject;
}

void GameObjectLifetime(benchmark::State& state)
{
    StartObjectModelForBenchmarks();
    const int count = static_cast<int>(state.range(0));
    std::vector<GameObject*> gameObjects(count);
    // One untimed round first: the id map, the allocators' tables and the heap reach the size this
    // count needs, so that the timed rounds of both sizes measure steady work rather than first growth.
    for (int i = 0; i < count; ++i)
        gameObjects[i] = CreateGameObjectWithTwoComponents();
    for (int i = 0; i < count; ++i)
        DestroyObjectImmediate(gameObjects[i]);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            gameObjects[i] = CreateGameObjectWithTwoComponents();
        for (int i = 0; i < count; ++i)
            DestroyObjectImmediate(gameObjects[i]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * count);
    gPerObjectTimes.nanoseconds[count] = seconds * 1e9 / (static_cast<double>(state.iterations()) * count);
}
BENCHMARK(GameObjectLifetime)->Arg(10000)->Arg(100000)->MinTime(1.0)->Unit(benchmark::kMillisecond);
} // namespace
