// Fuzz entry point of the scripts' JSON decoder: any bytes as the text, decoded into a bare Lua state.
// The answer is (true, value) or (false, message); nothing else may come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>
#include "Managed/Game/Tools/JsonLua.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* L = []
    {
        lua_State* made = luaL_newstate();
        luaL_openlibs(made);
        return made;
    }();
    lua_pushcfunction(L, &VelmoGame::JsonLua::LuaDecode);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 2, 0) != LUA_OK || lua_type(L, -2) != LUA_TBOOLEAN)
        std::abort();
    if (!lua_toboolean(L, -2) && lua_type(L, -1) != LUA_TSTRING)
        std::abort();
    lua_settop(L, 0);
    return 0;
}
