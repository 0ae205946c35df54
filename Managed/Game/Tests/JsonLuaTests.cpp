// JSON and Lua tables: the decoder against Python's json and against Debian's lua-cjson (the same texts
// decoded by each and compared in one canonical form), the nesting limit, the flat object reader and writer,
// the server-answer pattern.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <lua.hpp>
#include "Managed/Game/Tools/JsonLua.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace
{
using VelmoGame::FlatObject;
using VelmoGame::JsonLua;

// The canonical form of json_reference.py, built from the Lua value on top of the stack.
// With `floats`, every number is written as a float (lua-cjson reads all numbers as floats); `null` is the
// value that stands for JSON's null (lua-cjson's sentinel): it is left out like a nil.
constexpr char kCanonical[] = R"lua(
local floats, null
local function canonical(v)
  local t = type(v)
  if v == nil or (null ~= nil and v == null) then return 'nil' end
  if t == 'boolean' then return 'b:' .. tostring(v) end
  if floats and t == 'number' then return string.format('f:%.17g', v) end
  if math.type(v) == 'integer' then return 'i:' .. v end
  if t == 'number' then return string.format('f:%.17g', v) end
  if t == 'string' then return 's:' .. v end
  if t == 'nil' then return 'nil' end
  local pairs_ = {}
  for k, x in pairs(v) do
    if not (null ~= nil and x == null) then
      local key = math.type(k) == 'integer' and ('n:' .. k) or ('s:' .. k)
      pairs_[#pairs_ + 1] = { key, canonical(x) }
    end
  end
  table.sort(pairs_, function(a, b) return a[1] < b[1] end)
  local parts = {}
  for i, p in ipairs(pairs_) do parts[i] = p[1] .. '=' .. p[2] end
  return '{' .. table.concat(parts, ';') .. '}'
end
return function(v, asFloats, nullValue) floats, null = asFloats, nullValue return canonical(v) end
)lua";

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += static_cast<char>(c);
        else if (c < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

// Random nested values with the awkward parts: nulls in arrays and objects, large and negative integers,
// fractions and exponents, escapes and non-ASCII text.
std::string RandomJson(std::mt19937& random, int depth)
{
    const int kind = static_cast<int>(random() % (depth > 3 ? 6 : 8));
    switch (kind)
    {
    case 0:
        return "null";
    case 1:
        return random() % 2 ? "true" : "false";
    case 2:
    {
        const int64_t values[] = {0,         -1,       7, 2147483647, 2147483648LL, -9007199254740993LL,
                                  INT64_MAX, INT64_MIN};
        return std::to_string(values[random() % 8]);
    }
    case 3:
    {
        const char* values[] = {"0.5", "-1.25e-3", "1e300", "3.0", "12345.678", "-0.0", "2E2"};
        return values[random() % 7];
    }
    case 4:
    case 5:
    {
        const char* values[] = {"",           "plain",       "tab\there", "quote\"s", "caf\xC3\xA9",
                                "\\u escape", "\xE2\x82\xAC"};
        return JsonString(values[random() % 7]);
    }
    case 6:
    {
        std::string out = "[";
        const int n = static_cast<int>(random() % 5);
        for (int i = 0; i < n; ++i)
            out += (i ? "," : "") + RandomJson(random, depth + 1);
        return out + "]";
    }
    default:
    {
        std::string out = "{";
        const int n = static_cast<int>(random() % 5);
        for (int i = 0; i < n; ++i)
            out += (i ? "," : "") + JsonString("k" + std::to_string(i)) + ":" + RandomJson(random, depth + 1);
        return out + "}";
    }
    }
}

class JsonLuaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(luaL_dostring(L, kCanonical), LUA_OK);
        m_Canonical = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void TearDown() override { lua_close(L); }
    // "error: <message>" when LuaDecode answers false, else the canonical form of the value.
    std::string Decode(const std::string& text)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_Canonical);
        lua_pushcfunction(L, &JsonLua::LuaDecode);
        lua_pushlstring(L, text.data(), text.size());
        EXPECT_EQ(lua_pcall(L, 1, 2, 0), LUA_OK);
        std::string result;
        if (!lua_toboolean(L, -2))
            result = std::string("error: ") + lua_tostring(L, -1);
        else
        {
            lua_remove(L, -2); // the flag: the canonical function and the value stay
            if (lua_pcall(L, 1, 1, 0) == LUA_OK)
                result = lua_tostring(L, -1);
        }
        lua_settop(L, 0);
        return result;
    }
    lua_State* L = nullptr;
    int m_Canonical = LUA_NOREF;
};

std::vector<std::string> ReferenceTexts()
{
    std::vector<std::string> texts = {
        "[10, \"s\", null, true]",
        "{\"a\": {\"b\": [1, 2.5]}}",
        "42",
        "-7.5",
        "\"just text\"",
        "{\"n\": null, \"e\": {}, \"l\": []}",
        "[[[]]]",
        "{\"dup\": 1, \"dup\": 2}",
        "[18446744073709551615, -9223372036854775808]",
        "\"\\u00e9\\ud83d\\ude00\"",
    };
    std::mt19937 random(20261217);
    for (int i = 0; i < 300; ++i)
        texts.push_back(RandomJson(random, 0));
    return texts;
}

