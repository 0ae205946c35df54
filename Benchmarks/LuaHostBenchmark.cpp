// The Lua host against raw Lua C calls in the same run:
// - a bound method call from Lua (the wrapper, the guard, the receiver lookup through the object cache,
//   an integer read and push) against a plain lua_CFunction doing the same work through a raw user data
//   (goal: at most 2x);
// - pushing an object that Lua already holds (one map lookup and one cache-table read) against a raw
//   lua_newuserdata + lua_setmetatable (goal: at most 1x);
// - the first push of a new object (a new id and user data), reported beside the same reference.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Heap.h"

namespace
{
struct LuaHostBenchmarkStartup
{
    LuaHostBenchmarkStartup()
    {
        StartMainThreadForBenchmarks();
        Korlex::InitializeRuntime();
    }
} gLuaHostBenchmarkStartup;

class BenchCounter : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    int64_t value;
};
Korlex::Class gBenchCounterClass{.name = "BenchCounter", .nameSpace = "LuaHostBenchmark", .parent = &Korlex::gObjectClass,
                                 .instanceSize = sizeof(BenchCounter), .construct = &Korlex::ConstructAs<BenchCounter>};
Korlex::Class* BenchCounter::StaticClass()
{
    return &gBenchCounterClass;
}

using B = VelmoLua::LuaBindingBase;

// The shape every generated instance method takes.
int BoundAdd(lua_State* L)
{
    return B::Guard(L, [L] {
        BenchCounter* self = B::CheckSelfAs<BenchCounter>(L);
        self->value += B::CheckInteger<int32_t>(L, 2);
        B::PushSuccessFlag(L, true);
        B::PushInteger(L, self->value);
        return 2;
    });
}

struct RawCounter
{
    int64_t value;
};

int RawAdd(lua_State* L)
{
    auto* counter = *static_cast<RawCounter**>(luaL_checkudata(L, 1, "RawCounter"));
    counter->value += luaL_checkinteger(L, 2);
    lua_pushinteger(L, counter->value);
    return 1;
}

constexpr int kCallsPerIteration = 1000;
constexpr char kLoop[] = "local c = ... for i = 1, 1000 do c:Add(1) end";

struct Fixture
{
    std::unique_ptr<VelmoLua::LuaState> state;
    lua_State* L = nullptr;
    Korlex::StrongHandle counter;
    RawCounter raw{};
    int loopRef = LUA_NOREF;

    Fixture()
    {
        state = VelmoLua::LuaState::Create();
        L = state->L();
        Korlex::RegisterClass(Korlex::RegisterImage("LuaHostBenchmark.dll"), &gBenchCounterClass);
        B::OpenTypeTable(L, "Bench.Counter");
        B::AddMember(L, "Add", &BoundAdd, true);
        B::CreateTypeMetatable(L, nullptr, &gBenchCounterClass, nullptr);
        counter.Reset(Korlex::New<BenchCounter>());
        luaL_newmetatable(L, "RawCounter");
        lua_newtable(L);
        lua_pushcfunction(L, &RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        luaL_loadstring(L, kLoop);
        loopRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void RunLoop(Fixture& f)
{
    lua_rawgeti(f.L, LUA_REGISTRYINDEX, f.loopRef);
    lua_insert(f.L, -2);
    if (lua_pcall(f.L, 1, 0, 0) != LUA_OK)
        lua_pop(f.L, 1);
}

void BoundCall_Ours(benchmark::State& s)
{
    Fixture& f = GetFixture();
    for (auto _ : s)
    {
        B::PushObject(f.L, f.counter.Get());
        RunLoop(f);
    }
    s.SetItemsProcessed(s.iterations() * kCallsPerIteration);
}

void BoundCall_Ref(benchmark::State& s)
{
    Fixture& f = GetFixture();
    for (auto _ : s)
    {
        *static_cast<RawCounter**>(lua_newuserdata(f.L, sizeof(RawCounter*))) = &f.raw;
        luaL_setmetatable(f.L, "RawCounter");
        RunLoop(f);
    }
    s.SetItemsProcessed(s.iterations() * kCallsPerIteration);
}

void CachedPush_Ours(benchmark::State& s)
{
    Fixture& f = GetFixture();
    B::PushObject(f.L, f.counter.Get()); // held by Lua while the benchmark runs
    for (auto _ : s)
    {
        B::PushObject(f.L, f.counter.Get());
        lua_pop(f.L, 1);
    }
    lua_pop(f.L, 1);
}

void CachedPush_Ref(benchmark::State& s)
{
    Fixture& f = GetFixture();
    for (auto _ : s)
    {
        *static_cast<RawCounter**>(lua_newuserdata(f.L, sizeof(RawCounter*))) = &f.raw;
        luaL_setmetatable(f.L, "RawCounter");
        lua_pop(f.L, 1);
    }
}

void FirstPush_Ours(benchmark::State& s)
{
    Fixture& f = GetFixture();
    for (auto _ : s)
    {
        s.PauseTiming();
        BenchCounter* fresh = Korlex::New<BenchCounter>();
        s.ResumeTiming();
        B::PushObject(f.L, fresh);
        lua_pop(f.L, 1);
    }
    lua_gc(f.L, LUA_GCCOLLECT, 0);
}

void FirstPush_Ref(benchmark::State& s)
{
    CachedPush_Ref(s);
}
} // namespace

VELMO_BENCHMARK_GOAL("BoundCall", 2.0);
VELMO_BENCHMARK_GOAL("CachedPush", 1.0);

BENCHMARK(BoundCall_Ours);
BENCHMARK(BoundCall_Ref);
BENCHMARK(CachedPush_Ours);
BENCHMARK(CachedPush_Ref);
BENCHMARK(FirstPush_Ours)->Iterations(200000);
BENCHMARK(FirstPush_Ref)->Iterations(200000);
