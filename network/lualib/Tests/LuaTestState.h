#pragma once
// A real Lua state for the native core library's tests, with helpers to run chunks and to call C++ code
// under a protected call (a Lua error raised inside comes back as its message).
#include <functional>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <string>

class LuaTestState
{
  public:
    LuaTestState() : m_L(luaL_newstate()) { luaL_openlibs(m_L); }
    ~LuaTestState() { lua_close(m_L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    lua_State* get() const { return m_L; }
    operator lua_State*() const { return m_L; }

    // Runs a chunk; returns "" on success or the error message.
    std::string Run(const std::string& chunk, const char* name = "=test")
    {
        if (luaL_loadbuffer(m_L, chunk.data(), chunk.size(), name) != LUA_OK ||
            lua_pcall(m_L, 0, 0, 0) != LUA_OK)
            return PopError();
        return "";
    }

    // Runs body inside a protected call on this state; returns "" or the Lua error's message. The body
    // sees the stack of a fresh C function (empty), and what it leaves there is dropped.
    std::string Protected(const std::function<void(lua_State*)>& body)
    {
        lua_pushcfunction(m_L, &LuaTestState::CallBody);
        lua_pushlightuserdata(m_L, const_cast<std::function<void(lua_State*)>*>(&body));
        if (lua_pcall(m_L, 1, 0, 0) != LUA_OK)
            return PopError();
        return "";
    }

    // Reads a global number (for results that scripts leave behind).
    double Number(const char* global)
    {
        lua_getglobal(m_L, global);
        double value = lua_tonumber(m_L, -1);
        lua_pop(m_L, 1);
        return value;
    }

  private:
    static int CallBody(lua_State* L)
    {
        auto* body = static_cast<std::function<void(lua_State*)>*>(lua_touserdata(L, 1));
        lua_remove(L, 1);
        (*body)(L);
        return 0;
    }

    std::string PopError()
    {
        const char* text = lua_tostring(m_L, -1);
        std::string message = text != nullptr ? text : "(non-string error)";
        lua_pop(m_L, 1);
        return message;
    }

    lua_State* m_L;
};
