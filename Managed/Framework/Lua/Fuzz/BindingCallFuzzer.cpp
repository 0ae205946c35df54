// Fuzz entry point of the binding convention: values decoded from the input are passed to every member
// of every registered type table (the byte buffer, timers, the utility table, arrays, objects without a
// binding). Every call must end as results or a Lua error, with the stack back where it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "Managed/Framework/Lua/ByteBufferBinding.h"
#include "Managed/Framework/Lua/Fuzz/LuaFuzzSupport.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Managed/Framework/Lua/LuaUtilityBinding.h"
#include "Platform/Korlex/Exception.h"

namespace
{
// Calls every function reachable from the type tables with the decoded values (Lua side, protected).
constexpr const char kCallAll[] = R"lua(
local args, objects = ...
local tables = { VelmoFramework.ByteBuffer, VelmoFramework.LuaTimer, Velmo.Util }
local function callAll(target)
  local seen = {}
  local mt = getmetatable(target)
  while mt do
    for key, member in pairs(mt) do
      if type(key) == 'string' and not seen[key] and key:sub(1, 2) ~= '__' then
        seen[key] = true
        if type(member) == 'function' then
          pcall(member, target, table.unpack(args))
          pcall(member, table.unpack(args))
        elseif type(member) == 'table' then
          if member[1] then pcall(member[1], target) end
          if member[2] then pcall(member[2], target, args[1]) end
        end
      end
    end
    mt = rawget(mt, '__parent')
  end
end
for _, t in ipairs(tables) do
  callAll(t)
  local ok, instance = pcall(t)
  if ok and instance then callAll(instance) end
end
for _, o in ipairs(objects) do callAll(o) end
)lua";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartLuaHostForFuzzing();
    static std::unique_ptr<VelmoLua::LuaState> state = [] {
        auto made = VelmoLua::LuaState::Create();
        lua_State* L = made->L();
        VelmoLua::ByteBufferBinding::Register(L);
        VelmoLua::LuaTimer::Register(L);
        VelmoLua::LuaUtilityBinding::Register(L);
        made->SetOnError([](const std::string&) {});
        luaL_dostring(L, "print = function() end");
        return made;
    }();
    lua_State* L = state->L();
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, kCallAll) != LUA_OK)
        abort();
    // Decode up to 4 arguments: each a kind byte, then its payload.
    lua_newtable(L);
    size_t at = 0;
    for (int n = 1; n <= 4 && at < size; ++n)
    {
        const uint8_t kind = data[at++];
        switch (kind % 8)
        {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, kind & 8); break;
        case 2: lua_pushinteger(L, static_cast<int8_t>(at < size ? data[at++] : 0) * 1000003LL); break;
        case 3: lua_pushnumber(L, (at < size ? data[at++] : 0) / 7.0); break;
        case 4: {
            const size_t wanted = at < size ? data[at++] % 16 : 0;
            const size_t length = std::min(wanted, size - at);
            lua_pushlstring(L, reinterpret_cast<const char*>(data + at), length);
            at += length;
            break;
        }
        case 5: lua_createtable(L, 0, 0); lua_pushinteger(L, kind); lua_rawseti(L, -2, 1); break;
        case 6: luaL_dostring(L, "return VelmoFramework.ByteBuffer()"); break;
        default: luaL_dostring(L, "return Velmo.Util.ToBytes('xyz')"); break;
        }
        lua_rawseti(L, -2, n);
    }
    lua_newtable(L);
    luaL_dostring(L, "return Velmo.Util.MakeArray('System.Int32', {1, 2})");
    lua_rawseti(L, -2, 1);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK)
        lua_pop(L, 1);
    if (lua_gettop(L) != top)
        abort();
    VelmoLua::LuaTimer::Reset();
    state->Tick();
    return 0;
}
