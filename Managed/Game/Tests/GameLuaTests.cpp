// The Lua manager and the game loop over the real Lua host: loose scripts of a temporary data folder,
// the main table's functions, the log callback, native events one per frame, and the network road
// against the loopback game server (network/gamenet/Tests/GameServer.py).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <tuple>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaGameServices.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Net/AoiProfilerClients.h"
#include "Managed/Game/Net/GameLoop.h"
#include "Managed/Game/Net/NativeEventQueue.h"
#include "Managed/Game/Net/NetClient.h"
#include "Managed/Game/Net/WebFetch.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Startup/GameLauncher.h"
#include "Managed/Game/Startup/AppHooks.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Managed/Game/Startup/GameState.h"
#include "Managed/Game/GameBuildSettings.gen.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Managed/Game/Tools/GameTools.h"
#include "Managed/Game/Tools/ZipArchiveHelpers.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Managed/Game/Tools/LocalSettings.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Tests/BridgeTestSupport.h"
#include "Modules/VelmoWebRequest/Tests/WebServerProcess.h"
#include "network/gamenet/Tests/GameServerProcess.h"

namespace
{
using namespace VelmoGame;
namespace LuaNames = Contract::Lua;

std::vector<std::string> gGameLogged;
void CaptureGameLog(const char* text, int, const char*, int, int, int, int, void*)
{
    gGameLogged.emplace_back(text);
}

float GameFrameDelta()
{
    return 0.02f;
}

// The main module every test starts from: counts its frames and records events, log lines and the
// network handlers' calls in globals the tests read.
constexpr char kGameMain[] = R"lua(
local GameMain = {}
frames, events, logs, connects, disconnects, messages = 0, {}, {}, {}, {}, {}
function GameMain.Update() frames = frames + 1 if onFrame then onFrame() end end
function GameMain.Start() started = (started or 0) + 1 if onStart then onStart() end end
function GameMain.Preload() end
function GameMain.PreloadTotal() return 0 end
function GameMain.PreloadLoaded() return 0 end
function GameMain.OnNativeEvent(name, fields)
  local keys = {}
  for k, v in pairs(fields) do keys[#keys + 1] = k .. '=' .. v end
  table.sort(keys)
  events[#events + 1] = name .. '(' .. table.concat(keys, ',') .. ')@' .. frames
end
function GameMain.Echo(a, b) return a, b end
function OnLuaLog(text) logs[#logs + 1] = text if failInLog then error('log handler fails') end end
GameInfo = { GetString = function() return 'from lua' end }
return GameMain
)lua";

class GameLuaTest : public ManagedGameObjectTest
{
  protected:
    void SetUp() override
    {
        ManagedGameObjectTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / ("game-lua-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder / "Scripts" / "deep" / "er");
        StoragePaths::SetDataPath(m_Folder.string());
        WriteScript("GameMain", kGameMain);
        GameConfig::Set(Contract::Config::kDebugScriptsKey, "true");
        GameConfig::Set(Contract::Config::kScriptFolderKey, "Scripts");
        SetLuaFrameDeltaSource(&GameFrameDelta);
        VelmoLua::LuaTimer::Reset();
        gGameLogged.clear();
        m_PreviousLog = GetLogCallback();
        SetLogCallback(&CaptureGameLog);
    }
    void TearDown() override
    {
        NetClient::ResetInstance();
        NativeEventQueue::ResetInstance();
        GameStateMachine::ResetInstance();
        LuaManager::ResetInstance();
        VelmoLua::LuaHost::DestroyMainState();
        SetLogCallback(m_PreviousLog);
        SetLuaFrameDeltaSource(nullptr);
        GameConfig::Clear();
        StoragePaths::SetDataPath("");
        std::filesystem::remove_all(m_Folder);
        ManagedGameObjectTest::TearDown();
    }
    void WriteScript(const std::string& module, const std::string& text)
    {
        std::string path = module;
        for (char& c : path)
            if (c == '.')
                c = '/';
        std::ofstream(m_Folder / "Scripts" / (path + ".lua"), std::ios::binary) << text;
    }
    // Init, frames until the host has registered every binding, then the main table.
    void StartLua()
    {
        LuaManager& lua = LuaManager::Instance();
        lua.Init();
        for (int frame = 0; frame < 1000 && !lua.HostReady(); ++frame)
            RunBehaviourUpdatePass();
        ASSERT_TRUE(lua.HostReady());
        lua.StartMain();
        ASSERT_TRUE(lua.MainLoaded());
        L = LuaManager::MainState();
    }
    // One game frame: the host's behaviour (its queue and timers), then the game loop's update.
    void Frame()
    {
        RunBehaviourUpdatePass();
        m_Loop.Update();
    }
    std::string Eval(const std::string& source)
    {
        std::string result;
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = luaL_tolstring(L, -1, nullptr), lua_pop(L, 1);
        lua_settop(L, top);
        return result;
    }
    // Frames until the Lua condition holds (bounded by the server's deadline); false when it never does.
    bool FramesUntil(const std::string& condition)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(GameServerProcess::kDeadlineMs);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Frame();
            if (Eval("return " + condition) == "true")
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : gGameLogged)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path m_Folder;
    lua_State* L = nullptr;
    GameLoop m_Loop;
    LogCallback m_PreviousLog = nullptr;
};

TEST_F(GameLuaTest, CallsBeforeTheMainTableDoNothingAndLogNothing)
{
    LuaManager& lua = LuaManager::Instance();
    EXPECT_FALSE(lua.CallFunction("Echo"));
    EXPECT_TRUE(gGameLogged.empty());
    lua.OnLogMessage("early line");
    StartLua();
    EXPECT_EQ(Eval("return #logs"), "0") << "a line before the main table is not forwarded";
}

TEST_F(GameLuaTest, MainTableFunctionsAndTheirResults)
{
    StartLua();
    LuaManager& lua = LuaManager::Instance();
    Korlex::Object* results = nullptr;
    EXPECT_TRUE(lua.CallFunctionWithResult("PreloadTotal", results));
    EXPECT_NE(results, nullptr);
    EXPECT_FALSE(lua.CallFunction("NoSuchFunction"));
    EXPECT_TRUE(Logged(std::string(Contract::Messages::kLuaMissingFunction) + "NoSuchFunction"));
    EXPECT_EQ(lua.GetLuaString(), std::optional<std::string>("from lua"));
    lua.StartMain(); // loaded already: nothing
    EXPECT_EQ(Eval("return package.loaded.GameMain ~= nil"), "true");
}

// The web request classes as scripts hold them, against Python's http.server: a body with its code, a
// 404 as "<code> <reason>", a POSTed form, and a disposed request that answers as not done.
TEST_F(GameLuaTest, WebRequestsForScripts)
{
    ::signal(SIGPIPE, SIG_IGN);
    WebServerProcess server;
    ASSERT_TRUE(server.Start());
    StartLua();
    EXPECT_EQ(Eval("r = VelmoWebRequest.Get('" + server.Url("/hello") +
                   "') r:SendWebRequest() "
                   "w = WwwRequest.Get('" +
                   server.Url("/missing") +
                   "') "
                   "local f = WwwForm() f:AddField('k', 'v w') "
                   "p = WwwRequest.Post('" +
                   server.Url("/echo") + "', f) return f.data"),
              "k=v%20w");
    ASSERT_TRUE(FramesUntil("r.isDone and w.isDone and p.isDone"));
    EXPECT_EQ(Eval("return r.downloadedText .. '|' .. r.responseCode .. '|' .. tostring(r.error)"),
              "hello body|200|nil");
    EXPECT_EQ(Eval("return w.error .. '|' .. w.text .. '|' .. tostring(w.texture)"), "404 Not Found||nil");
    EXPECT_EQ(Eval("return p.text .. '|' .. tostring(p.error)"), "k=v%20w|nil");
    EXPECT_EQ(Eval("p:Dispose() return tostring(p.isDone) .. '|' .. p.text"), "false|");
    Eval("r:Dispose() w:Dispose()");
    // The fetches scripts start: each calls exactly one of its two functions.
    Eval("fetched = {} "
         "local function on(tag) return function(text) fetched[#fetched + 1] = tag .. ':' .. text end end "
         "WebFetch.StartGetText('" +
         server.Url("/hello") +
         "', on('text'), on('error')) "
         "WebFetch.StartGetText('" +
         server.Url("/missing") +
         "', on('text'), on('error')) "
         "local f = WwwForm() f:AddField('a', 'b') "
         "WebFetch.StartPostText('" +
         server.Url("/echo") + "', f, on('text'), on('error'))");
    while (WebFetch::StartedCount() != 0)
        WebFetch::RunStarted();
    EXPECT_EQ(Eval("table.sort(fetched) return table.concat(fetched, ',')"),
              "error:404 Not Found,text:a=b,text:hello body");
}

// The application, screen and device values scripts read and set.
TEST_F(GameLuaTest, ApplicationValuesForScripts)
{
    StartLua();
    EXPECT_EQ(Eval("return VelmoEngine.Application.streamingAssetsPath"),
              m_Folder.string() + "/StreamingAssets");
    EXPECT_EQ(Eval("VelmoEngine.Application.backgroundLoadingPriority = 4 "
                   "VelmoEngine.Screen.sleepTimeout = -1 "
                   "return VelmoEngine.Application.backgroundLoadingPriority .. '|' .. "
                   "VelmoEngine.Screen.sleepTimeout "
                   ".. '|' .. tostring(VelmoEngine.Application.isEditor) .. '|' .. "
                   "#VelmoEngine.SystemInfo.deviceUniqueIdentifier"),
              "4|-1|false|32");
    EXPECT_EQ(Eval("local r = VelmoEngine.Application.internetReachability return r >= 0 and r <= 2"),
              "true");
    VelmoEngine::Application::set_backgroundLoadingPriority(1);
}

TEST_F(GameLuaTest, ModuleNamesWithDotsAreFolders)
{
    WriteScript("deep.er.mod", "return { value = 41 + 1 }");
    StartLua();
    EXPECT_EQ(Eval("return require('deep.er.mod').value"), "42");
    EXPECT_EQ(LuaManager::Instance().LoadScriptFile("no.such.module"), std::nullopt);
}

TEST_F(GameLuaTest, LogLinesReachTheScriptsOnceEvenWhenTheirHandlerFails)
{
    StartLua();
    LuaManager& lua = LuaManager::Instance();
    lua.OnLogMessage("first");
    EXPECT_EQ(Eval("return logs[1]"), "first");
    Eval("failInLog = true");
    lua.OnLogMessage("second");
    // The handler's own error comes back to the callback, which does not send it to Lua again.
    EXPECT_EQ(Eval("return #logs"), "2");
    EXPECT_EQ(Eval("return logs[2]"), "second");
}

TEST_F(GameLuaTest, MissingPerFrameFunctionIsLoggedOnce)
{
    WriteScript("GameMain", "return { Start = function() end }");
    StartLua();
    gGameLogged.clear();
    for (int frame = 0; frame < 3; ++frame)
        LuaManager::Instance().Tick();
    int count = 0;
    for (const std::string& line : gGameLogged)
        count += line.find(Contract::Messages::kLuaMissingTick) != std::string::npos ? 1 : 0;
    EXPECT_EQ(count, 1);
}

TEST_F(GameLuaTest, BootstrapWithoutATableLeavesTheMainTableUnloaded)
{
    WriteScript("GameMain", "return 5");
    LuaManager& lua = LuaManager::Instance();
    lua.Init();
    for (int frame = 0; frame < 1000 && !lua.HostReady(); ++frame)
        RunBehaviourUpdatePass();
    lua.StartMain();
    EXPECT_FALSE(lua.MainLoaded());
    EXPECT_TRUE(Logged(Contract::Messages::kLuaNoMain));
    EXPECT_FALSE(lua.CallFunction("Update"));
}

TEST_F(GameLuaTest, NativeEventsReachLuaOnePerFrameInOrder)
{
    StartLua();
    m_Loop.Enter();
    NativeEventQueue& queue = NativeEventQueue::Instance();
    for (int i = 0; i < 10; ++i)
        queue.Enqueue("e" + std::to_string(i), EventFields{{"i", std::to_string(i)}});
    queue.Enqueue("bare");
    for (int frame = 1; frame <= 11; ++frame)
    {
        Frame();
        EXPECT_EQ(Eval("return #events"), std::to_string(frame));
    }
    EXPECT_EQ(Eval("return events[1]"), "e0(i=0)@0");
    EXPECT_EQ(Eval("return events[10]"), "e9(i=9)@9");
    EXPECT_EQ(Eval("return events[11]"), "bare()@10") << "an event without fields gets an empty table";
    // Native messages of the shell become the same events.
    GameLauncher::OnNativeMessage(std::string(Contract::Native::kPrefixUrl) + Contract::Native::kSeparator +
                                  "http://x/y");
    Frame();
    EXPECT_EQ(Eval("return events[12]"), std::string(Contract::Native::kPrefixUrl) + "(" +
                                             Contract::Native::kPrefixUrlKey + "=http://x/y)@11");
    // Scripts post events through the binding; two keys with one text form are refused.
    EXPECT_EQ(Eval("local q = NativeMessageQueue.GetInstance() return q:PostMessage('posted', { a = 1, [2] = "
                   "true })"),
              "nil");
    EXPECT_NE(Eval("local q = NativeMessageQueue.GetInstance() return q:PostMessage('dup', { [1] = 'x', "
                   "['1'] = 'y' })")
                  .find("same key"),
              std::string::npos);
    Frame();
    EXPECT_EQ(Eval("return events[13]"), "posted(2=true,a=1)@12");
    EXPECT_EQ(NativeEventQueue::Instance().Size(), 0u);
}

// Python's struct packing of a format and its arguments, as hex.
std::string StructHex(const std::string& expression)
{
    const std::string command = "python3 -c \"import struct; print(" + expression + ".hex())\"";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::string();
    char line[512] = {};
    const bool read = std::fgets(line, sizeof(line), pipe) != nullptr;
    ::pclose(pipe);
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

constexpr char kNetScript[] = R"lua(
net = NetClient.GetInstance()
function connectAndRegister()
  net:SetHandlers(
    function(id, host, port) connects[#connects + 1] = id .. '@' .. host end,
    function(id) disconnects[#disconnects + 1] = id end,
    function(id, msg, t) messages[#messages + 1] = { id = id, msg = msg, t = t, frame = frames } end)
  assert(net:LuaRegisterMessage(1001, { 'a__C', 'b__h', 'c__s' }))
  assert(net:LuaRegisterMessage(2002, { 'x__I', 'name__s' }))
  return net:ConnectAsync('localhost', serverPort, 0)
end
)lua";

TEST_F(GameLuaTest, NetworkRoadThroughTheGameLoop)
{
    GameServerProcess server;
    ASSERT_TRUE(server.Start());
    StartLua();
    m_Loop.Enter(); // starts the shared client
    ASSERT_EQ(
        Eval(kNetScript + std::string("serverPort = ") + std::to_string(server.GetPort()) + " return true"),
        "true");
    ASSERT_EQ(Eval("netId = connectAndRegister() return netId"), "1");
    ASSERT_TRUE(FramesUntil("#connects == 1"));
    EXPECT_EQ(Eval("return connects[1]"), "1@localhost");
    ASSERT_FALSE(server.WaitForLine("CONNECTED 1").empty());

    // The login's bytes, checked against Python's struct.
    EXPECT_EQ(Eval("return net:LuaSendMessage(netId, 1001, { a = 300, b = -2, c = 'hi' })"), "true");
    const std::string login = server.WaitForLine("RECV 1 1001 ");
    EXPECT_EQ(login, "RECV 1 1001 " + StructHex("struct.pack('>Bhh2s', 300 & 0xFF, -2, 2, b'hi')"));
    EXPECT_EQ(Eval("return net:LuaSendMessage(netId, 4242, {})"), "false") << "no schema";

    // The reply reaches the handler only inside the game loop's update.
    const std::string reply = StructHex("struct.pack('>IH5s', 77, 5, b'hello')");
    ASSERT_TRUE(server.Command("frame 1 2002 0 " + reply));
    ASSERT_TRUE(server.Command("flush 1 whole"));
    EXPECT_EQ(Eval("return #messages"), "0");
    ASSERT_TRUE(FramesUntil("#messages == 1"));
    EXPECT_EQ(Eval("local m = messages[1] return m.id .. ' ' .. m.msg .. ' ' .. m.t.x .. ' ' .. m.t.name"),
              "1 2002 77 hello");

    // Heartbeats: four zero bytes under the target's message id, never closer than the interval.
    Eval("net:SetWorkerTarget(netId, 9) net:SetWorkerEnabled(true, 0, 40)");
    Eval("net:SetWorkerEnabled(true, 0, 5000)"); // switching on again changes nothing (the interval stays)
    for (int beat = 0; beat < 4; ++beat)
        ASSERT_EQ(server.WaitForLine("RECV 1 9 "), "RECV 1 9 00000000");
    Eval("net:SetWorkerEnabled(false, 0, 0)");
    // The worker's own send times: never closer than the interval (a timed wait, not a spin).
    const auto sent = NetClient::Instance().RecentHeartbeats();
    ASSERT_GE(sent.size(), 4u);
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(sent[i] - sent[i - 1]).count(), 40)
            << i;

    // A close by the server reaches the disconnect handler with the connection's id.
    ASSERT_TRUE(server.Command("close 1"));
    ASSERT_TRUE(FramesUntil("#disconnects == 1"));
    EXPECT_EQ(Eval("return disconnects[1]"), "1");

    // A refused connect ends the same way.
    ASSERT_EQ(Eval("refused = net:ConnectAsync('127.0.0.1', " + std::to_string(ClosedLoopbackPort()) +
                   ", 0) return refused"),
              "2");
    ASSERT_TRUE(FramesUntil("#disconnects == 2"));
    EXPECT_EQ(Eval("return disconnects[2] == refused"), "true");
    EXPECT_EQ(Eval("return #connects"), "1");

    // Stop, then Start: a new native client with the kept handlers.
    m_Loop.Exit();
    EXPECT_EQ(NetClient::Instance().Handle(), nullptr);
    NetClient::Instance().Start();
    ASSERT_TRUE(server.Reset());
    ASSERT_EQ(Eval("return net:LuaRegisterMessage(2002, { 'x__I', 'name__s' }) and "
                   "net:ConnectAsync('localhost', serverPort, 0)"),
              "1")
        << "the new native client numbers its connections from 1 again";
    ASSERT_TRUE(FramesUntil("#connects == 2"));
    ASSERT_FALSE(server.WaitForLine("CONNECTED 1").empty());
}

TEST_F(GameLuaTest, TheHostsTimersAdvanceEveryGameFrame)
{
    StartLua();
    m_Loop.Enter();
    Eval("ticks = 0 VelmoFramework.LuaTimer.Start(0, 20, function() ticks = ticks + 1 return true end)");
    for (int frame = 0; frame < 6; ++frame)
        Frame();
    EXPECT_EQ(Eval("return frames"), "6");
    // A 20 ms timer on 20 ms frames fires on the host's ticks 1, 3 and 5 (its delay / 20 + 1 rule).
    EXPECT_EQ(Eval("return ticks"), "3");
}

TEST_F(GameLuaTest, NetClientBindingEdgeCases)
{
    StartLua();
    EXPECT_EQ(Eval("return rawequal(NetClient.GetInstance(), NetClient.GetInstance())"), "true");
    EXPECT_EQ(Eval("return rawequal(NetClient(), NetClient())"), "false");
    EXPECT_EQ(Eval("return type(NetClient().handle)"), "userdata") << "the boxed pointer-sized handle";
    EXPECT_EQ(NetClient::Instance().Handle(), nullptr);
    // A client without a native client answers every call without touching one.
    EXPECT_EQ(Eval("local c = NetClient() return c:ConnectAsync('localhost', 1, 0) .. "
                   "tostring(c:LuaSendMessage(1, 2, {}))"),
              "-1false");
    EXPECT_NE(Eval("return NetClient.GetInstance():SetHandlers(function() end, nil, function() end)")
                  .find("three functions"),
              std::string::npos);
    // Ports outside 0..65535 are refused by the native client, not cut to 16 bits.
    NetClient::Instance().Start();
    EXPECT_EQ(Eval("return NetClient.GetInstance():ConnectAsync('localhost', 70000, 0)"), "-1");
    EXPECT_EQ(Eval("return NetClient.GetInstance():ConnectAsync('localhost', -1, 0)"), "-1");
}
} // namespace

namespace
{
// The area-of-interest client calls the scripts' enter and leave functions during Update and the query
// callback at once; the profiler saves its report under the persistent root.
TEST_F(GameLuaTest, AoiAndProfilerClientsForScripts)
{
    StartLua();
    const std::string setup = R"lua(
      aoi = AoiClient.GetInstance()
      seen = {}
      aoi:SetHandlers(function(w, m) seen[#seen + 1] = 'enter' end, function(w, m) seen[#seen + 1] = 'leave' end)
      aoi:SetGrid(1000, 1000, 10, 10)
      watcher = aoi:AddWatcher(100, 100, 20, 20, 1)
      marker = aoi:AddMarker(105, 105, 1, 7)
      aoi:Update()
      aoi:MoveMarker(marker, 900, 900)
      aoi:Update()
      local queried = 0
      aoi:QueryWatcher(watcher, function() queried = queried + 1 end)
      return table.concat(seen, ',') .. ' ' .. tostring(aoi:GetInfo())
    )lua";
    EXPECT_EQ(Eval(setup), "enter,leave nil");
    EXPECT_NE(Eval("return aoi:SetHandlers(function() end, nil)").find("two functions"), std::string::npos);
    EXPECT_NE(Eval("return aoi:QueryWatcher(watcher, nil)").find("needs a function"), std::string::npos);
    StoragePaths::SetPersistentPath((m_Folder / "Persistent").string());
    std::filesystem::create_directories(m_Folder / "Persistent");
    EXPECT_EQ(Eval("local p = ProfilerClient.GetInstance() p:Start() p:AddUserData('k', 'v') "
                   "local function work(n) return n * 2 end for i = 1, 50 do work(i) end p:Save() p:Stop() "
                   "return p:GetElapsedMs() >= 0"),
              "true");
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder / "Persistent"))
        reports.push_back(entry.path().filename().string());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        (m_Folder / "Persistent" / reports[0]).string().substr(0, ProfilerClient::SavePath(0).size() - 5),
        ProfilerClient::SavePath(0).substr(0, ProfilerClient::SavePath(0).size() - 5))
        << "the persistent root and the fixed name, then the frame count";
    StoragePaths::SetPersistentPath("");
    AoiClient::ResetInstance();
    ProfilerClient::ResetInstance();
}
} // namespace

namespace
{
// The tools, the preferences and the JSON decoder through their bindings.
TEST_F(GameLuaTest, ToolsPreferencesAndJsonForScripts)
{
    StartLua();
    StoragePaths::SetPersistentPath((m_Folder / "Persistent").string());
    EXPECT_EQ(Eval("return NativePlugin.Md5Utf8('abc') .. ' ' .. NativePlugin.GetPlatformCode() .. ' ' .. "
                   "NativePlugin.FormatInt(-7)"),
              "900150983cd24fb0d6963f7d28e17f72 3 -7");
    EXPECT_EQ(Eval("return NativePlugin.GetUnixTime() > 1700000000"), "true");
    EXPECT_EQ(
        Eval("return NativePlugin.LuaCallNumber('" + std::string(Contract::Tools::kBrightnessKey) + "')"),
        "1.0");
    EXPECT_EQ(Eval("return NativePlugin.LuaCallNumber('x', 'y', 'z')"), "0.0");
    EXPECT_EQ(Eval("local t = LuaJson.LuaDecode('[10, \"s\", null, true]') return #t .. tostring(t[3]) .. "
                   "tostring(t[4])"),
              "4niltrue");
    EXPECT_NE(Eval("return LuaJson.LuaDecode('[[')").find("error"), std::string::npos)
        << "malformed text fails";
    EXPECT_EQ(Eval("local p = GamePrefs.GetInstance() p:SetBool('b', true) return p:GetInt('b', 0) .. "
                   "tostring(p:GetBool('none', true))"),
              "1true");
    LocalSettings::ResetInstance();
    StoragePaths::SetPersistentPath("");
}
} // namespace
