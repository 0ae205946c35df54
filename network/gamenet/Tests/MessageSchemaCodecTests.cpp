#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "network/gamenet/FieldSpecParser.h"
#include "network/gamenet/MessageSchemaCodec.h"
#include "network/gamenet/Tests/CodecLuaState.h"
#include "network/tools/GameTool.h"

namespace
{
struct CodecRoundTripCase
{
    const char* name;
    const char* specs;    // Lua expression: the field-spec list
    const char* value;    // Lua expression: the message table
    const char* hex;      // expected encoding; null: the encoding fails
    const char* decoded;  // Lua expression: decoding of hex; null: the decoding fails
};

const CodecRoundTripCase kCodecRoundTripCases[] = {
    {"mixed scalars", R"~({"a__C", "b__h", "c__s"})~", "{a = 300, b = -2, c = 'hi'}", "2CFFFE00026869",
     "{a = 44, b = -2, c = 'hi'}"},
    {"I decodes unsigned", R"~({"v__I"})~", "{v = -1}", "FFFFFFFF", "{v = 4294967295}"},
    {"i decodes signed", R"~({"v__i"})~", "{v = -1}", "FFFFFFFF", "{v = -1}"},
    {"L and l are signed 64-bit", R"~({"a__L", "b__l"})~", "{a = -2, b = math.maxinteger}",
     "FFFFFFFFFFFFFFFE7FFFFFFFFFFFFFFF", "{a = -2, b = math.maxinteger}"},
    {"float widens to a Lua float", R"~({"v__f"})~", "{v = 1.5}", "3FC00000", "{v = 1.5}"},
    {"float from an integer", R"~({"v__f"})~", "{v = 2}", "40000000", "{v = 2.0}"},
    {"missing fields are zero and empty", R"~({"a__I", "s__s", "f__f"})~", "{}", "00000000000000000000",
     "{a = 0, s = '', f = 0.0}"},
    {"numbers become text in a string field", R"~({"s__s"})~", "{s = 42}", "00023432", "{s = '42'}"},
    {"non-integral float in an integer field is 0", R"~({"v__H"})~", "{v = 2.5}", "0000", "{v = 0}"},
    {"numeric string in an integer field", R"~({"v__H"})~", "{v = '0x10'}", "0010", "{v = 16}"},
    {"list of records", R"~({"pos__T__x@H##y@C"})~", "{pos = {{x = 1, y = 2}, {x = 3, y = 4}}}", "0002000102000304",
     "{pos = {{x = 1, y = 2}, {x = 3, y = 4}}}"},
    {"empty list", R"~({"pos__T__x@H##y@C"})~", "{pos = {}}", "0000", "{pos = {}}"},
    {"list element that is not a table", R"~({"pos__T__x@H"})~", "{pos = {{x = 1}, 5}}", nullptr, nullptr},
    {"list that is not a table", R"~({"pos__T__x@H"})~", "{pos = 5}", nullptr, nullptr},
    {"missing record fails", R"~({"hp__D"})~", "{}", nullptr, nullptr},
    // A record without sub-fields takes no bytes; an empty payload for a schema with fields fails.
    {"record without sub-fields", R"~({"hp__D"})~", "{hp = {}}", "", nullptr},
    {"no fields at all", "{}", "{whatever = 1}", "", "{}"},
    {"unknown type letter", R"~({"x__Z"})~", "{x = 1}", nullptr, nullptr},
    {"extra characters after the type letter", R"~({"flag__Cx"})~", "{flag = 7}", "07", "{flag = 7}"},
    {"__index supplies the values", R"~({"a__C", "b__C"})~", "setmetatable({}, {__index = function(t, k) return #k + 4 end})",
     "0505", "{a = 5, b = 5}"},
    {"inline record field inside a list", R"~({"l__T__a@C##r@D"})~", "{l = {{a = 1, r = {}}}}", "000101",
     "{l = {{a = 1, r = {}}}}"},
};

TEST(MessageSchemaCodec, EncodesAndDecodesTheGoldenCases)
{
    CodecLuaState lua;
    for (const CodecRoundTripCase& c : kCodecRoundTripCases)
    {
        std::string code = std::string("local c = gamenet_codec()\n") + "check(c:register(1, " + c.specs +
                           "), 1, 'register')\n" + "local bytes = c:encode(9, 1, " + c.value + ")\n";
        if (c.hex == nullptr)
            code += "check(bytes, nil, 'encoding')\n";
        else
            code += std::string("check(bytes and hex(bytes), '") + c.hex + "', 'encoding')\n" +
                    "check(c:decode(1, bytes), " + (c.decoded ? c.decoded : "nil") + ", 'decoding')\n";
        EXPECT_EQ("", lua.Run(code)) << c.name;
    }
}

struct CodecDecodeCase
{
    const char* name;
    const char* specs;
    const char* hex;
    const char* decoded;  // null: fails
};

const CodecDecodeCase kCodecDecodeCases[] = {
    {"payload one byte short", R"~({"a__C", "b__h", "c__s"})~", "2CFFFE000268", nullptr},
    {"extra trailing bytes are ignored", R"~({"a__C", "b__h", "c__s"})~", "2CFFFE00026869AABB", "{a = 44, b = -2, c = 'hi'}"},
    {"string count beyond the payload", R"~({"s__s"})~", "00036869", nullptr},
    {"string count 0x8000 beyond the payload", R"~({"s__s"})~", "8000" , nullptr},
    {"string count 0xFFFF beyond the payload", R"~({"s__s"})~", "FFFF6869", nullptr},
    {"string count missing", R"~({"s__s"})~", "00", nullptr},
    {"list count 0xFFFF beyond the payload", R"~({"l__T__v@C", "a__C"})~", "FFFF01", nullptr},
    {"list count 0x8000 beyond the payload", R"~({"l__T__v@C"})~", "80000102", nullptr},
    {"list element cut short", R"~({"l__T__v@C"})~", "000201", nullptr},
    {"list count beyond what the bytes can hold", R"~({"l__T__v@I"})~", "7FFF00000001", nullptr},
    {"list of records without bytes", R"~({"l__T__e@D"})~", "0003", "{l = {{e = {}}, {e = {}}, {e = {}}}}"},
    {"repeated names keep the later value", R"~({"a__C", "a__H"})~", "010002", "{a = 2}"},
    {"empty payload, no fields", "{}", "", "{}"},
    {"trailing bytes, no fields", "{}", "00", "{}"},
    {"empty payload with fields", R"~({"a__C"})~", "", nullptr},
    {"unknown type letter", R"~({"x__Z"})~", "00", nullptr},
    {"float bits", R"~({"v__f"})~", "7F800000", "{v = math.huge}"},
};

TEST(MessageSchemaCodec, DecodesOnlyWhatThePayloadHolds)
{
    CodecLuaState lua;
    for (const CodecDecodeCase& c : kCodecDecodeCases)
    {
        std::string code = std::string("local c = gamenet_codec()\n") + "check(c:register(3, " + c.specs +
                           "), 1, 'register')\n" + "local top = select('#', c:decode(3, unhex('" + c.hex + "')))\n" +
                           "check(c:decode(3, unhex('" + c.hex + "')), " + (c.decoded ? c.decoded : "nil") +
                           ", 'decoding')\n" + "check(top, " + (c.decoded ? "1" : "0") + ", 'results')\n";
        EXPECT_EQ("", lua.Run(code)) << c.name;
    }
    EXPECT_EQ("", lua.Run("check(gamenet_codec():decode(77, '\\1'), nil, 'no schema for the id')"));
    // Records that take no bytes cost nothing to send: their number per message is bounded.
    EXPECT_EQ("", lua.Run(R"~(
        local c = gamenet_codec()
        check(c:register(9, {"l__T__e@D", "m__T__e@D", "n__T__e@D"}), 1, "register")
        local t = c:decode(9, unhex("7FFF7FFF0002"))
        check(#t.l + #t.m + #t.n, 65536, "empty records up to the bound")
        check(c:decode(9, unhex("7FFF7FFF0003")), nil, "one past the bound")
    )~"));
}

TEST(MessageSchemaCodec, CountsFromThirtyTwoKiBUpAreUnsignedBothWays)
{
    // The encoder writes string and list counts up to 65535; the decoder reads them back whole, checked
    // against string.pack's encoding of the same message.
    CodecLuaState lua;
    EXPECT_EQ("", lua.Run(R"~(
        local c = gamenet_codec()
        check(c:register(1, {"s__s", "after__H"}), 1, "register s")
        for _, n in ipairs({32767, 32768, 40000, 65535}) do
            local message = {s = ("q"):rep(n), after = 513}
            local bytes = c:encode(1, 1, message)
            check(bytes, string.pack(">s2I2", message.s, 513), "string of " .. n .. " bytes")
            check(c:decode(1, bytes), message, "decoded string of " .. n .. " bytes")
        end
        check(c:register(2, {"l__T__v@C", "after__H"}), 1, "register l")
        for _, n in ipairs({32768, 65535}) do
            local list, bytes = {}, {}
            for i = 1, n do list[i] = {v = i % 256} bytes[i] = string.char(i % 256) end
            local encoded = c:encode(1, 2, {l = list, after = 7})
            check(encoded, string.pack(">I2", n) .. table.concat(bytes) .. string.pack(">I2", 7), "list of " .. n)
            check(c:decode(2, encoded), {l = list, after = 7}, "decoded list of " .. n)
        end
    )~"));
}

TEST(MessageSchemaCodec, DecodeLeavesTheStackBalanced)
{
    CodecLuaState lua;
    MessageSchemaCodec codec;
    ASSERT_EQ("", lua.Run("specs = {'a__C', 'n__U(N)', 'l__T__v@h##s@s'} proto = {N = {'x__I', 'y__s'}}"));
    lua_pushnil(lua.L);
    lua_pushinteger(lua.L, 4);
    lua_getglobal(lua.L, "specs");
    ASSERT_EQ(1, codec.RegisterSchema(lua.L));
    lua_settop(lua.L, 0);

    const uint8_t good[] = {1, 0, 0, 0, 2, 0, 1, 'a', 0, 1, 0, 5, 0, 2, 'h', 'i'};
    // Every prefix shorter than the whole message fails and pushes nothing.
    for (size_t length = 0; length < sizeof(good); ++length)
    {
        EXPECT_EQ(0, codec.Decode(lua.L, 4, good, int32_t(length))) << length;
        EXPECT_EQ(0, lua_gettop(lua.L)) << length;
    }
    ASSERT_EQ(1, codec.Decode(lua.L, 4, good, sizeof(good)));
    EXPECT_EQ(1, lua_gettop(lua.L));
    lua_setglobal(lua.L, "decoded");
    EXPECT_EQ("", lua.Run("check(decoded, {a = 1, n = {x = 2, y = 'a'}, l = {{v = 5, s = 'hi'}}}, 'decoded')"));
}

struct CodecRegisterCase
{
    const char* name;
    const char* setup;  // Lua statements run before the registration
    const char* id;
    const char* specs;
    int result;
};

const CodecRegisterCase kCodecRegisterCases[] = {
    {"no separator", "", "1", R"~({"hp"})~", 0},
    {"sub-schema text too short", "", "1", R"~({"hp__D("})~", 0},
    {"list without sub-fields", "", "1", R"~({"pos__T"})~", 0},
    {"bare record", "", "1", R"~({"hp__D", "mp__U"})~", 1},
    {"number entry", "", "1", "{42}", 0},
    {"table entry", "", "1", "{{}}", 0},
    {"name with @", "", "1", R"~({"x@y__C"})~", 0},
    {"empty type piece", "", "1", R"~({"a____C"})~", 0},
    {"trailing separator", "", "1", R"~({"a__"})~", 0},
    {"empty name", "", "1", R"~({"__C"})~", 1},
    {"extra pieces are ignored", "", "1", R"~({"a__C__junk"})~", 1},
    {"empty list", "", "1", "{}", 1},
    {"id as a numeric string", "", "'7'", R"~({"a__C"})~", 1},
    {"id not a number", "", "'x'", R"~({"a__C"})~", 0},
    {"specs not a table", "", "1", "'a__C'", 0},
    {"proto missing", "proto = nil", "1", R"~({"a__U(Item)"})~", 0},
    {"proto entry missing", "proto = {}", "1", R"~({"a__U(Item)"})~", 0},
    {"proto entry not a table", "proto = {Item = 'x'}", "1", R"~({"a__U(Item)"})~", 0},
    {"sub-schema used twice", "proto = {Item = {'id__I'}}", "1", R"~({"a__U(Item)", "b__D[Item]"})~", 1},
    {"sub-schema containing itself", "proto = {A = {'x__C', 'a__D(A)'}}", "1", R"~({"a__U(A)"})~", 0},
    {"sub-schemas containing each other", "proto = {A = {'b__D(B)'}, B = {'l__T__a@U(A)'}}", "1", R"~({"a__U(A)"})~", 0},
    {"chain of 20 sub-schemas", "proto = {} for i = 1, 19 do proto['P' .. i] = {'n__D(P' .. (i + 1) .. ')'} end proto.P20 = {'v__C'}",
     "1", R"~({"a__U(P1)"})~", 1},
    {"chain of 40 sub-schemas", "proto = {} for i = 1, 39 do proto['P' .. i] = {'n__D(P' .. (i + 1) .. ')'} end proto.P40 = {'v__C'}",
     "1", R"~({"a__U(P1)"})~", 0},
};

TEST(MessageSchemaCodec, RegistrationParsesTheFieldSpecs)
{
    CodecLuaState lua;
    for (const CodecRegisterCase& c : kCodecRegisterCases)
    {
        std::string code = std::string(c.setup) + "\nlocal c = gamenet_codec()\n" + "check(c:register(" + c.id + ", " +
                           c.specs + "), " + std::to_string(c.result) + ", 'register')\n";
        EXPECT_EQ("", lua.Run(code)) << c.name;
    }
}

TEST(MessageSchemaCodec, ProtoSubSchemasAreCopiedAtRegistration)
{
    CodecLuaState lua;
    EXPECT_EQ("", lua.Run(R"~(
        local c = gamenet_codec()
        proto = {Item = {"id__I", "n__H"}}
        check(c:register(5, {"it__D(Item)"}), 1, "register")
        proto = nil
        local bytes = c:encode(1, 5, {it = {id = 9, n = 4}})
        check(hex(bytes), "000000090004", "encoding")
        check(c:decode(5, bytes), {it = {id = 9, n = 4}}, "decoding")
    )~"));
}

TEST(MessageSchemaCodec, ASubSchemaEntryThatDoesNotParseFailsTheRegistration)
{
    // As at the top level: a field left out of a sub-schema would be missing on the wire.
    struct BadProtoCase
    {
        const char* name;
        const char* proto;
    };
    const BadProtoCase cases[] = {
        {"a spec without separator", R"~({Item = {"id__I", "bad", "n__H"}})~"},
        {"the last entry", R"~({Item = {"id__I", "n__H", "pos__T"}})~"},
        {"an entry that is no string", R"~({Item = {"id__I", {}, "n__H"}})~"},
        {"a hole in the list", R"~({Item = setmetatable({"id__I"}, {__len = function() return 2 end})})~"},
        {"two levels down", R"~({Item = {"id__I", "sub__U(Sub)"}, Sub = {"ok__C", "x@y__C"}})~"},
        {"inside a list's record", R"~({Item = {"id__I", "l__T__e@U(Sub)"}, Sub = {"hp"}})~"},
    };
    CodecLuaState lua;
    for (const BadProtoCase& c : cases)
        EXPECT_EQ("", lua.Run(std::string("proto = ") + c.proto + R"~(
            local c = gamenet_codec()
            check(c:register(5, {"a__C", "it__D(Item)"}), 0, "register")
            check(c:encode(1, 5, {a = 1, it = {id = 9, n = 4}}), nil, "nothing was registered")
            proto = {Item = {"id__I"}}
            check(c:register(5, {"a__C", "it__D(Item)"}), 1, "a good list registers afterwards")
        )~")) << c.name;
}

TEST(MessageSchemaCodec, FirstRegistrationOfAnIdWins)
{
    CodecLuaState lua;
    EXPECT_EQ("", lua.Run(R"~(
        local c = gamenet_codec()
        check(c:register(7, {"a__C"}), 1, "first")
        check(c:register(7, {"a__I"}), 1, "second")
        check(c:register(7, {"hp"}), 0, "a bad second list still fails")
        check(hex(c:encode(1, 7, {a = 1})), "01", "the first schema stays")
        check(c:encode(1, 8, {a = 1}), nil, "no schema")
        check(c:encode('x', 7, {a = 1}), nil, "net id not a number")
        check(c:encode(1, 7, 'x'), nil, "message not a table")
    )~"));
}

TEST(MessageSchemaCodec, LuaErrorsOfMetamethodsReachTheScript)
{
    CodecLuaState lua;
    EXPECT_EQ("", lua.Run(R"~(
        local c = gamenet_codec()
        local ok, err = pcall(c.register, c, 1, setmetatable({}, {__len = function() error("len boom") end}))
        check(ok, false, "register raised")
        assert(tostring(err):find("len boom"), err)
        check(c:register(2, {"a__C", "l__T__v@C"}), 1, "register")
        ok, err = pcall(c.encode, c, 1, 2, setmetatable({}, {__index = function() error("index boom") end}))
        check(ok, false, "encode raised")
        assert(tostring(err):find("index boom"), err)
        ok, err = pcall(c.encode, c, 1, 2, {a = 1, l = setmetatable({}, {__len = function() error("list boom") end})})
        assert(not ok and tostring(err):find("list boom"), err)
        -- The codec is usable afterwards.
        check(hex(c:encode(1, 2, {a = 3, l = {{v = 4}}})), "03000104", "encoding after errors")
    )~"));
}

std::vector<std::string> gCodecTestLog;
void CollectCodecTestLog(const char* text)
{
    gCodecTestLog.push_back(text);
}

TEST(MessageSchemaCodec, OversizedValuesAreRefusedWithAnError)
{
    CodecLuaState lua;
    gCodecTestLog.clear();
    qev_tool_set_logger(&CollectCodecTestLog);
    EXPECT_EQ("", lua.Run(R"~(
        local c = gamenet_codec()
        check(c:register(1, {"s__s"}), 1, "register s")
        check(c:encode(1, 1, {s = ("x"):rep(65536)}), nil, "string over 65535 bytes")
        check(#c:encode(1, 1, {s = ("x"):rep(65535)}), 65537, "string of 65535 bytes")
        check(c:register(2, {"l__T__a@I##b@I"}), 1, "register l")
        local list = {}
        for i = 1, 20000 do list[i] = {a = i, b = i} end
        check(c:encode(1, 2, {l = list}), nil, "list over the 128 KB buffer")
        check(c:encode(1, 2, {l = setmetatable({}, {__len = function() return 70000 end})}), nil, "list over 65535")
        check(c:encode(1, 2, {l = setmetatable({}, {__len = function() return -1 end})}), nil, "negative length")
    )~"));
    qev_tool_set_logger(nullptr);
    ASSERT_EQ(5u, gCodecTestLog.size());
    EXPECT_NE(std::string::npos, gCodecTestLog[1].find("65535"));
    EXPECT_NE(std::string::npos, gCodecTestLog[2].find("131072"));
}

TEST(MessageSchemaCodec, SplitKeepsInnerEmptyPiecesAndDropsAnEmptyLastOne)
{
    struct SplitCase
    {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    const SplitCase cases[] = {
        {"a__C", "__", {"a", "C"}},
        {"a____C", "__", {"a", "", "C"}},
        {"a__C__", "__", {"a", "C"}},
        {"a__C____", "__", {"a", "C", ""}},
        {"", "__", {}},
        {"x@H##y@C##", "##", {"x@H", "y@C"}},
        {"a___C", "__", {"a", "_C"}},
    };
    for (const SplitCase& c : cases)
    {
        std::vector<std::string> got;
        for (std::string_view piece : SplitFieldSpec(c.text, c.separator))
            got.emplace_back(piece);
        EXPECT_EQ(c.pieces, got) << c.text;
    }
}
}
