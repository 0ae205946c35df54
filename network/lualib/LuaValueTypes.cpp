// The engine's value types (Vector2/3/4, Quaternion, Color) as Lua tables of numbers in slots 1..n with
// one shared metatable per type.
#include "network/lualib/LuaHelpers.h"
#include "network/lualib/LuaStackIndex.h"
#include <cmath>
#include <cstdio>
#include <lauxlib.h>
#include <lua.h>

namespace
{
const char* const kQevLuaValueTypeNames[] = {"Vector2", "Vector3", "Vector4", "Quaternion", "Color"};

// Reads raw slots 1..count of the table at index into out[] (non-numbers give 0). -1 when not a table.
int32_t QevLuaReadValueSlots(lua_State* L, int32_t index, float* const* out, int count)
{
    int absolute = QevLua::AbsoluteStackIndex(L, index);
    if (absolute == 0 || lua_type(L, absolute) != LUA_TTABLE)
        return -1;
    luaL_checkstack(L, count, "reading a value table");
    for (int slot = 1; slot <= count; ++slot)
        lua_rawgeti(L, absolute, slot);
    for (int slot = 1; slot <= count; ++slot)
    {
        // Slot i sits at -(count - i + 1); lua_tonumber gives 0 for anything not convertible.
        float value = static_cast<float>(lua_tonumber(L, slot - count - 1));
        if (out[slot - 1] != nullptr)
            *out[slot - 1] = value;
    }
    lua_pop(L, count);
    return 0;
}

int32_t QevLuaPushValueTable(lua_State* L, int32_t typeCode, const float* values, int count)
{
    luaL_checkstack(L, 4, "pushing a value table");
    lua_createtable(L, count, 0);
    for (int slot = 1; slot <= count; ++slot)
    {
        lua_pushnumber(L, static_cast<lua_Number>(values[slot - 1]));
        lua_rawseti(L, -2, slot);
    }
    qev_lua_set_value_metatable(L, typeCode);
    return 1;
}
} // namespace

// The metatable of type code k is the value of the global named "VelmoEngine.<Type>.Instance" (one name
// containing dots). Its registry reference is cached in the globals table at the integer key k; -1
// records that no metatable was found. A type still without metatable is looked up again on later
// pushes, so that a metatable defined after the first push of its type is picked up from then on.
void qev_lua_set_value_metatable(lua_State* L, int32_t typeCode)
{
    if (typeCode < kQevLuaVector2 || typeCode > kQevLuaColor)
        return;
    luaL_checkstack(L, 3, "setting a value table's metatable");
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_rawgeti(L, -1, typeCode); // table, globals, cached reference
    bool isNumber = lua_type(L, -1) == LUA_TNUMBER && lua_isinteger(L, -1);
    lua_Integer cached = isNumber ? lua_tointeger(L, -1) : LUA_REFNIL;
    lua_pop(L, 1);
    if (isNumber && cached != LUA_REFNIL)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cached);
        if (lua_type(L, -1) == LUA_TTABLE)
            lua_setmetatable(L, -3);
        else
            lua_pop(L, 1);
        lua_pop(L, 1); // globals
        return;
    }

    char name[256];
    snprintf(name, sizeof(name), "VelmoEngine.%s.Instance", kQevLuaValueTypeNames[typeCode - 1]);
    // Raw read: the metatables are plain globals, and a push must not run script metamethods of _G.
    lua_pushstring(L, name);
    lua_rawget(L, -2); // table, globals, metatable or other value
    if (lua_type(L, -1) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        if (!isNumber)
        {
            lua_pushinteger(L, LUA_REFNIL);
            lua_rawseti(L, -2, typeCode);
        }
        lua_pop(L, 1); // globals
        return;
    }
    lua_pushvalue(L, -1);
    int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, reference);
    lua_rawseti(L, -3, typeCode);
    lua_setmetatable(L, -3);
    lua_pop(L, 1); // globals
}

extern "C" int32_t qev_lua_check_vector2(lua_State* L, int32_t index, float* x, float* y)
{
    float* const out[] = {x, y};
    return QevLuaReadValueSlots(L, index, out, 2);
}

extern "C" int32_t qev_lua_check_vector3(lua_State* L, int32_t index, float* x, float* y, float* z)
{
    float* const out[] = {x, y, z};
    return QevLuaReadValueSlots(L, index, out, 3);
}

extern "C" int32_t qev_lua_check_vector4(lua_State* L, int32_t index, float* x, float* y, float* z, float* w)
{
    float* const out[] = {x, y, z, w};
    return QevLuaReadValueSlots(L, index, out, 4);
}

extern "C" int32_t qev_lua_check_quaternion(lua_State* L, int32_t index, float* x, float* y, float* z,
                                            float* w)
{
    float* const out[] = {x, y, z, w};
    return QevLuaReadValueSlots(L, index, out, 4);
}

extern "C" int32_t qev_lua_check_color(lua_State* L, int32_t index, float* r, float* g, float* b, float* a)
{
    float* const out[] = {r, g, b, a};
    return QevLuaReadValueSlots(L, index, out, 4);
}

extern "C" int32_t qev_lua_push_vector2(lua_State* L, float x, float y)
{
    const float values[] = {x, y};
    return QevLuaPushValueTable(L, kQevLuaVector2, values, 2);
}

extern "C" int32_t qev_lua_push_vector3(lua_State* L, float x, float y, float z)
{
    const float values[] = {x, y, z};
    return QevLuaPushValueTable(L, kQevLuaVector3, values, 3);
}

extern "C" int32_t qev_lua_push_vector4(lua_State* L, float x, float y, float z, float w)
{
    const float values[] = {x, y, z, w};
    return QevLuaPushValueTable(L, kQevLuaVector4, values, 4);
}

extern "C" int32_t qev_lua_push_quaternion(lua_State* L, float x, float y, float z, float w)
{
    const float values[] = {x, y, z, w};
    return QevLuaPushValueTable(L, kQevLuaQuaternion, values, 4);
}

extern "C" int32_t qev_lua_push_color(lua_State* L, float r, float g, float b, float a)
{
    const float values[] = {r, g, b, a};
    return QevLuaPushValueTable(L, kQevLuaColor, values, 4);
}

extern "C" void qev_lua_set_value_fields(lua_State* L, int32_t index, float x, float y, float z, float w)
{
    int absolute = QevLua::AbsoluteStackIndex(L, index);
    if (absolute == 0 || lua_type(L, absolute) != LUA_TTABLE)
        luaL_error(L, "qev_lua_set_value_fields: a value table is expected at stack index %d",
                   static_cast<int>(index));
    luaL_checkstack(L, 1, "writing a value table");
    const float values[] = {x, y, z, w};
    for (int slot = 1; slot <= 4; ++slot)
    {
        if (std::isnan(values[slot - 1]))
            continue;
        lua_pushnumber(L, static_cast<lua_Number>(values[slot - 1]));
        lua_rawseti(L, absolute, slot);
    }
}
