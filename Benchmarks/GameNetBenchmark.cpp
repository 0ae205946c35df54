// The game server client: the schema codec against string.pack and against building the decoded
// tables alone, in the same Lua state, and messages per second through loopback (encode, frame, send,
// echo, read, decode, Lua handler) with an in-process echo peer on plain sockets (not a pair).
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
#include "Benchmarks/Common/GameNetEchoPeer.h"
#include "network/gamenet/GameFrame.h"
#include "network/gamenet/GameTcpClient.h"
#include "network/gamenet/MessageSchemaCodec.h"
#include "network/gamenet/NetExports.h"
#include "network/gamenet/NetManager.h"
#include "network/gamenet/Tests/CodecLuaBinding.h"
#include "network/gamenet/Tests/NetLuaBinding.h"

namespace
{
// A player record with a nested record, strings and two lists, as the codec and as string.pack sees it.
//
// Pairs:
//   GameNetEncode: codec:encode against the same bytes made with string.pack from the same table (each
//     record read field by field, packed, and the parts joined into one string, as ours returns one).
//   GameNetDecode: codec:decode against building the same Lua tables alone: a constructor generated
//     from the decoded message that makes tables of the same shapes and sizes, with the same keys and
//     values, and nothing else. What ours takes beyond it is reading the bytes.
const char kGameNetBenchScript[] = R"~(
proto = {Item = {"id__I", "count__H", "name__s"}, Pos = {"x__f", "y__f"}}
codec = gamenet_codec()
assert(codec:register(1001, {"id__I", "name__s", "level__H", "hp__I", "pos__D[Pos]", "items__T__item@U(Item)##slot@c",
                             "buffs__T__id@H##time@I"}) == 1)
msg = {id = 123456, name = "Adventurer", level = 42, hp = 98765, pos = {x = 12.5, y = -3.25}, items = {}, buffs = {}}
for i = 1, 10 do msg.items[i] = {item = {id = 1000 + i, count = i * 3, name = "item" .. i}, slot = i - 5} end
for i = 1, 5 do msg.buffs[i] = {id = i, time = i * 1000} end

local pack, unpack, concat = string.pack, string.unpack, table.concat
function encode_ref()
    local m = msg
    local pos = m.pos
    local items = m.items
    local parts = {pack(">I4s2HI4ffH", m.id, m.name, m.level, m.hp, pos.x, pos.y, #items)}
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
bytes = codec:encode(1, 1001, msg)
assert(bytes == encode_ref(), "the reference encoding differs")

-- The same tables as the decoding makes, written as one constructor: the fastest way Lua builds them.
-- Fields go in wire order, as the decoder sets them (the order of insertion shapes a Lua table).
local wire_order = {}
for i, k in ipairs({"id", "count", "name", "level", "hp", "pos", "items", "buffs", "x", "y", "item", "slot", "time"}) do
    wire_order[k] = i
end
local function literal(v)
    if type(v) == "string" then return string.format("%q", v) end
    if math.type(v) == "float" then return string.format("%a", v) end
    if type(v) ~= "table" then return tostring(v) end
    local out = {}
    if #v > 0 then
        for i = 1, #v do out[i] = literal(v[i]) end
    else
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b) return wire_order[a] < wire_order[b] end)
        for _, k in ipairs(keys) do out[#out + 1] = k .. " = " .. literal(v[k]) end
    end
    return "{" .. table.concat(out, ", ") .. "}"
end
decode_ref = assert(load("return function() return " .. literal(codec:decode(1001, bytes)) .. " end"))()

-- A decoder written with string.unpack, for comparison (not a pair).
function decode_unpack()
    local s = bytes
    local id, name, level, hp, x, y, n, at = unpack(">I4s2HI4ffH", s)
    local items = {}
    for i = 1, n do
        local iid, count, iname, slot
        iid, count, iname, slot, at = unpack(">I4Hs2b", s, at)
        items[i] = {item = {id = iid, count = count, name = iname}, slot = slot}
    end
    n, at = unpack(">H", s, at)
    local buffs = {}
    for i = 1, n do
        local bid, time
        bid, time, at = unpack(">HI4", s, at)
        buffs[i] = {id = bid, time = time}
    end
    return {id = id, name = name, level = level, hp = hp, pos = {x = x, y = y}, items = items, buffs = buffs}
end

local function same(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) == "number" then return math.type(a) == math.type(b) and a == b end
    if type(a) ~= "table" then return a == b end
    for k, v in pairs(a) do if not same(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end
assert(same(codec:decode(1001, bytes), msg), "the decoding differs from the message")
assert(same(decode_ref(), msg), "the reference tables differ from the message")
assert(same(decode_unpack(), msg), "the string.unpack decoding differs from the message")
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

// Ours calls the codec as the network manager does, from C on the Lua state: the encoding lands in
// the codec's buffer (what is framed and sent), the decoding on the stack. The references run as Lua
// functions called from C.
MessageSchemaCodec* BenchCodec(GameNetBenchLua& lua)
{
    lua_getglobal(lua.L, "codec");
    MessageSchemaCodec* codec = static_cast<MessageSchemaCodec*>(lua_touserdata(lua.L, -1));
    lua_pop(lua.L, 1);
    return codec;
}

void GameNetEncode_Ours(benchmark::State& state)
{
    GameNetBenchLua lua;
    MessageSchemaCodec* codec = BenchCodec(lua);
    // Encode reads slot 2 (net id), slot 3 (message id) and slot 4 (the message).
    lua_pushnil(lua.L);
    lua_pushinteger(lua.L, 1);
    lua_pushinteger(lua.L, 1001);
    lua_getglobal(lua.L, "msg");
    for (auto _ : state)
    {
        if (!codec->Encode(lua.L))
            state.SkipWithError("the encoding failed");
        benchmark::DoNotOptimize(codec->GetBuffer()[codec->GetLength() - 1]);
    }
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
}
void GameNetEncode_Ref(benchmark::State& state)
{
    RunLuaFunction(state, "encode_ref");
}
void GameNetDecode_Ours(benchmark::State& state)
{
    GameNetBenchLua lua;
    MessageSchemaCodec* codec = BenchCodec(lua);
    lua_getglobal(lua.L, "bytes");
    size_t length = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(lua_tolstring(lua.L, -1, &length));
    for (auto _ : state)
    {
        if (!codec->Decode(lua.L, 1001, bytes, int32_t(length)))
            state.SkipWithError("the decoding failed");
        lua_pop(lua.L, 1);
    }
    lua_gc(lua.L, LUA_GCCOLLECT, 0);
}
void GameNetDecode_Ref(benchmark::State& state)
{
    RunLuaFunction(state, "decode_ref");
}
// Not a pair: a decoder a script would write with string.unpack, for reading the decode times.
void GameNetDecodeWithStringUnpack(benchmark::State& state)
{
    RunLuaFunction(state, "decode_unpack");
}

BENCHMARK(GameNetEncode_Ours);
BENCHMARK(GameNetEncode_Ref);
BENCHMARK(GameNetDecode_Ours);
BENCHMARK(GameNetDecode_Ref);
BENCHMARK(GameNetDecodeWithStringUnpack);
VELMO_BENCHMARK_GOAL("GameNetEncode", 0.4);
VELMO_BENCHMARK_GOAL("GameNetDecode", 1.1);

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
