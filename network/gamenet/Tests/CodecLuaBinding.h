#pragma once
// Exposes MessageSchemaCodec objects to Lua for the tests, the fuzz entry points and the benchmark:
//   local codec = gamenet_codec()
//   codec:register(id, specs)       -> 1 or 0
//   codec:encode(net id, id, table) -> the payload bytes, or nil
//   codec:decode(id, bytes)         -> the message table, or nil
// Colon calls put the codec in slot 1, so the codec reads its arguments from the slots it expects.
// Also: crc32(bytes) (zlib) and hex(bytes) / unhex(text).
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <new>
#include <zlib.h>
#include "network/gamenet/MessageSchemaCodec.h"

namespace CodecLuaBinding
{
inline const char* MetatableName()
{
    return "gamenet_test_codec";
}

// The methods hold the metatable as their upvalue: a cheap identity check of slot 1.
inline MessageSchemaCodec* Check(lua_State* L)
{
    if (!lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        luaL_argerror(L, 1, "codec expected");
    lua_pop(L, 1);
    return static_cast<MessageSchemaCodec*>(lua_touserdata(L, 1));
}

inline int New(lua_State* L)
{
    void* memory = lua_newuserdata(L, sizeof(MessageSchemaCodec));
    new (memory) MessageSchemaCodec();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}

inline int Collect(lua_State* L)
{
    Check(L)->~MessageSchemaCodec();
    return 0;
}

inline int Register(lua_State* L)
{
    lua_pushinteger(L, Check(L)->RegisterSchema(L));
    return 1;
}

inline int Encode(lua_State* L)
{
    MessageSchemaCodec* codec = Check(L);
    if (!codec->Encode(L))
        return 0;
    lua_pushlstring(L, reinterpret_cast<const char*>(codec->GetBuffer()), size_t(codec->GetLength()));
    return 1;
}

inline int Decode(lua_State* L)
{
    MessageSchemaCodec* codec = Check(L);
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 3, &length);
    return codec->Decode(L, LuaValueToUint32(L, 2), reinterpret_cast<const uint8_t*>(bytes), int32_t(length));
}

inline int Crc32(lua_State* L)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 1, &length);
    lua_pushinteger(L, lua_Integer(crc32(0, reinterpret_cast<const Bytef*>(bytes), uInt(length))));
    return 1;
}

inline void Open(lua_State* L)
{
    luaL_newmetatable(L, MetatableName());
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    const luaL_Reg methods[] = {
        {"register", &Register}, {"encode", &Encode}, {"decode", &Decode}, {"__gc", &Collect}, {nullptr, nullptr}};
    lua_pushvalue(L, -1);
    luaL_setfuncs(L, methods, 1);
    lua_pushcclosure(L, &New, 1);
    lua_setglobal(L, "gamenet_codec");
    lua_register(L, "crc32", &Crc32);
    luaL_dostring(L, "function hex(s) return (s:gsub('.', function(c) return string.format('%02X', c:byte()) end)) end\n"
                     "function unhex(h) return (h:gsub('%s', ''):gsub('..', function(x) return string.char(tonumber(x, 16)) end)) end\n");
}
}
