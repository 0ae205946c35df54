// The game layer's network road against the native library alone, in the same run, 64 messages in
// flight, both through loopback to the same in-process echo peer with the same Lua script and handler:
// - ours: the script sends through the NetClient binding (the shared client object, the generated
//   binding's hand-written send) and the replies reach the handler in game frames (the Lua host's frame:
//   its posted callbacks and timers; then GameLoop::Update: one native event, the native dispatch, the
//   per-frame function), frames run back to back (no frame cap);
// - reference: the same script over a bare binding of qev_net_send_message, and qev_net_dispatch in a
//   bare loop.
// Goal: ours at most 1.25x the reference's time per message.
// And the scripts' JSON decoder (JsonLua::LuaDecode) against lua-cjson's decode on the same 1 MB text
// (objects with numbers, strings, booleans, nulls and nested arrays); goal: at most 1.5x.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <string>
#include <thread>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/GameNetEchoPeer.h"
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Game/Lua/LuaGameServices.h"
#include "Managed/Game/Net/GameLoop.h"
#include "Managed/Game/Tools/JsonLua.h"
#include "Managed/Game/Net/NetClient.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Heap.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "network/gamenet/NetExports.h"
#include "network/gamenet/Tests/NetLuaBinding.h"

namespace
{
constexpr int kInFlight = 64;

// What both sides run: the schema, the message, the handler and the batch sender over `send`.
constexpr char kScript[] = R"~(
received = 0
specs = {"id__I", "name__s", "level__H", "hp__I", "pos__T__x@f##y@f"}
msg = {id = 123456, name = "Adventurer", level = 42, hp = 98765, pos = {{x = 1.5, y = 2.5}, {x = -3, y = 4}}}
function on_message(id, msg_id, t) received = received + 1 end
function send_batch(net_id, n) for i = 1, n do assert(send(net_id, 1001, msg)) end end
)~";

// The managed object runtime with the engine's and the game's classes and bindings, once (not at static
// initialisation: the runtime's tables are static objects of their own).
void StartGameLayer()
{
    static const bool started = []
    {
        StartMainThreadForBenchmarks();
        Korlex::InitializeRuntime();
        RegisterManagedClasses_VelmoEngineCore();
        VelmoGame::InstallLuaEngineServices();
        VelmoLua::LuaHost::SetBinderImage(Korlex::FindImage("VelmoGame.LuaBindings.dll"));
        return true;
    }();
    (void)started;
}

lua_Integer Received(lua_State* L)
{
    lua_getglobal(L, "received");
    const lua_Integer received = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return received;
}

void SendBatch(lua_State* L, int netId)
{
    lua_getglobal(L, "send_batch");
    lua_pushinteger(L, netId);
    lua_pushinteger(L, kInFlight);
    lua_call(L, 2, 0);
}

