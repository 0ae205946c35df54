#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include "network/lualib/LuaHelpers.h"
#include "network/lualib/Tests/LuaTestState.h"

namespace
{
struct LuaValueTypeCase
{
    const char* name;
    int32_t code;
    int count;
};
const LuaValueTypeCase kLuaValueTypeCases[] = {
    {"Vector2", kQevLuaVector2, 2},       {"Vector3", kQevLuaVector3, 3}, {"Vector4", kQevLuaVector4, 4},
    {"Quaternion", kQevLuaQuaternion, 4}, {"Color", kQevLuaColor, 4},
};

void LuaTestPushValue(lua_State* L, int32_t code, const float* v)
{
    switch (code)
    {
    case kQevLuaVector2:
        qev_lua_push_vector2(L, v[0], v[1]);
        break;
    case kQevLuaVector3:
        qev_lua_push_vector3(L, v[0], v[1], v[2]);
        break;
    case kQevLuaVector4:
        qev_lua_push_vector4(L, v[0], v[1], v[2], v[3]);
        break;
    case kQevLuaQuaternion:
        qev_lua_push_quaternion(L, v[0], v[1], v[2], v[3]);
        break;
    default:
        qev_lua_push_color(L, v[0], v[1], v[2], v[3]);
        break;
    }
}

int32_t LuaTestCheckValue(lua_State* L, int32_t code, int index, float* out)
{
    switch (code)
    {
    case kQevLuaVector2:
        return qev_lua_check_vector2(L, index, &out[0], &out[1]);
    case kQevLuaVector3:
        return qev_lua_check_vector3(L, index, &out[0], &out[1], &out[2]);
    case kQevLuaVector4:
        return qev_lua_check_vector4(L, index, &out[0], &out[1], &out[2], &out[3]);
    case kQevLuaQuaternion:
        return qev_lua_check_quaternion(L, index, &out[0], &out[1], &out[2], &out[3]);
    default:
        return qev_lua_check_color(L, index, &out[0], &out[1], &out[2], &out[3]);
    }
}
} // namespace

TEST(LuaValueTypes, PushBuildsTablesWithTheTypesMetatableAndCachesItsReference)
{
    LuaTestState L;
    for (const LuaValueTypeCase& c : kLuaValueTypeCases)
    {
        std::string global = std::string("VelmoEngine.") + c.name + ".Instance";
        ASSERT_EQ("", L.Run("_G['" + global + "'] = { __typename = '" + c.name + "' }")) << c.name;
        const float values[] = {1.0f, 2.5f, -3.0f, 0.125f};
        int top = lua_gettop(L);
        for (int round = 0; round < 2; ++round) // the second push takes the cached reference
        {
            LuaTestPushValue(L, c.code, values);
            ASSERT_EQ(top + 1, lua_gettop(L)) << c.name;
            ASSERT_EQ(LUA_TTABLE, lua_type(L, -1));
            EXPECT_EQ(static_cast<lua_Unsigned>(c.count), lua_rawlen(L, -1)) << c.name;
            for (int slot = 1; slot <= c.count; ++slot)
            {
                lua_rawgeti(L, -1, slot);
                EXPECT_EQ(values[slot - 1], lua_tonumber(L, -1)) << c.name << " slot " << slot;
                lua_pop(L, 1);
            }
            ASSERT_TRUE(lua_getmetatable(L, -1)) << c.name;
            lua_getglobal(L, global.c_str());
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.name;
            lua_pop(L, 3);
        }
        // The globals table records the registry reference under the type code.
        lua_pushglobaltable(L);
        lua_rawgeti(L, -1, c.code);
        EXPECT_TRUE(lua_isinteger(L, -1)) << c.name;
        EXPECT_NE(LUA_REFNIL, lua_tointeger(L, -1)) << c.name;
        lua_pop(L, 2);

        // Reading the table back gives the components; check leaves the stack as it was.
        LuaTestPushValue(L, c.code, values);
        float out[4] = {9, 9, 9, 9};
        EXPECT_EQ(0, LuaTestCheckValue(L, c.code, -1, out)) << c.name;
        EXPECT_EQ(top + 1, lua_gettop(L));
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(values[i], out[i]) << c.name;
        lua_pop(L, 1);
    }
}

