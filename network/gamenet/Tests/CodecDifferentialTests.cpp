// Runs the committed table codec_cases.lua (made by gen_codec_cases.py with Python's struct) through
// the codec: each case's encoding must equal the table's bytes, which must also equal what Lua's own
// string.pack makes of the case's format and arguments, and decoding them must give the table's
// message.
#include <gtest/gtest.h>
#include <string>
#include "network/gamenet/Tests/GameServerProcess.h"
#include "network/gamenet/Tests/CodecLuaState.h"

namespace
{
const char kCodecDifferentialDriver[] = R"~(
local cases = dofile(...)
local failures = {}
local function fail(case, what) failures[#failures + 1] = case.name .. ": " .. what end
for _, case in ipairs(cases) do
    local codec = gamenet_codec()
    proto = case.proto
    local registered = codec:register(100, case.specs)
    proto = nil
    if registered ~= 1 then
        fail(case, "registration failed")
    else
        local bytes = codec:encode(1, 100, case.value)
        if case.fails then
            if bytes ~= nil then fail(case, "encoded although it must fail (" .. case.fails .. ")") end
        elseif bytes == nil then
            fail(case, "encoding failed")
        else
            if case.hex then
                if hex(bytes) ~= case.hex then fail(case, "encoded " .. hex(bytes) .. ", want " .. case.hex) end
                if case.fmt then
                    local packed = hex(string.pack(case.fmt, table.unpack(case.args)))
                    if packed ~= case.hex then fail(case, "string.pack gives " .. packed) end
                end
            elseif #bytes ~= case.len or crc32(bytes) ~= case.crc then
                fail(case, string.format("encoded %d bytes with crc %d, want %d with %d", #bytes, crc32(bytes),
                                         case.len, case.crc))
            end
            local decoded = codec:decode(100, bytes)
            if case.decoded == false then
                if decoded ~= nil then fail(case, "decoded although it must fail") end
            elseif not same(decoded, case.decoded) then
                fail(case, "decoded table differs")
            end
        end
    end
end
return #cases, failures
)~";
}

TEST(MessageSchemaCodec, AgreesWithPythonStructAndLuaStringPack)
{
    CodecLuaState lua;
    std::string path = GameNetTestFilePath("codec_cases.lua");
    ASSERT_EQ(LUA_OK, luaL_loadstring(lua.L, kCodecDifferentialDriver));
    lua_pushstring(lua.L, path.c_str());
    ASSERT_EQ(LUA_OK, lua_pcall(lua.L, 1, 2, 0)) << lua_tostring(lua.L, -1);
    EXPECT_GT(lua_tointeger(lua.L, 1), 300);
    lua_Integer failures = luaL_len(lua.L, 2);
    for (lua_Integer i = 1; i <= failures; ++i)
    {
        lua_rawgeti(lua.L, 2, i);
        ADD_FAILURE() << lua_tostring(lua.L, -1);
        lua_pop(lua.L, 1);
    }
}
