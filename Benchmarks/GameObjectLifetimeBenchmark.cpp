// Life of game objects: create 10,000 and 100,000 active game objects with two components each (a
// Transform and a plain Component), then destroy them all through the immediate destruction road. The
// time per object should not grow with the count: the pair line compares the time per object at
// 100,000 with the time per object at 10,000.
#include <benchmark/benchmark.h>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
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
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            gameObjects[i] = CreateGameObjectWithTwoComponents();
        for (int i = 0; i < count; ++i)
            DestroyObjectImmediate(gameObjects[i]);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GameObjectLifetime)->Arg(10000)->Arg(100000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

// Ten times the objects may cost a quarter more per object (a larger id map and heap), not more.
const BenchmarkPairRegistration gGameObjectLifetimeScaling("GameObjectLifetime per object, 100,000 vs 10,000",
                                                           "GameObjectLifetime/100000/min_time:1.000", 100000,
                                                           "GameObjectLifetime/10000/min_time:1.000", 10000, 1.25);
} // namespace
