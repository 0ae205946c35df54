#include "network/gamenet/FieldSpecParser.h"
#include <algorithm>
#include <lauxlib.h>
#include <lua.h>
#include "network/tools/GameTool.h"

namespace
{
const char kFieldSpecProtoGlobal[] = "proto";

uint32_t FieldSpecMinSize(const FieldSpec& spec)
{
    switch (spec.type)
    {
        case 'C': case 'c': return 1;
        case 'H': case 'h': return 2;
        case 'I': case 'i': return 4;
        case 'L': case 'l': return 8;
        case 'f': return 4;
        case 's': case 'T': return 2;
        case 'D': case 'U': return uint32_t(std::min<uint64_t>(FieldSpecRecordSize(spec.fields), UINT32_MAX));
        default: return 0;
    }
}

// Leaves the parser's depth as it found it, whatever way the nested parse ends.
struct FieldSpecDepthScope
{
    explicit FieldSpecDepthScope(int& depth) : m_Depth(depth) {}
    ~FieldSpecDepthScope() { --m_Depth; }
    int& m_Depth;
};
}

uint64_t FieldSpecRecordSize(const std::vector<FieldSpec>& fields)
{
    uint64_t total = 0;
    for (const FieldSpec& field : fields)
        total += field.min_size;
    return total;
}

std::vector<std::string_view> SplitFieldSpec(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;)
    {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
        {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

bool FieldSpecParser::ReadSpecEntry(int listIndex, lua_Integer i, std::string& spec)
{
    lua_State* L = m_L;
    lua_rawgeti(L, listIndex, i);
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        lua_pop(L, 1);
        return false;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    spec.assign(text, length);
    lua_pop(L, 1);
    return true;
}

FieldSpecParser::Result FieldSpecParser::Descend()
{
    if (++m_Depth > kMaxSchemaNesting)
    {
        GameTool::Log("MessageSchemaCodec: schema nested deeper than %d levels", kMaxSchemaNesting);
        return Result::kAbort;
    }
    return Result::kParsed;
}

FieldSpecParser::Result FieldSpecParser::ParseFullSpec(std::string_view text, FieldSpec& out)
{
    std::vector<std::string_view> pieces = SplitFieldSpec(text, "__");
    if (pieces.size() < 2)
        return Result::kInvalid;
    if (pieces[1].empty() || pieces[1][0] != 'T')
    {
        std::string shortForm(pieces[0]);
        shortForm += '@';
        shortForm += pieces[1];
        return ParseShortSpec(shortForm, out);
    }
    if (pieces.size() < 3)
        return Result::kInvalid;

    out.name.assign(pieces[0]);
    out.type = 'T';
    out.fields.clear();
    Result descent = Descend();
    FieldSpecDepthScope depthScope(m_Depth);
    if (descent != Result::kParsed)
        return descent;
    for (std::string_view subText : SplitFieldSpec(pieces[2], "##"))
    {
        FieldSpec sub;
        Result result = ParseShortSpec(subText, sub);
        if (result != Result::kParsed)
            return result;
        out.fields.push_back(std::move(sub));
    }
    out.min_size = FieldSpecMinSize(out);
    return Result::kParsed;
}

FieldSpecParser::Result FieldSpecParser::ParseShortSpec(std::string_view text, FieldSpec& out)
{
    std::vector<std::string_view> pieces = SplitFieldSpec(text, "@");
    if (pieces.size() != 2 || pieces[1].empty())
        return Result::kInvalid;
    std::string_view typeText = pieces[1];
    out.name.assign(pieces[0]);
    out.type = typeText[0];
    out.fields.clear();
    if (typeText.size() >= 2 && (typeText[0] == 'D' || typeText[0] == 'U'))
    {
        // "U(Item)" and "U[Item]" both name the sub-schema Item.
        if (typeText.size() == 2)
            return Result::kInvalid;
        std::string subName(typeText.substr(2, typeText.size() - 3));
        Result result = ReadSubSchema(subName, out.fields);
        if (result != Result::kParsed)
            return result;
    }
    out.min_size = FieldSpecMinSize(out);
    return Result::kParsed;
}

FieldSpecParser::Result FieldSpecParser::ReadSubSchema(const std::string& name, std::vector<FieldSpec>& out)
{
    if (std::find(m_SubSchemaPath.begin(), m_SubSchemaPath.end(), name) != m_SubSchemaPath.end())
    {
        GameTool::Log("MessageSchemaCodec: proto sub-schema '%s' contains itself", name.c_str());
        return Result::kAbort;
    }
    Result descent = Descend();
    FieldSpecDepthScope depthScope(m_Depth);
    if (descent != Result::kParsed)
        return descent;
    if (!lua_checkstack(m_L, 4))
        return Result::kAbort;

    lua_State* L = m_L;
    const int top = lua_gettop(L);
    lua_getglobal(L, kFieldSpecProtoGlobal);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return Result::kInvalid;
    }
    lua_getfield(L, -1, name.c_str());
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return Result::kInvalid;
    }

    // An entry that does not parse fails the whole registration, as it does at the top level: a
    // field left out would be missing on the wire.
    m_SubSchemaPath.push_back(name);
    Result result = Result::kParsed;
    lua_Integer count = luaL_len(L, -1);
    for (lua_Integer i = 1; i <= count && result == Result::kParsed; ++i)
    {
        std::string spec;
        if (!ReadSpecEntry(-1, i, spec))
        {
            GameTool::Log("MessageSchemaCodec: entry %lld of proto sub-schema '%s' is not a field spec",
                          static_cast<long long>(i), name.c_str());
            result = Result::kInvalid;
            break;
        }
        FieldSpec field;
        result = ParseFullSpec(spec, field);
        if (result == Result::kInvalid)
            GameTool::Log("MessageSchemaCodec: field spec '%s' of proto sub-schema '%s' does not parse", spec.c_str(),
                          name.c_str());
        else if (result == Result::kParsed)
            out.push_back(std::move(field));
    }
    m_SubSchemaPath.pop_back();
    lua_settop(L, top);
    return result;
}
