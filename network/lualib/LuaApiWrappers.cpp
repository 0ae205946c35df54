// Thin wrappers of Lua API functions whose C signatures do not suit the managed declarations.
#include "network/lualib/LuaHelpers.h"
#include "network/lualib/LuaStackIndex.h"
#include <climits>
#include <lauxlib.h>
#include <lua.h>

namespace
{
// Continuation of qev_lua_yield: on resume the C function returns `status` (LUA_YIELD, that is 1)
// results, the topmost value of the coroutine's stack.
int QevLuaYieldContinuation(lua_State* L, int status, lua_KContext context)
{
    return status;
}
} // namespace

extern "C" const char* qev_lua_tolstring(lua_State* L, int32_t index, int32_t* length)
{
    if (length != nullptr)
        *length = 0;
    if (!QevLua::IsStackIndex(L, index))
        return nullptr;
    size_t size = 0;
    const char* text = lua_tolstring(L, index, &size);
    if (text == nullptr)
        return nullptr;
    if (size > static_cast<size_t>(INT32_MAX))
        return nullptr; // a length the 32-bit result cannot carry
    if (length != nullptr)
        *length = static_cast<int32_t>(size);
    return text;
}

extern "C" void qev_lua_pushlstring(lua_State* L, const char* bytes, int32_t length)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        luaL_error(L, "qev_lua_pushlstring: invalid buffer (%d bytes)", static_cast<int>(length));
    luaL_checkstack(L, 1, "pushing a string");
    lua_pushlstring(L, length > 0 ? bytes : "", static_cast<size_t>(length));
}

extern "C" uint64_t qev_lua_rawlen(lua_State* L, int32_t index)
{
    if (!QevLua::IsStackIndex(L, index))
        return 0;
    return static_cast<uint64_t>(lua_rawlen(L, index));
}

extern "C" int32_t qev_lua_loadbuffer(lua_State* L, const char* bytes, int32_t length, const char* chunkName)
{
    if (!lua_checkstack(L, 1))
        return LUA_ERRMEM;
    if (length < 0 || (bytes == nullptr && length > 0))
    {
        lua_pushfstring(L, "qev_lua_loadbuffer: invalid chunk buffer (%d bytes)", static_cast<int>(length));
        return LUA_ERRSYNTAX;
    }
    // Text only: a precompiled chunk can break the interpreter's memory safety, and scripts arrive in
    // downloaded bundles.
    return luaL_loadbufferx(L, length > 0 ? bytes : "", static_cast<size_t>(length), chunkName, "t");
}

extern "C" int32_t qev_lua_yield(lua_State* L, int32_t resultCount)
{
    if (resultCount < 0 || resultCount > lua_gettop(L))
        luaL_error(L, "qev_lua_yield: %d results asked for, %d values on the stack",
                   static_cast<int>(resultCount), lua_gettop(L));
    return lua_yieldk(L, resultCount, 0, &QevLuaYieldContinuation);
}

extern "C" void qev_lua_get_preload(lua_State* L)
{
    luaL_checkstack(L, 2, "reading package.preload");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pop(L, 2);
}
