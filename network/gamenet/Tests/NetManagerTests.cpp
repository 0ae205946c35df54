// The network manager through its C exports, with Lua handlers and the loopback Python server:
// messages both ways through the codec, compressed and damaged payloads, handler errors, the
// dispatch point, stopping and a new manager after a stop.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <thread>
#include "network/gamenet/GameTcpClient.h"
#include "network/gamenet/NetExports.h"
#include "network/gamenet/NetManager.h"
#include "network/gamenet/Tests/GameServerProcess.h"
#include "network/gamenet/Tests/CodecLuaState.h"
#include "network/gamenet/Tests/NetLuaBinding.h"
#include "network/gamenet/Tests/NetTestSupport.h"
#include "network/tools/GameTool.h"

namespace
{
const char kNetManagerTestScript[] = R"~(
events = {}
tracebacks = 0
function traceback(message)
    tracebacks = tracebacks + 1
    return debug.traceback(message)
end
function on_connect(...)
    events[#events + 1] = {kind = "connect", n = select("#", ...), ...}
end
function on_disconnect(...)
    events[#events + 1] = {kind = "disconnect", n = select("#", ...), ...}
end
function on_message(...)
    local id, msg, t = ...
    events[#events + 1] = {kind = "message", n = select("#", ...), id = id, msg = msg, t = t}
    if failing_id == msg then error("handler fails on purpose") end
end
function kinds()
    local out = {}
    for i, e in ipairs(events) do out[i] = e.kind .. ":" .. (e.msg or e[1]) end
    return table.concat(out, " ")
end
)~";
}

// One loopback server for the suite; each case gets a new Lua state and a new manager, and the
// server forgets the case's connections when it ends.
class NetManagerLoopTest : public NetTestSupport::LoopbackServerSuite<NetManagerLoopTest>
{
protected:
    void SetUp() override
    {
        StartCase();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", m_Lua.Run(kNetManagerTestScript));
        StartManager();
    }

    void TearDown() override
    {
        StopManager();
        EndCase();
    }

    int Ref(const char* global)
    {
        lua_getglobal(m_Lua.L, global);
        return luaL_ref(m_Lua.L, LUA_REGISTRYINDEX);
    }

    void StartManager()
    {
        m_Manager = qev_net_create();
        qev_net_set_lua_state(m_Manager, m_Lua.L, Ref("traceback"));
        ASSERT_EQ(0, qev_net_start(m_Manager));
        m_Loop = std::thread([manager = m_Manager] { qev_net_run_loop(manager); });
        qev_net_set_handlers(m_Manager, Ref("on_connect"), Ref("on_disconnect"), Ref("on_message"));
        NetLuaBinding::Open(m_Lua.L, m_Manager);
    }

    void StopManager()
    {
        if (m_Manager == nullptr)
            return;
        qev_net_stop_loop(m_Manager);
        qev_net_clear_queues(m_Manager);
        if (m_Loop.joinable())
            m_Loop.join();
        qev_net_destroy(m_Manager);
        m_Manager = nullptr;
    }

    lua_Integer EventCount()
    {
        lua_getglobal(m_Lua.L, "events");
        lua_Integer count = luaL_len(m_Lua.L, -1);
        lua_pop(m_Lua.L, 1);
        return count;
    }

    // Dispatches until the Lua handlers have seen count events, waking on each event of the client.
    bool PumpEvents(lua_Integer count)
    {
        return NetTestSupport::DispatchUntil(m_Manager->GetClient(), [this] { qev_net_dispatch(m_Manager); },
                                             [&] { return EventCount() >= count; });
    }

    // Waits, without dispatching, until count events are queued for the next dispatch.
    bool WaitForQueuedEvents(size_t count)
    {
        return m_Manager->GetClient().WaitForPendingEvents(count,
                                                           std::chrono::milliseconds(GameServerProcess::kDeadlineMs));
    }

    // Connects by the name "localhost" and waits for the connect handler and the server.
    int Connect(const std::string& serverNumber)
    {
        int netId = qev_net_connect_async(m_Manager, "localhost", m_Server.GetPort());
        EXPECT_TRUE(PumpEvents(EventCount() + 1));
        EXPECT_EQ("CONNECTED " + serverNumber, m_Server.WaitForLine("CONNECTED " + serverNumber));
        EXPECT_EQ("", m_Lua.Run("events = {}"));
        return netId;
    }

    CodecLuaState m_Lua;
    NetManager* m_Manager = nullptr;
    std::thread m_Loop;
};

TEST_F(NetManagerLoopTest, MessagesTravelBothWaysThroughTheCodec)
{
    ASSERT_EQ("", m_Lua.Run(R"~(
        proto = {Item = {"id__I", "count__H", "name__s"}}
        check(net:register(1001, {"id__I", "name__s", "pos__D(Pos)", "items__T__item@U(Item)##slot@c", "hp__f"}),
              false, "the sub-schema Pos is missing")
    )~"));
    ASSERT_EQ("", m_Lua.Run(R"~(
        proto.Pos = {"x__h", "y__h"}
        assert(net:register(1001, {"id__I", "name__s", "pos__D(Pos)", "items__T__item@U(Item)##slot@c", "hp__f"}))
        assert(net:register(2, {}))
    )~"));
    int netId = Connect("1");
    ASSERT_EQ(1, netId);
    ASSERT_TRUE(m_Server.Command("echo 1 on"));

    // Sent from a coroutine: the export must read the coroutine's stack.
    ASSERT_EQ("", m_Lua.Run(R"~(
        message = {id = 70000, name = "hero", pos = {x = -3, y = 4},
                   items = {{item = {id = 1, count = 2, name = "a"}, slot = -1}, {item = {id = 9, count = 0, name = ""}, slot = 5}},
                   hp = 0.5}
        local co = coroutine.create(function(id) return net:send(id, 1001, message) end)
        local ok, sent = coroutine.resume(co, 1)
        assert(ok and sent, tostring(sent))
        assert(net:send(1, 2, {}))
    )~"));
    // The bytes the server saw, built independently with string.pack.
    std::string expectedHex;
    {
        ASSERT_EQ("", m_Lua.Run(R"~(
            expected = hex(string.pack(">I4s2hhHI4Hs2bI4Hs2bf", 70000, "hero", -3, 4, 2, 1, 2, "a", -1, 9, 0, "", 5, 0.5)):lower()
        )~"));
        lua_getglobal(m_Lua.L, "expected");
        expectedHex = lua_tostring(m_Lua.L, -1);
        lua_pop(m_Lua.L, 1);
    }
    EXPECT_EQ("RECV 1 1001 " + expectedHex, m_Server.WaitForLine("RECV 1 1001"));
    EXPECT_EQ("RECV 1 2 -", m_Server.WaitForLine("RECV 1 2"));
    ASSERT_TRUE(PumpEvents(2));
    EXPECT_EQ("", m_Lua.Run(R"~(
        check(kinds(), "message:1001 message:2", "events")
        check(events[1].n, 3, "arguments")
        check(events[1].id, 1, "net id")
        check(events[1].t, message, "echoed message")
        check(events[2].t, {}, "empty message")
    )~"));
}

TEST_F(NetManagerLoopTest, DeliversPlainAndCompressedAndDropsDamagedPayloads)
{
    ASSERT_EQ("", m_Lua.Run(R"~(
        assert(net:register(7, {"a__I", "s__s"}))
        assert(net:register(8, {}))
        assert(net:register(9, {"n__I"}))
    )~"));
    Connect("1");
    const char* commands[] = {
        "frame 1 7 0 0000002a00026869",           // plain
        "frame 1 7 1 0000002b00026869 z",         // compressed
        "frame 1 8 0 -",                          // empty payload, schema without fields
        "frame 1 99 0 0102",                      // no schema for the id
        "frame 1 7 1 0102030405",                 // flag 1, not a zlib stream
        "zeros 1 9 1048577",                      // inflates one byte past 1 MB
        "zeros 1 9 1048576",                      // inflates to exactly 1 MB
        "frame 1 7 0 000000",                     // payload too short for the schema
        "frame 1 8 0 -",
    };
    for (const char* command : commands)
        ASSERT_TRUE(m_Server.Command(command)) << command;
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(PumpEvents(7));
    EXPECT_EQ("", m_Lua.Run(R"~(
        check(kinds(), "message:7 message:7 message:8 message:99 message:9 message:7 message:8", "events in order")
        check(events[1].t, {a = 42, s = "hi"}, "plain")
        check(events[2].t, {a = 43, s = "hi"}, "compressed")
        check(events[3].t, {}, "empty payload")
        check(events[4].n, 2, "unknown id gives no table")
        check(events[5].t, {n = 0}, "1 MB payload")
        check(events[6].n, 2, "short payload gives no table")
    )~"));
    EXPECT_EQ(2, NetTestSupport::CountLogLines("dropped")) << "the damaged and the over-large payloads are logged";
}

TEST_F(NetManagerLoopTest, SplitFramesReachLuaInOrder)
{
    ASSERT_EQ("", m_Lua.Run("assert(net:register(7, {'a__I', 's__s'}))"));
    Connect("1");
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 0000000100017a"));
    ASSERT_TRUE(m_Server.Command("frame 1 7 1 0000000200017a z"));
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 0000000300017a"));
    ASSERT_TRUE(m_Server.Command("flush 1 bytes"));
    ASSERT_TRUE(PumpEvents(3));
    EXPECT_EQ("", m_Lua.Run(R"~(
        for i = 1, 3 do check(events[i].t, {a = i, s = "z"}, "message " .. i) end
    )~"));
}

TEST_F(NetManagerLoopTest, HandlerErrorsGoToTheErrorHandlerAndDeliveryGoesOn)
{
    ASSERT_EQ("", m_Lua.Run("assert(net:register(7, {'a__C'})) failing_id = 7"));
    Connect("1");
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 01"));
    ASSERT_TRUE(m_Server.Command("frame 1 8 0 02"));
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 03"));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(m_Server.Command("close 1"));
    ASSERT_TRUE(PumpEvents(4));
    EXPECT_EQ("", m_Lua.Run(R"~(
        check(kinds(), "message:7 message:8 message:7 disconnect:1", "events")
        check(tracebacks, 2, "error handler calls")
        check(events[4].n, 1, "the disconnect handler gets the net id only")
    )~"));
    EXPECT_EQ(0, lua_gettop(m_Lua.L));
}

TEST_F(NetManagerLoopTest, NoErrorHandlerMeansNoHandlerCalls)
{
    lua_pushinteger(m_Lua.L, 5);
    qev_net_set_lua_state(m_Manager, m_Lua.L, luaL_ref(m_Lua.L, LUA_REGISTRYINDEX));
    qev_net_connect_async(m_Manager, "localhost", m_Server.GetPort());
    ASSERT_EQ("CONNECTED 1", m_Server.WaitForLine("CONNECTED 1"));
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 01"));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(m_Server.Command("close 1"));
    ASSERT_TRUE(WaitForQueuedEvents(3));
    ASSERT_EQ(3u, m_Manager->GetClient().GetPendingEventCount());
    qev_net_dispatch(m_Manager);
    EXPECT_EQ(0, EventCount());
    EXPECT_EQ(0u, m_Manager->GetClient().GetPendingEventCount());
    EXPECT_EQ(1, NetTestSupport::CountLogLines("not a function")) << "three events dropped, one log line";
}

TEST_F(NetManagerLoopTest, ConnectsRefuseAPortOutOfRange)
{
    // Narrowed to 16 bits, 65536 plus the server's port would name the server.
    const int32_t wrapped = 65536 + int32_t(m_Server.GetPort());
    EXPECT_EQ(-1, qev_net_connect_async(m_Manager, "localhost", wrapped));
    EXPECT_EQ(-1, qev_net_connect_async(m_Manager, "localhost", -1));
    EXPECT_EQ(-1, qev_net_connect(m_Manager, "127.0.0.1", wrapped));
    EXPECT_EQ(1, qev_net_connect_async(m_Manager, "localhost", m_Server.GetPort())) << "refusals take no net id";
    EXPECT_EQ("CONNECTED 1", m_Server.WaitForLine("CONNECTED 1"));
}

TEST_F(NetManagerLoopTest, ScriptsSeeEventsOnlyInsideTheDispatch)
{
    ASSERT_EQ("", m_Lua.Run("assert(net:register(7, {'a__C'}))"));
    qev_net_connect_async(m_Manager, "localhost", m_Server.GetPort());
    ASSERT_EQ("CONNECTED 1", m_Server.WaitForLine("CONNECTED 1"));
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 01"));
    ASSERT_TRUE(m_Server.Command("frame 1 7 0 02"));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(m_Server.Command("close 1"));
    ASSERT_TRUE(WaitForQueuedEvents(4));
    EXPECT_EQ(0, EventCount());
    qev_net_dispatch(m_Manager);
    EXPECT_EQ("", m_Lua.Run(R"~(
        check(kinds(), "connect:1 message:7 message:7 disconnect:1", "one dispatch, arrival order")
        check(events[1][2], "localhost", "connect host")
        check(events[1].n, 3, "connect arguments")
        check(events[2].t.a, 1, "first")
        check(events[3].t.a, 2, "second")
    )~"));
}

TEST_F(NetManagerLoopTest, SendsThatCannotBeFramedAreRefused)
{
    ASSERT_EQ("", m_Lua.Run(R"~(
        assert(net:register(3, {"s__s", "t__s"}))
        assert(net:register(4, {"a__C"}))
    )~"));
    Connect("1");
    EXPECT_EQ("", m_Lua.Run(R"~(
        check(net:send(1, 5, {a = 1}), false, "no schema")
        check(net:send(1, 3, {s = ("x"):rep(30710)}), true, "largest payload")
        check(net:send(1, 3, {s = ("x"):rep(30709), t = "ab"}), false, "one byte over the frame buffer")
        check(net:send(1, 3, {s = ("x"):rep(65535), t = ("y"):rep(65535)}), false, "over the codec buffer")
        check(net:send(1, 4, {a = 2}), true, "after the refusals")
    )~"));
    std::string first = m_Server.WaitForLine("RECV 1 ");
    EXPECT_EQ("RECV 1 3 77f6", first.substr(0, 13));
    EXPECT_EQ(9u + 2 * 30714, first.size());
    EXPECT_EQ("RECV 1 4 02", m_Server.WaitForLine("RECV 1 "));

    uint8_t heartbeat[4] = {0, 0, 0, 0};
    EXPECT_EQ(1, qev_net_send_raw(m_Manager, 1, 77, heartbeat, 4));
    EXPECT_EQ("RECV 1 77 00000000", m_Server.WaitForLine("RECV 1 "));
    EXPECT_EQ(0, qev_net_send_raw(m_Manager, 1, 77, heartbeat, -1));
    std::vector<uint8_t> big(30715);
    EXPECT_EQ(0, qev_net_send_raw(m_Manager, 1, 77, big.data(), int32_t(big.size())));

    NetManager* withoutLua = qev_net_create();
    EXPECT_EQ(0, qev_net_register_message(withoutLua, m_Lua.L));
    EXPECT_EQ(0, qev_net_send_message(withoutLua, m_Lua.L));
    qev_net_destroy(withoutLua);
}

TEST_F(NetManagerLoopTest, ANewManagerRunsAfterAStop)
{
    ASSERT_EQ("", m_Lua.Run("assert(net:register(6, {'v__H'}))"));
    Connect("1");
    StopManager();
    EXPECT_EQ("CLOSED 1", m_Server.WaitForLine("CLOSED 1")) << "the stopped loop closed its connection";

    ASSERT_EQ("", m_Lua.Run("events = {}"));
    StartManager();
    ASSERT_EQ("", m_Lua.Run("assert(net:register(6, {'v__H'}))"));
    int netId = Connect("2");
    EXPECT_EQ(1, netId) << "net ids start again with the new manager";
    ASSERT_TRUE(m_Server.Command("echo 2 on"));
    ASSERT_EQ("", m_Lua.Run("assert(net:send(1, 6, {v = 513}))"));
    ASSERT_TRUE(PumpEvents(1));
    EXPECT_EQ("", m_Lua.Run("check(events[1].t, {v = 513}, 'echo through the new manager')"));

    // Stopping twice and running a finished loop again return at once.
    qev_net_stop_loop(m_Manager);
    qev_net_clear_queues(m_Manager);
    m_Loop.join();
    qev_net_run_loop(m_Manager);
    qev_net_stop_loop(m_Manager);
}

TEST_F(NetManagerLoopTest, SendsWithoutAnOpenConnectionReturnZero)
{
    ASSERT_EQ("", m_Lua.Run("assert(net:register(4, {'a__C'}))"));
    uint8_t heartbeat[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, qev_net_send_raw(m_Manager, 1, 77, heartbeat, 4)) << "never opened";
    EXPECT_EQ(-1, qev_net_connect(m_Manager, "localhost", 0));
    EXPECT_EQ(0, qev_net_send_raw(m_Manager, uint32_t(-1), 77, heartbeat, 4)) << "the id of a failed connect";
    EXPECT_EQ("", m_Lua.Run("check(net:send(-1, 4, {a = 1}), false, 'failed connect')"));

    int netId = Connect("1");
    EXPECT_EQ(1, qev_net_send_raw(m_Manager, uint32_t(netId), 77, heartbeat, 4));
    EXPECT_EQ("RECV 1 77 00000000", m_Server.WaitForLine("RECV 1 "));
    qev_net_close(m_Manager, netId);
    EXPECT_EQ(0, qev_net_send_raw(m_Manager, uint32_t(netId), 77, heartbeat, 4)) << "closed";
    EXPECT_EQ("", m_Lua.Run("check(net:send(1, 4, {a = 1}), false, 'closed')"));
}

TEST_F(NetManagerLoopTest, EveryMessageGoesThroughTheLogger)
{
    // Messages of the main thread and of the loop thread: none reaches stdout or stderr directly.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, qev_net_connect(m_Manager, "127.0.0.1", 70000));
    EXPECT_EQ(-1, qev_net_connect_async(m_Manager, "localhost", -1));
    EXPECT_EQ(-1, qev_net_connect(m_Manager, "127.0.0.1", 0));
    int netId = Connect("1");
    std::vector<uint8_t> big(30715);
    EXPECT_EQ(0, qev_net_send_raw(m_Manager, uint32_t(netId), 77, big.data(), int32_t(big.size())));
    ASSERT_TRUE(m_Server.Command("raw 1 00030000000100"));
    ASSERT_TRUE(m_Server.Command("flush 1 whole"));
    ASSERT_TRUE(PumpEvents(1));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", out);
    EXPECT_EQ("", err);
    for (const char* line : {"port 70000 is out of range", "port -1 is out of range", "Cannot connect to '127.0.0.1' port 0",
                             "net id 1 connected!", "payload exceeds", "frame length 3 is below"})
        EXPECT_EQ(1, NetTestSupport::CountLogLines(line)) << line;

    // Without a logger the lines go to the standard error stream.
    qev_tool_set_logger(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, qev_net_connect(m_Manager, "127.0.0.1", 70000));
    EXPECT_EQ("Cannot connect to '127.0.0.1': port 70000 is out of range\n", testing::internal::GetCapturedStderr());
}
