#include "Managed/Game/Tools/JsonLua.h"
#include <cstdio>
#include <regex>
#include <lua.hpp>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/GameContract.gen.h"

namespace VelmoGame
{
namespace
{
// Builds Lua values on the stack: each container is a table at a fixed stack slot; a finished value is
// stored into the container below it (arrays by their running count, objects under the pending key).
class LuaBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LuaBuilder>
{
  public:
    explicit LuaBuilder(lua_State* L) : m_L(L) {}

    bool Null()
    {
        if (m_Frames.empty())
            return Push([this] { lua_pushnil(m_L); });
        Frame& frame = m_Frames.back();
        if (frame.array)
            ++frame.count; // the index stays empty
        else
            lua_pop(m_L, 1); // the member's key
        return true;
    }
    bool Bool(bool b)
    {
        return Push([this, b] { lua_pushboolean(m_L, b ? 1 : 0); });
    }
    bool Int(int i) { return Integer(i); }
    bool Uint(unsigned u) { return Integer(u); }
    bool Int64(int64_t i) { return Integer(i); }
    bool Uint64(uint64_t u)
    {
        if (u > static_cast<uint64_t>(INT64_MAX))
            return Double(static_cast<double>(u));
        return Integer(static_cast<int64_t>(u));
    }
    bool Double(double d)
    {
        return Push([this, d] { lua_pushnumber(m_L, d); });
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return Push([this, text, length] { lua_pushlstring(m_L, text, length); });
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (!lua_checkstack(m_L, 4))
            return Refuse("the Lua stack is full");
        lua_pushlstring(m_L, text, length);
        return true;
    }
    bool StartObject() { return Open(false); }
    bool StartArray() { return Open(true); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    const std::string& Refusal() const { return m_Refusal; }

  private:
    struct Frame
    {
        int table;
        bool array;
        lua_Integer count;
    };

    bool Refuse(const char* why)
    {
        m_Refusal = why;
        return false;
    }
    template <class I> bool Integer(I value)
    {
        return Push([this, value] { lua_pushinteger(m_L, static_cast<lua_Integer>(value)); });
    }
    template <class PushValue> bool Push(PushValue&& push)
    {
        if (!lua_checkstack(m_L, 4))
            return Refuse("the Lua stack is full");
        push();
        Store();
        return true;
    }
    void Store()
    {
        if (m_Frames.empty())
            return; // the root value stays on the stack
        Frame& frame = m_Frames.back();
        if (frame.array)
            lua_rawseti(m_L, frame.table, ++frame.count);
        else
            lua_rawset(m_L, frame.table); // key and value above the table
    }
    bool Open(bool array)
    {
        if (static_cast<int>(m_Frames.size()) >= JsonLua::kMaxDepth)
            return Refuse("the JSON text nests deeper than the decoder allows");
        if (!lua_checkstack(m_L, 4))
            return Refuse("the Lua stack is full");
        lua_newtable(m_L);
        m_Frames.push_back({lua_gettop(m_L), array, 0});
        return true;
    }
    bool Close()
    {
        m_Frames.pop_back();
        Store();
        return true;
    }

    lua_State* m_L;
    std::vector<Frame> m_Frames;
    std::string m_Refusal;
};

// Flat reading: every scalar value under the last member name.
class FlatReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FlatReader>
{
  public:
    explicit FlatReader(FlatObject& values) : m_Values(values) {}
    bool Null() { return Add(std::string()); }
    bool Bool(bool b) { return Add(b ? "true" : "false"); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return Add(std::string(text, length));
    }
    bool String(const char* text, rapidjson::SizeType length, bool) { return Add(std::string(text, length)); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        m_Key.assign(text, length);
        return true;
    }
    bool StartObject() { return true; }
    bool EndObject(rapidjson::SizeType) { return true; }
    bool StartArray() { return true; }
    bool EndArray(rapidjson::SizeType) { return true; }
    bool AllKeysGood() const { return m_Good; }

  private:
    bool Add(std::string value)
    {
        bool present = false;
        for (const auto& pair : m_Values)
            present = present || pair.first == m_Key;
        if (m_Key.empty() || present)
        {
            char line[512];
            std::snprintf(line, sizeof(line), Contract::Messages::kConfigBadKey, m_Key.c_str());
            VelmoLua::LuaLogger::LogError(line);
            m_Good = false;
            return true;
        }
        m_Values.emplace_back(m_Key, std::move(value));
        return true;
    }

    FlatObject& m_Values;
    std::string m_Key;
    bool m_Good = true;
};

// Iterative: nesting costs heap, not C stack, whatever the input.
constexpr unsigned kReadFlags = rapidjson::kParseIterativeFlag;
} // namespace

int JsonLua::LuaDecode(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const int base = lua_gettop(L);
    lua_pushboolean(L, 1);
    LuaBuilder builder(L);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(text, length);
    const rapidjson::ParseResult result = reader.Parse<kReadFlags>(stream, builder);
    if (result.IsError())
    {
        std::string message = !builder.Refusal().empty()
                                  ? builder.Refusal()
                                  : std::string(rapidjson::GetParseError_En(result.Code()));
        message += " (at byte " + std::to_string(result.Offset()) + ")";
        lua_settop(L, base);
        lua_pushboolean(L, 0);
        lua_pushlstring(L, message.data(), message.size());
        return 2;
    }
    return 2;
}

bool JsonLua::ParseFlatObject(std::string_view text, FlatObject& values, std::string* error)
{
    FlatReader handler(values);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(text.data(), text.size());
    const rapidjson::ParseResult result =
        reader.Parse<kReadFlags | rapidjson::kParseNumbersAsStringsFlag>(stream, handler);
    if (result.IsError())
    {
        if (error != nullptr)
            *error = std::string(rapidjson::GetParseError_En(result.Code())) + " (at byte " +
                     std::to_string(result.Offset()) + ")";
        return false;
    }
    return handler.AllKeysGood();
}

std::string JsonLua::WriteFlatObject(const FlatObject& values)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : values)
    {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool JsonLua::MatchesPattern(const std::string& text)
{
    static const std::regex pattern(Contract::Tools::kJsonPattern);
    return std::regex_match(text, pattern);
}
} // namespace VelmoGame
