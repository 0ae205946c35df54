// The game server client: the schema codec against string.pack/string.unpack in the same Lua state,
// and messages per second through loopback (encode, frame, send, echo, read, decode, Lua handler)
// against an in-process echo peer on plain sockets.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "network/gamenet/GameFrame.h"
#include "network/gamenet/GameTcpClient.h"
#include "network/gamenet/NetExports.h"
#include "network/gamenet/NetManager.h"
#include "network/gamenet/Tests/CodecLuaBinding.h"
#include "network/gamenet/Tests/NetLuaBinding.h"

namespace
{
// A player record with a nested record, strings and two lists, as the codec and as string.pack sees it.
const char kGameNetBenchScript[] = R"~(
proto = {Item = {"id__I", "count__H", "name__s"}, Pos = {"x__f", "y__f"}}
codec = gamenet_codec()
assert(codec:register(1001, {"id__I", "name__s", "level__H", "hp__I", "pos__D[Pos]", "items__T__item@U(Item)##slot@c",
                             "buffs__T__id@H##time@I"}) == 1)
msg = {id = 123456, name = "Adventurer", level = 42, hp = 98765, pos = {x = 12.5, y = -3.25}, items = {}, buffs = {}}
for i = 1, 10 do msg.items[i] = {item = {id = 1000 + i, count = i * 3, name = "item" .. i}, slot = i - 5} end
for i = 1, 5 do msg.buffs[i] = {id = i, time = i * 1000} end

local pack, unpack, concat = string.pack, string.unpack, table.concat
function encode_ours() return codec:encode(1, 1001, msg) end
function encode_ref()
    local m = msg
    local parts = {pack(">I4s2HI4ff", m.id, m.name, m.level, m.hp, m.pos.x, m.pos.y)}
    local items = m.items
    parts[2] = pack(">H", #items)
    for i = 1, #items do
        local e = items[i]
        local it = e.item
        parts[#parts + 1] = pack(">I4Hs2b", it.id, it.count, it.name, e.slot)
    end
    local buffs = m.buffs
    parts[#parts + 1] = pack(">H", #buffs)
    for i = 1, #buffs do
        local b = buffs[i]
        parts[#parts + 1] = pack(">HI4", b.id, b.time)
    end
    return concat(parts)
end
bytes = encode_ours()
assert(bytes == encode_ref(), "the reference encoding differs")

function decode_ours() return codec:decode(1001, bytes) end
function decode_ref()
    local s = bytes
    local id, name, level, hp, x, y, at = unpack(">I4s2HI4ff", s)
    local m = {id = id, name = name, level = level, hp = hp, pos = {x = x, y = y}}
    local n
    n, at = unpack(">H", s, at)
    local items = {}
    for i = 1, n do
        local iid, count, iname, slot
        iid, count, iname, slot, at = unpack(">I4Hs2b", s, at)
        items[i] = {item = {id = iid, count = count, name = iname}, slot = slot}
    end
    m.items = items
    n, at = unpack(">H", s, at)
    local buffs = {}
    for i = 1, n do
        local bid, time
        bid, time, at = unpack(">HI4", s, at)
        buffs[i] = {id = bid, time = time}
    end
    m.buffs = buffs
    return m
end
-- Only the tables a decoding must create, from constants: the part of any decoder's time that
-- the codec cannot save.
function build_tables()
    local items = {}
    for i = 1, 10 do items[i] = {item = {id = i, count = i, name = "item1"}, slot = i} end
    local buffs = {}
    for i = 1, 5 do buffs[i] = {id = i, time = i} end
    return {id = 1, name = "Adventurer", level = 2, hp = 3, pos = {x = 1.5, y = 2.5}, items = items, buffs = buffs}
end
local function same(a, b)
    if type(a) ~= "table" then return a == b end
    for k, v in pairs(a) do if not same(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end
assert(same(decode_ours(), decode_ref()), "the reference decoding differs")
assert(same(decode_ours(), msg), "the decoding differs from the message")
)~";

class GameNetBenchLua
{
public:
    GameNetBenchLua()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        CodecLuaBinding::Open(L);
        if (luaL_dostring(L, kGameNetBenchScript) != LUA_OK)
        {
            fprintf(stderr, "bench_gamenet: %s\n", lua_tostring(L, -1));
            abort();
        }
    }
    ~GameNetBenchLua() { lua_close(L); }

    void Call(int function)
    {
        lua_pushvalue(L, function);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }
    int Function(const char* name)
    {
        lua_getglobal(L, name);
        return lua_gettop(L);
    }

    lua_State* L;
};

void RunLuaFunction(benchmark::State& state, const char* name)
{
    GameNetBenchLua lua;
    int function = lua.Function(name);
    for (auto _ : state)
        lua.Call(function);
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
}

void GameNetEncode_Ours(benchmark::State& state)
{
    RunLuaFunction(state, "encode_ours");
}
void GameNetEncode_Ref(benchmark::State& state)
{
    RunLuaFunction(state, "encode_ref");
}
void GameNetDecode_Ours(benchmark::State& state)
{
    RunLuaFunction(state, "decode_ours");
}
void GameNetDecode_Ref(benchmark::State& state)
{
    RunLuaFunction(state, "decode_ref");
}

// Not a pair: the cost of building the decoded tables alone, for reading the decode ratio.
void GameNetDecodedTablesOnly(benchmark::State& state)
{
    RunLuaFunction(state, "build_tables");
}

BENCHMARK(GameNetEncode_Ours);
BENCHMARK(GameNetEncode_Ref);
BENCHMARK(GameNetDecode_Ours);
BENCHMARK(GameNetDecode_Ref);
BENCHMARK(GameNetDecodedTablesOnly);
VELMO_BENCHMARK_GOAL("GameNetEncode", 0.33);
VELMO_BENCHMARK_GOAL("GameNetDecode", 0.33);

// Echo peer on plain blocking sockets: every upstream frame goes back as a plain downstream frame.
class GameNetEchoPeer
{
public:
    GameNetEchoPeer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listener, 1);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~GameNetEchoPeer()
    {
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        m_Thread.join();
    }
    uint16_t GetPort() const { return m_Port; }

private:
    void Serve()
    {
        int peer = accept(m_Listener, nullptr, nullptr);
        if (peer < 0)
            return;
        int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        uint8_t chunk[65536];
        for (;;)
        {
            ssize_t got = read(peer, chunk, sizeof(chunk));
            if (got <= 0)
                break;
            in.insert(in.end(), chunk, chunk + got);
            size_t at = 0;
            out.clear();
            while (in.size() - at >= GameNet::kSendHeaderSize)
            {
                uint32_t total = GameNet::LoadBigEndian16(&in[at]);
                if (total < GameNet::kSendHeaderSize || in.size() - at < total)
                    break;
                uint32_t payload = total - GameNet::kSendHeaderSize;
                uint8_t header[GameNet::kRecvHeaderSize];
                GameNet::StoreBigEndian16(header, uint16_t(payload + GameNet::kRecvHeaderSize));
                memcpy(header + 2, &in[at + 2], 4);
                header[6] = 0;
                out.insert(out.end(), header, header + sizeof(header));
                out.insert(out.end(), &in[at + GameNet::kSendHeaderSize], &in[at + total]);
                at += total;
            }
            in.erase(in.begin(), in.begin() + at);
            if (!out.empty() && write(peer, out.data(), out.size()) != ssize_t(out.size()))
                break;
        }
        close(peer);
    }

    int m_Listener;
    uint16_t m_Port;
    std::thread m_Thread;
};

// Each iteration sends a batch of messages from Lua and dispatches until the handler saw them all.
void GameNetLoopbackRoundTrip_Ours(benchmark::State& state)
{
    const int batch = int(state.range(0));
    GameNetEchoPeer peer;
    GameNetBenchLua lua;
    NetManager* manager = qev_net_create();
    luaL_dostring(lua.L, "received = 0 function on_message(id, msg, t) received = received + 1 end");
    lua_getglobal(lua.L, "debug");
    lua_getfield(lua.L, -1, "traceback");
    qev_net_set_lua_state(manager, lua.L, luaL_ref(lua.L, LUA_REGISTRYINDEX));
    lua_pop(lua.L, 1);
    qev_net_start(manager);
    std::thread loop([manager] { qev_net_run_loop(manager); });
    lua_getglobal(lua.L, "on_message");
    qev_net_set_handlers(manager, 0, 0, luaL_ref(lua.L, LUA_REGISTRYINDEX));
    NetLuaBinding::Open(lua.L, manager);
    luaL_dostring(lua.L, R"~(
        assert(net:register(1001, {"id__I", "name__s", "level__H", "hp__I", "pos__D[Pos]",
                                   "items__T__item@U(Item)##slot@c", "buffs__T__id@H##time@I"}))
        function send_batch(net_id, n) for i = 1, n do assert(net:send(net_id, 1001, msg)) end end
    )~");
    int netId = qev_net_connect(manager, "127.0.0.1", peer.GetPort());
    if (netId < 0)
    {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    int sendBatch = lua.Function("send_batch");
    lua_Integer expected = 0;
    for (auto _ : state)
    {
        lua_pushvalue(lua.L, sendBatch);
        lua_pushinteger(lua.L, netId);
        lua_pushinteger(lua.L, batch);
        lua_call(lua.L, 2, 0);
        expected += batch;
        for (;;)
        {
            qev_net_dispatch(manager);
            lua_getglobal(lua.L, "received");
            lua_Integer received = lua_tointeger(lua.L, -1);
            lua_pop(lua.L, 1);
            if (received >= expected)
                break;
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    qev_net_stop_loop(manager);
    qev_net_clear_queues(manager);
    loop.join();
    qev_net_destroy(manager);
}

BENCHMARK(GameNetLoopbackRoundTrip_Ours)->Arg(1)->Arg(100)->UseRealTime();
}
