/* The JSON decoding reference of bench_game_layer: lua-cjson's decode in a Lua state of its own. The
   program's Lua core is the one our code uses (the C++ build of Lua 5.3 exports the same C names), so
   both decoders build their tables on the same core; this unit is C only because lua-cjson's entry
   point is a C function. */
#include <stddef.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

int luaopen_cjson(lua_State* L);

static lua_State* gState = NULL;

int GameLayerCjsonOpen(void)
{
    if (gState != NULL)
        return 1;
    gState = luaL_newstate();
    if (gState == NULL)
        return 0;
    luaL_openlibs(gState);
    luaL_requiref(gState, "cjson", luaopen_cjson, 1);
    lua_pop(gState, 1);
    return 1;
}

/* Decodes the text into Lua tables and drops them; 1 when it decoded. */
int GameLayerCjsonDecode(const char* text, size_t length)
{
    int decoded;
    lua_getglobal(gState, "cjson");
    lua_getfield(gState, -1, "decode");
    lua_pushlstring(gState, text, length);
    decoded = lua_pcall(gState, 1, 1, 0) == LUA_OK;
    lua_settop(gState, 0);
    return decoded;
}