TEST(LuaValueTypes, MissingMetatableLeavesTablesBareUntilItIsDefined)
{
    LuaTestState L;
    int top = lua_gettop(L);
    qev_lua_push_vector3(L, 1, 2, 3);
    EXPECT_EQ(top + 1, lua_gettop(L));
    EXPECT_FALSE(lua_getmetatable(L, -1));
    lua_pop(L, 1);
    lua_pushglobaltable(L);
    lua_rawgeti(L, -1, kQevLuaVector3);
    EXPECT_EQ(LUA_REFNIL, lua_tointeger(L, -1));
    lua_pop(L, 2);

    // A metatable defined after the first push is used from then on.
    ASSERT_EQ("", L.Run("_G['VelmoEngine.Vector3.Instance'] = { __typename = 'Vector3' }"));
    qev_lua_push_vector3(L, 4, 5, 6);
    ASSERT_TRUE(lua_getmetatable(L, -1));
    lua_getfield(L, -1, "__typename");
    EXPECT_STREQ("Vector3", lua_tostring(L, -1));
    lua_pop(L, 3);

    // A global that is not a table is no metatable; a dotted path of tables is not the global's name.
    ASSERT_EQ("", L.Run("_G['VelmoEngine.Color.Instance'] = 42 "
                        "VelmoEngine = { Vector2 = { Instance = {} } }"));
    qev_lua_push_color(L, 1, 1, 1, 1);
    qev_lua_push_vector2(L, 1, 1);
    EXPECT_FALSE(lua_getmetatable(L, -1));
    EXPECT_FALSE(lua_getmetatable(L, -2));
    lua_pop(L, 2);
    EXPECT_EQ(top, lua_gettop(L));
}

TEST(LuaValueTypes, PushDoesNotRunMetamethodsOfTheGlobalsTable)
{
    LuaTestState L;
    // A strict-mode globals table that raises on unknown names must not break pushes.
    ASSERT_EQ(
        "",
        L.Run("setmetatable(_G, { __index = function(_, k) error('undefined global ' .. tostring(k)) end, "
              "__newindex = function(_, k) error('new global ' .. tostring(k)) end })"));
    EXPECT_EQ("", L.Protected([](lua_State* S) { qev_lua_push_quaternion(S, 0, 0, 0, 1); }));
}

TEST(LuaValueTypes, CheckReadsWhatScriptsWrite)
{
    LuaTestState L;
    struct Case
    {
        const char* expression;
        int32_t result;
        float x, y;
    };
    const Case cases[] = {
        {"{5}", 0, 5, 0},
        {"{1.5, -2}", 0, 1.5f, -2},
        {"{'3', '0x10'}", 0, 3, 16}, // Lua's number conversion of strings
        {"{'abc', true}", 0, 0, 0},
        {"setmetatable({}, { __index = function() return 7 end })", 0, 0, 0}, // raw access
        {"42", -1, 100, 100},
        {"'text'", -1, 100, 100},
        {"nil", -1, 100, 100},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ("", L.Run(std::string("value = ") + c.expression));
        lua_getglobal(L, "value");
        float x = 100, y = 100;
        EXPECT_EQ(c.result, qev_lua_check_vector2(L, -1, &x, &y)) << c.expression;
        EXPECT_EQ(c.x, x) << c.expression;
        EXPECT_EQ(c.y, y) << c.expression;
        EXPECT_EQ(1, lua_gettop(L)) << c.expression;
        lua_pop(L, 1);
    }
    // Indexes that name no slot read as "not a table".
    float x = 100, y = 100;
    lua_pushnumber(L, 1);
    EXPECT_EQ(-1, qev_lua_check_vector2(L, 2, &x, &y));
    EXPECT_EQ(-1, qev_lua_check_vector2(L, -5, &x, &y));
    EXPECT_EQ(-1, qev_lua_check_vector2(L, 0, &x, &y));
    EXPECT_EQ(-1, qev_lua_check_vector2(L, LUA_REGISTRYINDEX, &x, &y));
    EXPECT_EQ(100, x);
    lua_pop(L, 1);
}

TEST(LuaValueTypes, SetValueFieldsSkipsNaNAndRefusesNonTables)
{
    LuaTestState L;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ("", L.Run("v = {1, 2, 3, 4}"));
    lua_getglobal(L, "v");
    qev_lua_set_value_fields(L, -1, nan, 7, nan, nan);
    lua_pop(L, 1);
    ASSERT_EQ("", L.Run("assert(v[1] == 1 and v[2] == 7 and v[3] == 3 and v[4] == 4)"));

    ASSERT_EQ("", L.Run("w = {}"));
    lua_getglobal(L, "w");
    qev_lua_set_value_fields(L, 1, 0.5f, 1.5f, nan, nan);
    lua_pop(L, 1);
    ASSERT_EQ("", L.Run("assert(w[1] == 0.5 and w[2] == 1.5 and w[3] == nil and #w == 2)"));

    std::string error = L.Protected(
        [&](lua_State* S)
        {
            lua_pushinteger(S, 3);
            qev_lua_set_value_fields(S, -1, 1, 2, 3, 4);
        });
    EXPECT_NE(std::string::npos, error.find("value table is expected")) << error;
    error = L.Protected([&](lua_State* S) { qev_lua_set_value_fields(S, -3, 1, 2, 3, 4); });
    EXPECT_NE(std::string::npos, error.find("value table is expected")) << error;
}
