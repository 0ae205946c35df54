// One frame of the player loop with 1,000 and 10,000 behaviours: the core phases registered, rendering
// off (the batch road), a time manager that owes exactly one fixed step per frame (capture frame rate
// 50 at a fixed step of 0.02 s), an empty delayed-call manager. Each behaviour gets its FixedUpdate,
// Update and LateUpdate through the behaviour managers. The reference makes the same three virtual calls
// on the same behaviours in a plain loop over an array of pointers. Both report items = behaviours, so
// the ratio is the cost per behaviour of a whole frame against the bare calls.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/CorePlayerLoopPhases.h"
#include "Runtime/PlayerLoop/PlayerFrameTimings.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace
{
class CountingBehaviour final : public Behaviour
{
  public:
    CountingBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault) {}

    void FixedUpdate() override { ++m_Count; }
    void Update() override { ++m_Count; }
    void LateUpdate() override { ++m_Count; }
    void AddToManager() override
    {
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, kDefaultExecutionOrder);
        GetBehaviourManager().AddBehaviour(m_UpdateNode, kDefaultExecutionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, kDefaultExecutionOrder);
    }
    void RemoveFromManager() override {}

    uint64_t GetCount() const { return m_Count; }

  private:
    uint64_t m_Count = 0;
    BehaviourListNode m_FixedNode{this};
    BehaviourListNode m_UpdateNode{this};
    BehaviourListNode m_LateNode{this};
};

template <class T> T* NewManager()
{
    auto* manager = static_cast<T*>(
        Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    return manager;
}

struct PlayerLoopWorld
{
    PlayerLoopWorld()
    {
        StartObjectModelForBenchmarks();
        GameManagerTable::FindManagerTypes();
        TimeManager* time = NewManager<TimeManager>();
        time->SetCaptureFramerate(50);
        GameManagerTable::SetManager(kManagerSlotTimeManager, time);
        GameManagerTable::SetManager(kManagerSlotDelayedCallManager, NewManager<DelayedCallManager>());
        RegisterCorePlayerLoopPhases();
        SetRenderingEnabled(false);
        SetPlayerLoopEnabled(true);
        // The first frame runs the start-up work (the first fixed step, the preload manager's creation).
        PlayerLoop();
    }
};

void StartWorld()
{
    static PlayerLoopWorld world;
}

// The behaviours of one run, listed in the managers for the run's life.
std::vector<std::unique_ptr<CountingBehaviour>> MakeBehaviours(int count)
{
    std::vector<std::unique_ptr<CountingBehaviour>> behaviours;
    for (int i = 0; i < count; ++i)
    {
        behaviours.push_back(std::make_unique<CountingBehaviour>());
        behaviours.back()->AddToManager();
    }
    return behaviours;
}

void PlayerLoopFrame_Ours(benchmark::State& state)
{
    StartWorld();
    const auto behaviours = MakeBehaviours(static_cast<int>(state.range(0)));
    for (auto _ : state)
        PlayerLoop();
    if (GetPlayerFrameTimings().GetFixedUpdateCount() != 1 || behaviours.front()->GetCount() != 3 * static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a frame did not run exactly one fixed step and each phase once");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlayerLoopFrame_Ref(benchmark::State& state)
{
    StartWorld();
    const auto owned = MakeBehaviours(static_cast<int>(state.range(0)));
    std::vector<Behaviour*> behaviours;
    for (const auto& behaviour : owned)
        behaviours.push_back(behaviour.get());
    for (auto _ : state)
    {
        for (Behaviour* behaviour : behaviours)
            behaviour->FixedUpdate();
        for (Behaviour* behaviour : behaviours)
            behaviour->Update();
        for (Behaviour* behaviour : behaviours)
            behaviour->LateUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(PlayerLoopFrame_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerLoopFrame_Ref)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// A whole frame should cost at most half as much again as the bare calls it makes.
VELMO_BENCHMARK_GOAL("PlayerLoopFrame", 1.5);
} // namespace
