#pragma once
// The shared test Lua state with the codec binding of CodecLuaBinding.h and two Lua helpers:
//   check(got, want, what)   raises "what: got <got>, want <want>" unless equal
//   same(a, b)               deep equality; numbers must also agree in subtype (integer or float)
#include <string>
#include "network/gamenet/Tests/CodecLuaBinding.h"
#include "network/lualib/Tests/LuaTestState.h"

class CodecLuaState : public LuaTestState
{
public:
    CodecLuaState() : L(get())
    {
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

    // Runs a chunk and empties the stack; returns its error message, or "" when it ran through.
    std::string Run(const std::string& code)
    {
        std::string error = LuaTestState::Run(code, "=codec-test");
        lua_settop(L, 0);
        return error;
    }

    lua_State* L;
};
