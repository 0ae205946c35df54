#include <gtest/gtest.h>
#include "network/lualib/LuaHelpers.h"
#include "network/lualib/Tests/LuaTestState.h"

namespace LuaObjectHelpersTestsLocal
{
// A state with a bound type "GameObject" (registry metatable), the fallback metatable, an object cache
// table held by a registry reference, and script classes built on objects.
class LuaObjectHelpersTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        luaL_newmetatable(L, "GameObject");
        lua_pushliteral(L, "GameObject");
        lua_setfield(L, -2, "__typename");
        lua_pop(L, 1);
        luaL_newmetatable(L, "LuaVarObject");
        lua_pop(L, 1);
        lua_newtable(L);
        m_cacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // Pushes the registry's metatable of that name.
    void PushRegistry(const char* name) { lua_getfield(L, LUA_REGISTRYINDEX, name); }

    LuaTestState L;
    int m_cacheRef = 0;
};
} // namespace LuaObjectHelpersTestsLocal
using LuaObjectHelpersTestsLocal::LuaObjectHelpersTest;

TEST_F(LuaObjectHelpersTest, ObjectUserDataCarriesIdMetatableAndCacheEntry)
{
    EXPECT_EQ(0, qev_lua_push_object_userdata(L, 17, "GameObject", 1, m_cacheRef));
    ASSERT_EQ(1, lua_gettop(L));
    EXPECT_EQ(4u, lua_rawlen(L, -1));
    EXPECT_EQ(17, qev_lua_to_object_ref(L, 1));
    ASSERT_TRUE(lua_getmetatable(L, 1));
    PushRegistry("GameObject");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);

    // The cache now answers for id 17 with that very user data; other ids are not cached.
    EXPECT_EQ(1, qev_lua_get_cached_object(L, 17, m_cacheRef));
    ASSERT_EQ(2, lua_gettop(L));
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    EXPECT_EQ(0, qev_lua_get_cached_object(L, 18, m_cacheRef));
    EXPECT_EQ(2, lua_gettop(L));
    lua_settop(L, 0);

    // Unknown or missing type names fall back to "LuaVarObject"; without the cache flag nothing is cached.
    for (const char* typeName : {"NoSuchType", static_cast<const char*>(nullptr)})
    {
        EXPECT_EQ(1, qev_lua_push_object_userdata(L, 40, typeName, 0, m_cacheRef));
        ASSERT_TRUE(lua_getmetatable(L, -1));
        PushRegistry("LuaVarObject");
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        lua_settop(L, 0);
    }
    EXPECT_EQ(0, qev_lua_get_cached_object(L, 40, m_cacheRef));

    // qev_lua_new_ref_userdata: 4 bytes, the value, no metatable.
    void* bytes = qev_lua_new_ref_userdata(L, -7);
    EXPECT_EQ(bytes, lua_touserdata(L, -1));
    EXPECT_FALSE(lua_getmetatable(L, -1));
    EXPECT_EQ(-7, qev_lua_to_object_ref(L, -1));
    lua_settop(L, 0);
}

TEST_F(LuaObjectHelpersTest, CacheReferenceThatIsNoTableIsALuaError)
{
    lua_pushinteger(L, 5);
    int notATable = luaL_ref(L, LUA_REGISTRYINDEX);
    for (int ref : {notATable, 99999})
    {
        std::string error =
            L.Protected([&](lua_State* S) { qev_lua_push_object_userdata(S, 1, "GameObject", 1, ref); });
        EXPECT_NE(std::string::npos, error.find("does not denote a table")) << error;
        error = L.Protected([&](lua_State* S) { qev_lua_get_cached_object(S, 1, ref); });
        EXPECT_NE(std::string::npos, error.find("does not denote a table")) << error;
    }
    // Without the cache flag the reference is not used at all.
    EXPECT_EQ("", L.Protected([&](lua_State* S)
                              { qev_lua_push_object_userdata(S, 1, "GameObject", 0, notATable); }));
}

