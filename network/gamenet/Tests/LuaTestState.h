#pragma once
// A Lua state for the network library's tests: standard libraries, the codec binding of
// CodecLuaBinding.h and a few helpers:
//   check(got, want, what)   raises "what: got <got>, want <want>" unless equal
//   same(a, b)               deep equality; numbers must also agree in subtype (integer or float)
#include <string>
#include "network/gamenet/Tests/CodecLuaBinding.h"

class LuaTestState
{
public:
    LuaTestState()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        CodecLuaBinding::Open(L);
        Run(R"~(
            function same(a, b)
                if type(a) ~= type(b) then return false end
                if type(a) == "number" then
                    return math.type(a) == math.type(b) and (a == b or (a ~= a and b ~= b))
                end
                if type(a) ~= "table" then return a == b end
                for k, v in pairs(a) do if not same(v, b[k]) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end
            function check(got, want, what)
                if not same(got, want) then
                    error(string.format("%s: got %s, want %s", what, tostring(got), tostring(want)), 2)
                end
            end
        )~");
    }
    ~LuaTestState() { lua_close(L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    // Runs a chunk; returns its error message, or an empty string when it ran through.
    std::string Run(const std::string& code)
    {
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            const char* text = lua_tostring(L, -1);
            error = text != nullptr ? text : "(error object)";
        }
        lua_settop(L, 0);
        return error;
    }

    lua_State* L;
};
