#pragma once
// A grid wired to a real Lua state whose enter and leave handlers are C closures that record each call.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "network/aoi/AoiGrid.h"
#include "network/lualib/Tests/LuaTestState.h"

namespace AoiGridTestsLocal
{
struct AoiEvent
{
    std::string kind; // "enter", "leave" or "query"
    int32_t watcher;
    std::vector<int32_t> keys; // sorted: the grid gives no order within a cell

    bool operator==(const AoiEvent& other) const
    {
        return kind == other.kind && watcher == other.watcher && keys == other.keys;
    }
};

inline std::ostream& operator<<(std::ostream& out, const AoiEvent& event)
{
    out << event.kind << "(" << event.watcher << ", {";
    for (size_t i = 0; i < event.keys.size(); ++i)
        out << (i ? ", " : "") << event.keys[i];
    return out << "})";
}

class AoiGridTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_grid = qev_aoi_create();
        m_enterRef = RecorderRef("enter");
        m_leaveRef = RecorderRef("leave");
        m_queryRef = RecorderRef("query");
        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        m_tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
        qev_aoi_set_lua_state(m_grid, L, m_tracebackRef);
        qev_aoi_set_handlers(m_grid, m_enterRef, m_leaveRef);
    }

    void TearDown() override { qev_aoi_destroy(m_grid); }

    // A registry reference to a C closure that records (watcher id, keys) under the given kind.
    int RecorderRef(const char* kind)
    {
        lua_pushlightuserdata(L, this);
        lua_pushstring(L, kind);
        lua_pushcclosure(L, &AoiGridTest::Record, 2);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // A registry reference to a Lua function given as source text.
    int LuaFunctionRef(const std::string& source)
    {
        EXPECT_EQ(LUA_OK, luaL_dostring(L, ("return " + source).c_str())) << lua_tostring(L, -1);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    std::vector<AoiEvent> Take() { return std::exchange(m_events, {}); }

    std::vector<AoiEvent> UpdateAndTake()
    {
        qev_aoi_update(m_grid);
        EXPECT_EQ(0, lua_gettop(L)) << "the update left values on the stack";
        return Take();
    }

    static int Record(lua_State* S)
    {
        auto* self = static_cast<AoiGridTest*>(lua_touserdata(S, lua_upvalueindex(1)));
        AoiEvent event{lua_tostring(S, lua_upvalueindex(2)), static_cast<int32_t>(lua_tointeger(S, 1)), {}};
        EXPECT_EQ(LUA_TTABLE, lua_type(S, 2));
        lua_Integer count = static_cast<lua_Integer>(lua_rawlen(S, 2));
        for (lua_Integer i = 1; i <= count; ++i)
        {
            lua_rawgeti(S, 2, i);
            event.keys.push_back(static_cast<int32_t>(lua_tointeger(S, -1)));
            lua_pop(S, 1);
        }
        std::sort(event.keys.begin(), event.keys.end());
        self->m_events.push_back(std::move(event));
        if (self->m_onEvent)
            self->m_onEvent(self->m_events.back());
        return 0;
    }

    LuaTestState L;
    AoiGrid* m_grid = nullptr;
    int m_enterRef = 0, m_leaveRef = 0, m_queryRef = 0, m_tracebackRef = 0;
    std::vector<AoiEvent> m_events;
    std::function<void(const AoiEvent&)> m_onEvent;
};
} // namespace AoiGridTestsLocal
using AoiGridTestsLocal::AoiEvent;
using AoiGridTestsLocal::AoiGridTest;