TEST_F(JsonLuaTest, DecodesLikePythonsJson)
{
    const std::vector<std::string> texts = ReferenceTexts();
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("json-cases-" + std::to_string(::getpid()));
    {
        std::ofstream out(input, std::ios::binary);
        out << "[";
        for (size_t i = 0; i < texts.size(); ++i)
            out << (i ? ",\n" : "") << JsonString(texts[i]);
        out << "]";
    }
    const std::string script = std::filesystem::path(__FILE__).parent_path() / "json_reference.py";
    FILE* pipe = ::popen(("python3 " + script + " " + input.string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> expected;
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe))
    {
        if (c == '\n')
            expected.push_back(line), line.clear();
        else
            line += static_cast<char>(c);
    }
    ::pclose(pipe);
    std::filesystem::remove(input);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(Decode(texts[i]), expected[i]) << texts[i];
}

// lua-cjson reads every number as a float and keeps nulls as its sentinel: both sides are compared with
// numbers as floats and nulls left out. Texts cjson refuses are refused by ours too.
TEST_F(JsonLuaTest, DecodesLikeLuaCjson)
{
    luaL_requiref(L, "cjson", &luaopen_cjson, 1);
    lua_getfield(L, -1, "null");
    const int null = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, 0);
    std::vector<std::string> texts = ReferenceTexts();
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "tru", "[1] x", "\"\\x\""})
        texts.push_back(bad);
    int compared = 0;
    for (const std::string& text : texts)
    {
        // Ours.
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_Canonical);
        lua_pushcfunction(L, &JsonLua::LuaDecode);
        lua_pushlstring(L, text.data(), text.size());
        ASSERT_EQ(lua_pcall(L, 1, 2, 0), LUA_OK);
        const bool oursOk = lua_toboolean(L, -2);
        lua_remove(L, -2);
        lua_pushboolean(L, 1);
        ASSERT_EQ(lua_pcall(L, 2, 1, 0), LUA_OK);
        const std::string ours = oursOk ? lua_tostring(L, -1) : "refused";
        lua_settop(L, 0);
        // lua-cjson's.
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_Canonical);
        lua_getglobal(L, "cjson");
        lua_getfield(L, -1, "decode");
        lua_remove(L, -2);
        lua_pushlstring(L, text.data(), text.size());
        const bool theirsOk = lua_pcall(L, 1, 1, 0) == LUA_OK;
        std::string theirs = "refused";
        if (theirsOk)
        {
            lua_pushboolean(L, 1);
            lua_rawgeti(L, LUA_REGISTRYINDEX, null);
            ASSERT_EQ(lua_pcall(L, 3, 1, 0), LUA_OK);
            theirs = lua_tostring(L, -1);
        }
        lua_settop(L, 0);
        EXPECT_EQ(ours, theirs) << text;
        compared += theirsOk ? 1 : 0;
    }
    EXPECT_GT(compared, 300) << "the reference decoded the corpus";
}

TEST_F(JsonLuaTest, RefusesMalformedTextAndDeepNesting)
{
    EXPECT_EQ(
        Decode(std::string(JsonLua::kMaxDepth, '[') + std::string(JsonLua::kMaxDepth, ']')).substr(0, 1),
        "{");
    EXPECT_NE(Decode(std::string(JsonLua::kMaxDepth + 1, '[')).find("deeper"), std::string::npos);
    EXPECT_NE(Decode(std::string(100000, '[')).find("deeper"), std::string::npos);
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "tru", "[1] x", "\"\\x\""})
        EXPECT_EQ(Decode(bad).substr(0, 6), "error:") << bad;
}

TEST(JsonFlatTest, ReadsFlatObjectsAndWritesThemBack)
{
    FlatObject values;
    EXPECT_TRUE(JsonLua::ParseFlatObject(R"({"a": "x", "n": -1.50, "t": true, "z": null})", values));
    EXPECT_EQ(values, (FlatObject{{"a", "x"}, {"n", "-1.50"}, {"t", "true"}, {"z", ""}}));
    FlatObject repeated;
    EXPECT_FALSE(JsonLua::ParseFlatObject(R"({"k": "1", "k": "2", "m": "3"})", repeated));
    EXPECT_EQ(repeated, (FlatObject{{"k", "1"}, {"m", "3"}})) << "the first value stays, reading goes on";
    std::string error;
    FlatObject broken;
    EXPECT_FALSE(JsonLua::ParseFlatObject("{\"a\": [", broken, &error));
    EXPECT_FALSE(error.empty());
    const FlatObject written = {{"b", "quote\" and \\ and \n"}, {"a", "2"}};
    const std::string text = JsonLua::WriteFlatObject(written);
    EXPECT_EQ(text, R"({"b":"quote\" and \\ and \n","a":"2"})");
    FlatObject back;
    EXPECT_TRUE(JsonLua::ParseFlatObject(text, back));
    EXPECT_EQ(back, written);
    EXPECT_TRUE(JsonLua::MatchesPattern(" {\"a\": 1}\n"));
    EXPECT_FALSE(JsonLua::MatchesPattern("[1]"));
}
} // namespace