void GameLayerLoopback_Ours(benchmark::State& state)
{
    StartGameLayer();
    GameNetEchoPeer peer;
    VelmoLua::LuaHostState* host = VelmoLua::LuaHost::CreateMainState();
    lua_State* L = host->L();
    VelmoLua::LuaHost::RunAllBinders(L);
    VelmoGame::GameLoop loop;
    VelmoGame::NetClient::Instance().Start();
    luaL_dostring(L, kScript);
    const std::string setup = "client = NetClient.GetInstance() "
                              "client:SetHandlers(function() end, function() end, on_message) "
                              "assert(client:LuaRegisterMessage(1001, specs)) "
                              "function send(id, m, t) return client:LuaSendMessage(id, m, t) end "
                              "return client:Connect('127.0.0.1', " +
                              std::to_string(peer.GetPort()) + ")";
    if (luaL_dostring(L, setup.c_str()) != LUA_OK || lua_tointeger(L, -1) < 0)
    {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const int netId = static_cast<int>(lua_tointeger(L, -1));
    lua_settop(L, 0);
    lua_Integer expected = 0;
    for (auto _ : state)
    {
        SendBatch(L, netId);
        expected += kInFlight;
        while (Received(L) < expected)
        {
            VelmoLua::LuaHost::Frame(0.0f);
            loop.Update();
        }
    }
    state.SetItemsProcessed(state.iterations() * kInFlight);
    VelmoGame::NetClient::Instance().Stop();
    VelmoLua::LuaHost::DestroyMainState();
}

void GameLayerLoopback_Ref(benchmark::State& state)
{
    StartGameLayer();
    GameNetEchoPeer peer;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    NetManager* manager = qev_net_create();
    luaL_dostring(L, kScript);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    qev_net_set_lua_state(manager, L, luaL_ref(L, LUA_REGISTRYINDEX));
    lua_pop(L, 1);
    qev_net_start(manager);
    std::thread loop([manager] { qev_net_run_loop(manager); });
    lua_getglobal(L, "on_message");
    qev_net_set_handlers(manager, 0, 0, luaL_ref(L, LUA_REGISTRYINDEX));
    NetLuaBinding::Open(L, manager);
    luaL_dostring(L,
                  "assert(net:register(1001, specs)) function send(id, m, t) return net:send(id, m, t) end");
    const int netId = qev_net_connect(manager, "127.0.0.1", peer.GetPort());
    lua_Integer expected = 0;
    if (netId < 0)
        state.SkipWithError("no connection to the echo peer");
    else
        for (auto _ : state)
        {
            SendBatch(L, netId);
            expected += kInFlight;
            while (Received(L) < expected)
                qev_net_dispatch(manager);
        }
    state.SetItemsProcessed(state.iterations() * kInFlight);
    qev_net_stop_loop(manager);
    qev_net_clear_queues(manager);
    loop.join();
    qev_net_destroy(manager);
    lua_close(L);
}

extern "C" int GameLayerCjsonOpen(void);
extern "C" int GameLayerCjsonDecode(const char* text, size_t length);

// About 1 MB of records as a game server answers them.
const std::string& JsonMegabyte()
{
    static const std::string text = []
    {
        std::string out = "[";
        for (int i = 0; out.size() < (1u << 20); ++i)
        {
            if (i > 0)
                out += ",";
            out += "{\"id\":" + std::to_string(100000 + i) + ",\"name\":\"player " + std::to_string(i) +
                   "\",\"level\":" + std::to_string(i % 90) + ",\"score\":" + std::to_string(i * 1.25) +
                   ",\"online\":" + (i % 2 ? "true" : "false") + ",\"guild\":null,\"pos\":[" +
                   std::to_string(i % 1000) + "," + std::to_string(i % 777) +
                   "],\"tags\":[\"a\",\"bb\",\"ccc\"]}";
        }
        return out + "]";
    }();
    return text;
}

void GameLayerJsonDecode_Ours(benchmark::State& state)
{
    const std::string& text = JsonMegabyte();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state)
    {
        lua_pushcfunction(L, &VelmoGame::JsonLua::LuaDecode);
        lua_pushlstring(L, text.data(), text.size());
        lua_call(L, 1, 2);
        if (!lua_toboolean(L, -2))
            state.SkipWithError("the text did not decode");
        lua_settop(L, 0);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    lua_close(L);
}

void GameLayerJsonDecode_Ref(benchmark::State& state)
{
    const std::string& text = JsonMegabyte();
    if (!GameLayerCjsonOpen())
    {
        state.SkipWithError("lua-cjson did not open");
        return;
    }
    for (auto _ : state)
        if (!GameLayerCjsonDecode(text.data(), text.size()))
            state.SkipWithError("the text did not decode");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(GameLayerJsonDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(GameLayerJsonDecode_Ref)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("GameLayerJsonDecode", 1.5);

BENCHMARK(GameLayerLoopback_Ours)->UseRealTime();
BENCHMARK(GameLayerLoopback_Ref)->UseRealTime();
VELMO_BENCHMARK_GOAL("GameLayerLoopback", 1.25);
} // namespace
