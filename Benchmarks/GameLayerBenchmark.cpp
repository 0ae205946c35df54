// The game layer's network road against the native library alone, in the same run, 64 messages in
// flight, both through loopback to the same in-process echo peer with the same Lua script and handler:
// - ours: the whole game in the batch player: a player booted from writer-made data whose first scene
//   holds the game's root object; the game launches into its loop (state 8) with the script as its loose
//   main module; the script sends through the NetClient binding (the shared client object, the generated
//   binding's hand-written send) and the replies reach the handler in player frames on the virtual clock
//   (each a whole player loop: the Lua host's behaviour, the root's update, the game loop state's native
//   event, native dispatch and per-frame function), back to back (no frame cap);
// - reference: the same script over a bare binding of qev_net_send_message, and qev_net_dispatch in a
//   bare loop.
// Goal: ours at most 1.25x the reference's time per message.
// And the scripts' JSON decoder (JsonLua::LuaDecode) against lua-cjson's decode on the same 1 MB text
// (objects with numbers, strings, booleans, nulls and nested arrays); goal: at most 1.5x.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <string>
#include <thread>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/GameNetEchoPeer.h"
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaGameServices.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Startup/GameState.h"
#include "Managed/Game/Net/GameLoop.h"
#include "Managed/Game/Tools/JsonLua.h"
#include "Managed/Game/Net/NetClient.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Heap.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "network/gamenet/NetExports.h"
#include "network/gamenet/Tests/NetLuaBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedRuntime.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/PlayerBootTest.h"
#include "Runtime/Utilities/Clock.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VirtualFileSystem/AsyncReadManager.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/Game/GameDataWriter.h"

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

// The game's main module for the batch player: connects to the echo peer at its start (the port comes
// is written into the module) and keeps the network objects in globals the benchmark drives.
constexpr char kGameMain[] = R"~(
local GameMain = {}
function GameMain.Preload() end
function GameMain.PreloadTotal() return 0 end
function GameMain.PreloadLoaded() return 0 end
function GameMain.Start()
  client = NetClient.GetInstance()
  client:SetHandlers(function() end, function() end, on_message)
  assert(client:LuaRegisterMessage(1001, specs))
  function send(id, m, t) return client:LuaSendMessage(id, m, t) end
  net_id = client:Connect('127.0.0.1', bench_port)
end
function GameMain.Update() end
return GameMain
)~";

const bool gGameClassesAdded = AddGameClassSet(
    &RegisterManagedClasses_LuaGame, &RegisterInternalCalls_LuaGame, &GetManagedWrapperSignatures_LuaGame);

void QuietLog(const char*, int, const char*, int, int, int, int, void*)
{
}

// The batch player with the game running in state 8, on a virtual clock.
class BatchGame
{
  public:
    explicit BatchGame(int port)
    {
        (void)gGameClassesAdded;
        char folder[] = "/tmp/velmo-bench-game-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_Folder = folder;
        GetAsyncReadManager().CloseAllCachedFiles();
        SetBatchmode(true);
        PlayerDataOptions options;
        AddGameAppRoot(options);
        InitializeDataWriterEngine();
        const bool written = WritePlayerData(folder, options);
        ShutdownDataWriterEngine();
        if (!written)
            return;
        namespace Config = VelmoGame::Contract::Config;
        std::filesystem::create_directories(m_Folder + "/Lua");
        std::filesystem::create_directories(m_Folder + "/StreamingAssets");
        std::ofstream(m_Folder + "/Lua/GameMain.lua") << "bench_port = " << port << "\n"
                                                      << kScript << kGameMain;
        std::ofstream(m_Folder + "/StreamingAssets/" + Config::kFileName)
            << "{\"" << Config::kDebugScriptsKey << "\": true, \"" << Config::kScriptFolderKey
            << "\": \"Lua\"}";
        m_PreviousLog = GetLogCallback();
        SetLogCallback(&QuietLog);
        m_Scoped = std::make_unique<ScopedClock>(m_Clock);
        InitRuntimeSupport();
        if (!InitializeManagedRuntime("") || !BootPlayerForTest(folder))
            return;
        m_Booted = true;
        if (!LoadFirstSceneForTest())
            return;
        SetRenderingEnabled(false);
        for (int frame = 0; frame < 1000 && !InLoop(); ++frame)
            Frame();
        L = VelmoGame::LuaManager::MainState();
    }
    ~BatchGame()
    {
        if (m_Booted)
            ShutdownPlayerForTest();
        if (m_Scoped != nullptr)
            SetLogCallback(m_PreviousLog);
        m_Scoped.reset();
        SetBatchmode(false);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }
    bool InLoop() const
    {
        return VelmoGame::GameStateMachine::Exists() &&
               VelmoGame::GameStateMachine::Instance().CurrentIndex() == 8 &&
               VelmoGame::LuaManager::MainState() != nullptr;
    }
    // One player frame, 1 ms of virtual time later.
    void Frame()
    {
        m_Clock.Advance(1000000u);
        PlayerLoop();
    }
    int NetId()
    {
        if (L == nullptr)
            return -1;
        lua_getglobal(L, "net_id");
        const int id = lua_isinteger(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : -1;
        lua_pop(L, 1);
        return id;
    }
    lua_State* L = nullptr;

  private:
    std::string m_Folder;
    VirtualClock m_Clock;
    std::unique_ptr<ScopedClock> m_Scoped;
    LogCallback m_PreviousLog = nullptr;
    bool m_Booted = false;
};

void GameLayerLoopback_Ours(benchmark::State& state)
{
    StartMainThreadForBenchmarks();
    GameNetEchoPeer peer;
    BatchGame game(peer.GetPort());
    const int netId = game.NetId();
    if (!game.InLoop() || netId < 0)
    {
        state.SkipWithError("the game did not reach its loop connected to the echo peer");
        return;
    }
    lua_State* L = game.L;
    lua_Integer expected = Received(L);
    int64_t frames = 0;
    for (auto _ : state)
    {
        SendBatch(L, netId);
        expected += kInFlight;
        while (Received(L) < expected)
        {
            game.Frame();
            ++frames;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInFlight);
    state.counters["frames_per_batch"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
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