TEST_F(LuaObjectHelpersTest, ToObjectRefFollowsScriptClassChains)
{
    qev_lua_push_object_userdata(L, 23, "GameObject", 0, 0);
    lua_setglobal(L, "obj");
    ASSERT_EQ("", L.Run("mid = { __base = obj } top = { __base = mid } "
                        "loop = {} loop.__base = loop "
                        "ring1 = {} ring2 = { __base = ring1 } ring1.__base = ring2 "
                        "numbered = { __base = { __base = 5 } } "
                        "bare = {} "
                        "viaIndex = setmetatable({}, { __index = { __base = obj } }) "
                        "file = { __base = io.stdout }"));
    struct Case
    {
        const char* global;
        int32_t id;
        bool slotBecomesObject;
    };
    const Case cases[] = {
        {"obj", 23, true},    {"mid", 23, true},       {"top", 23, true},   {"loop", -1, false},
        {"ring1", -1, false}, {"numbered", -1, false}, {"bare", -1, false}, {"viaIndex", -1, false},
        {"file", -1, false},  {"nothing", -1, false},
    };
    for (const Case& c : cases)
    {
        lua_pushinteger(L, 1000); // something below, to see that only the named slot changes
        lua_getglobal(L, c.global);
        lua_pushinteger(L, 2000); // and something above
        EXPECT_EQ(c.id, qev_lua_to_object_ref(L, 2)) << c.global;
        ASSERT_EQ(3, lua_gettop(L)) << c.global;
        EXPECT_EQ(1000, lua_tointeger(L, 1));
        EXPECT_EQ(2000, lua_tointeger(L, 3));
        lua_getglobal(L, c.slotBecomesObject ? "obj" : c.global);
        EXPECT_TRUE(lua_rawequal(L, 2, -1)) << c.global;
        lua_settop(L, 0);
    }
    // A relative index works as well, and indexes that name no slot give -1.
    lua_getglobal(L, "top");
    EXPECT_EQ(23, qev_lua_to_object_ref(L, -1));
    EXPECT_EQ(-1, qev_lua_to_object_ref(L, -2));
    EXPECT_EQ(-1, qev_lua_to_object_ref(L, 2));
    lua_settop(L, 0);
}

TEST_F(LuaObjectHelpersTest, TypenameChecksLookAtTablesAndClassChains)
{
    qev_lua_push_object_userdata(L, 3, "GameObject", 0, 0);
    lua_setglobal(L, "obj");
    qev_lua_new_ref_userdata(L, 4);
    lua_setglobal(L, "button");
    ASSERT_EQ("", L.Run(R"(
        vec = setmetatable({1, 2, 3}, { __typename = 'Vector3' })
        numbered = setmetatable({}, { __typename = 5 })
        odd = setmetatable({}, { __typename = {} })
        inherited = setmetatable({}, setmetatable({}, { __index = { __typename = 'Vector3' } }))
        plain = {}
        derived = { __base = { __base = obj } }
        looped = {} looped.__base = looped
        -- a type whose metatable inherits "__typename" from its parent's
        local parent = { __typename = 'Component' }
        local mt = setmetatable({}, { __index = parent })
        debug.setmetatable(button, mt)
        compBase = { __base = button }
        ends = { __base = 7 }
    )"));
    struct Case
    {
        const char* global;
        const char* name;
        int32_t typename_;
        int32_t classOrSubclass;
    };
    const Case cases[] = {
        {"vec", "Vector3", 1, 0}, // a table without "__base": the chain ends in nil
        {"vec", "Vector", 0, 0},
        {"vec", nullptr, 1, 0},
        {"numbered", "5", 1, 0},
        {"odd", "x", 0, 0},
        {"odd", nullptr, 1, 0},
        {"inherited", "Vector3", 0, 0}, // raw access only
        {"plain", nullptr, 0, 0},
        {"obj", "GameObject", 0, 1}, // user data are not considered by the typename check
        {"obj", "Transform", 0, 0},
        {"derived", "GameObject", 0, 1},
        {"derived", nullptr, 0, 1},
        {"looped", nullptr, 0, 0},
        {"compBase", "Component", 0, 1}, // ordinary access on the end's metatable
        {"ends", nullptr, 0, 1},
        {"ends", "number", 0, 0},
        {"nothing", nullptr, 0, 0},
    };
    for (const Case& c : cases)
    {
        lua_pushinteger(L, 1);
        lua_getglobal(L, c.global);
        std::string label = std::string(c.global) + "/" + (c.name ? c.name : "(null)");
        EXPECT_EQ(c.typename_, qev_lua_check_typename(L, -1, c.name)) << label;
        EXPECT_EQ(2, lua_gettop(L)) << label;
        EXPECT_EQ(c.classOrSubclass, qev_lua_is_class_or_subclass(L, 2, c.name)) << label;
        EXPECT_EQ(2, lua_gettop(L)) << label;
        lua_settop(L, 0);
    }
    EXPECT_EQ(0, qev_lua_check_typename(L, 1, nullptr));
    EXPECT_EQ(0, qev_lua_is_class_or_subclass(L, -1, nullptr));
}
