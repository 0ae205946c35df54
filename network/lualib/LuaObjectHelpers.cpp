// The user data that stand for managed objects, their cache table, and script-side class chains: a
// script object that extends a bound object is a table whose raw field "__base" holds the object it
// extends, another such table or, at the end of the chain, the object's user data.
#include "network/lualib/LuaHelpers.h"
#include "network/lualib/LuaStackIndex.h"
#include <cstring>
#include <lauxlib.h>
#include <lua.h>

namespace
{
// Longest "__base" chain followed. Script class chains are a handful of levels deep; the bound keeps a
// chain that loops back on itself from hanging the caller.
const int kQevLuaMaxBaseChain = 100;

const char* const kQevLuaFallbackMetatable = "LuaVarObject";

// The object id held by the value at index when it is an object user data (a full user data of 4 bytes).
bool QevLuaReadObjectId(lua_State* L, int index, int32_t* objectId)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(int32_t))
        return false;
    memcpy(objectId, lua_touserdata(L, index), sizeof(int32_t));
    return true;
}

// Replaces the table on top of the stack by the end of its "__base" chain: the first value that is not a
// table. False (top left as it is) when the chain is longer than the bound.
bool QevLuaFollowBaseChain(lua_State* L)
{
    for (int depth = 0; lua_type(L, -1) == LUA_TTABLE; ++depth)
    {
        if (depth >= kQevLuaMaxBaseChain)
            return false;
        lua_pushliteral(L, "__base");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    return true;
}

// Whether the "__typename" value on top of the stack names typeName: strings and numbers compare by
// their text, exactly; other values never match.
bool QevLuaTypenameEquals(lua_State* L, const char* typeName)
{
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return length == strlen(typeName) && memcmp(text, typeName, length) == 0;
}

// Pushes the registry table named by cacheRef; raises a Lua error when it is not a table.
void QevLuaPushCacheTable(lua_State* L, int32_t cacheRef, const char* caller)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, cacheRef);
    if (lua_type(L, -1) != LUA_TTABLE)
        luaL_error(L, "%s: the object cache reference %d does not denote a table", caller,
                   static_cast<int>(cacheRef));
}
} // namespace

extern "C" void* qev_lua_new_ref_userdata(lua_State* L, int32_t value)
{
    luaL_checkstack(L, 1, "pushing an object user data");
    void* bytes = lua_newuserdata(L, sizeof(int32_t));
    memcpy(bytes, &value, sizeof(int32_t));
    return bytes;
}

extern "C" int32_t qev_lua_push_object_userdata(lua_State* L, int32_t objectId, const char* typeName,
                                                int32_t cacheFlag, int32_t cacheRef)
{
    luaL_checkstack(L, 3, "pushing an object user data");
    qev_lua_new_ref_userdata(L, objectId);
    if (cacheFlag != 0)
    {
        QevLuaPushCacheTable(L, cacheRef, "qev_lua_push_object_userdata");
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, objectId);
        lua_pop(L, 1);
    }

    int32_t usedFallback = 0;
    if (typeName != nullptr)
        lua_getfield(L, LUA_REGISTRYINDEX, typeName);
    else
        lua_pushnil(L);
    if (lua_type(L, -1) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, kQevLuaFallbackMetatable);
        usedFallback = 1;
        if (lua_type(L, -1) != LUA_TTABLE)
        {
            // No usable fallback either: the user data stays without metatable.
            lua_pop(L, 1);
            return usedFallback;
        }
    }
    lua_setmetatable(L, -2);
    return usedFallback;
}

extern "C" int32_t qev_lua_get_cached_object(lua_State* L, int32_t objectId, int32_t cacheRef)
{
    luaL_checkstack(L, 2, "reading the object cache");
    QevLuaPushCacheTable(L, cacheRef, "qev_lua_get_cached_object");
    lua_rawgeti(L, -1, objectId);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 2);
        return 0;
    }
    lua_remove(L, -2);
    return 1;
}

extern "C" int32_t qev_lua_to_object_ref(lua_State* L, int32_t index)
{
    int absolute = QevLua::AbsoluteStackIndex(L, index);
    if (absolute == 0)
        return -1;
    if (lua_type(L, absolute) == LUA_TTABLE)
    {
        luaL_checkstack(L, 2, "following a class chain");
        lua_pushvalue(L, absolute);
        int32_t unused = 0;
        if (!QevLuaFollowBaseChain(L) || !QevLuaReadObjectId(L, -1, &unused))
        {
            lua_pop(L, 1);
            return -1;
        }
        // The object replaces the script table in the caller's slot.
        lua_replace(L, absolute);
    }
    int32_t objectId = -1;
    return QevLuaReadObjectId(L, absolute, &objectId) ? objectId : -1;
}

extern "C" int32_t qev_lua_check_typename(lua_State* L, int32_t index, const char* typeName)
{
    int absolute = QevLua::AbsoluteStackIndex(L, index);
    if (absolute == 0 || lua_type(L, absolute) != LUA_TTABLE)
        return 0;
    luaL_checkstack(L, 2, "reading a type name");
    if (!lua_getmetatable(L, absolute))
        return 0;
    lua_pushliteral(L, "__typename");
    lua_rawget(L, -2);
    int32_t result = 0;
    if (!lua_isnil(L, -1))
        result = typeName == nullptr || QevLuaTypenameEquals(L, typeName) ? 1 : 0;
    lua_pop(L, 2);
    return result;
}

extern "C" int32_t qev_lua_is_class_or_subclass(lua_State* L, int32_t index, const char* typeName)
{
    int absolute = QevLua::AbsoluteStackIndex(L, index);
    if (absolute == 0)
        return 0;
    int top = lua_gettop(L);
    luaL_checkstack(L, 3, "following a class chain");
    lua_pushvalue(L, absolute);
    int32_t result = 0;
    if (QevLuaFollowBaseChain(L) && !lua_isnil(L, -1))
    {
        if (typeName == nullptr)
            result = 1;
        else if (lua_getmetatable(L, -1))
        {
            // Ordinary access: a bound type's metatable may inherit its fields.
            lua_getfield(L, -1, "__typename");
            result = QevLuaTypenameEquals(L, typeName) ? 1 : 0;
        }
    }
    lua_settop(L, top);
    return result;
}
