#include <gtest/gtest.h>
#include <string>
#include "network/lualib/LuaHelpers.h"
#include "network/lualib/Tests/LuaTestState.h"

TEST(LuaApiWrappers, StringsCrossWithTheirLengthAndEmbeddedZeros)
{
    LuaTestState L;
    const char bytes[] = {'a', '\0', 'b', '\xff'};
    qev_lua_pushlstring(L, bytes, 4);
    int32_t length = -1;
    const char* text = qev_lua_tolstring(L, -1, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(4, length);
    EXPECT_EQ(std::string(bytes, 4), std::string(text, length));
    EXPECT_EQ(4u, qev_lua_rawlen(L, -1));
    lua_setglobal(L, "s");
    EXPECT_EQ("", L.Run("assert(s == 'a\\0b\\255')"));

    // Numbers are converted in place, as lua_tolstring does; other values give null and length 0.
    lua_pushinteger(L, 1234);
    text = qev_lua_tolstring(L, -1, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("1234", std::string(text, length));
    EXPECT_EQ(LUA_TSTRING, lua_type(L, -1));
    lua_newtable(L);
    length = 99;
    EXPECT_EQ(nullptr, qev_lua_tolstring(L, -1, &length));
    EXPECT_EQ(0, length);
    length = 99;
    EXPECT_EQ(nullptr, qev_lua_tolstring(L, -3, &length)); // names no slot
    EXPECT_EQ(0, length);
    lua_settop(L, 0);

    qev_lua_pushlstring(L, nullptr, 0);
    EXPECT_EQ(0u, qev_lua_rawlen(L, -1));
    EXPECT_EQ(LUA_TSTRING, lua_type(L, -1));
    lua_settop(L, 0);
    for (int32_t bad : {-1, 5})
    {
        std::string error =
            L.Protected([&](lua_State* S) { qev_lua_pushlstring(S, bad < 0 ? "x" : nullptr, bad); });
        EXPECT_NE(std::string::npos, error.find("invalid buffer")) << error;
    }
}

TEST(LuaApiWrappers, RawLengthOfEachKindOfValue)
{
    LuaTestState L;
    ASSERT_EQ("", L.Run("t = setmetatable({1, 2, 3}, { __len = function() return 100 end })"));
    lua_getglobal(L, "t");
    EXPECT_EQ(3u, qev_lua_rawlen(L, -1));
    qev_lua_new_ref_userdata(L, 1);
    EXPECT_EQ(4u, qev_lua_rawlen(L, -1));
    lua_pushnumber(L, 12.5);
    EXPECT_EQ(0u, qev_lua_rawlen(L, -1));
    lua_pushboolean(L, 1);
    EXPECT_EQ(0u, qev_lua_rawlen(L, -1));
    EXPECT_EQ(0u, qev_lua_rawlen(L, 9));
    lua_settop(L, 0);
}

TEST(LuaApiWrappers, LoadBufferTakesTextChunksOnly)
{
    LuaTestState L;
    const std::string text = "return 6 * 7";
    ASSERT_EQ(LUA_OK, qev_lua_loadbuffer(L, text.data(), static_cast<int32_t>(text.size()), "=answer"));
    ASSERT_EQ(LUA_OK, lua_pcall(L, 0, 1, 0));
    EXPECT_EQ(42, lua_tointeger(L, -1));
    lua_settop(L, 0);

    // A precompiled chunk made by string.dump is refused.
    ASSERT_EQ("", L.Run("dumped = string.dump(function() return 'from binary' end)"));
    lua_getglobal(L, "dumped");
    int32_t length = 0;
    const char* binary = qev_lua_tolstring(L, -1, &length);
    EXPECT_EQ(LUA_ERRSYNTAX, qev_lua_loadbuffer(L, binary, length, "=binary"));
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("binary chunk")) << lua_tostring(L, -1);
    lua_settop(L, 0);

    const std::string broken = "return +";
    EXPECT_EQ(LUA_ERRSYNTAX,
              qev_lua_loadbuffer(L, broken.data(), static_cast<int32_t>(broken.size()), "=broken"));
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("broken:1:"));
    lua_settop(L, 0);

    // A cut binary chunk is refused by Lua's loader, not read past its end.
    lua_getglobal(L, "dumped");
    binary = qev_lua_tolstring(L, -1, &length);
    EXPECT_NE(LUA_OK, qev_lua_loadbuffer(L, binary, length / 2, "=cut"));
    lua_settop(L, 0);

    EXPECT_EQ(LUA_ERRSYNTAX, qev_lua_loadbuffer(L, "x", -1, "=negative"));
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("invalid chunk buffer"));
    lua_settop(L, 0);
    EXPECT_EQ(LUA_OK, qev_lua_loadbuffer(L, nullptr, 0, "=empty"));
    lua_settop(L, 0);
}

namespace
{
// A C function as the managed binding layer writes one: it yields its arguments through the helper.
int YieldArguments(lua_State* L)
{
    return qev_lua_yield(L, lua_gettop(L));
}

int YieldTooMany(lua_State* L)
{
    return qev_lua_yield(L, lua_gettop(L) + 1);
}
} // namespace

TEST(LuaApiWrappers, YieldHandsValuesOutAndReturnsTheResumeValue)
{
    LuaTestState L;
    lua_register(L, "yieldArguments", &YieldArguments);
    lua_register(L, "yieldTooMany", &YieldTooMany);
    ASSERT_EQ("", L.Run(R"(
        local co = coroutine.create(function(a)
            local back = yieldArguments(a, a + 1)
            return back * 2
        end)
        local ok, x, y = coroutine.resume(co, 10)
        assert(ok and x == 10 and y == 11, tostring(x))
        local ok2, result = coroutine.resume(co, 21)
        assert(ok2 and result == 42, tostring(result))
        assert(coroutine.status(co) == 'dead')
    )"));
    std::string error = L.Run("yieldArguments(1)");
    EXPECT_NE(std::string::npos, error.find("outside a coroutine")) << error;
    error =
        L.Run("local ok, e = coroutine.resume(coroutine.create(function() yieldTooMany(1) end)) error(e)");
    EXPECT_NE(std::string::npos, error.find("2 results asked for, 1 values")) << error;
}

TEST(LuaApiWrappers, GetPreloadLeavesTheStackAndRaisesWithoutPackage)
{
    LuaTestState L;
    lua_pushinteger(L, 5);
    EXPECT_EQ("", L.Protected([](lua_State* S) { qev_lua_get_preload(S); }));
    qev_lua_get_preload(L);
    EXPECT_EQ(1, lua_gettop(L));
    lua_settop(L, 0);
    ASSERT_EQ("", L.Run("package = nil"));
    std::string error = L.Protected([](lua_State* S) { qev_lua_get_preload(S); });
    EXPECT_NE(std::string::npos, error.find("attempt to index")) << error;
}
