#pragma once
// Parses the field-spec strings that scripts register schemas with:
//   name__X                  scalar field of type letter X
//   name__T__a@H##b@C        list of records with the inline sub-fields a and b
//   name__D / name__U        nested record without sub-fields
//   name__U(Item) / name__D[Item]  nested record whose sub-fields are the specs of the Lua list proto.Item
// A spec that does not parse, at the top level or in a proto list, fails the whole registration.
// The parser reads "proto" from the Lua state it is given; metamethods apply, and a Lua error they
// raise propagates to the caller.
#include <string>
#include <string_view>
#include <vector>
#include <lua.h>
#include "network/gamenet/MessageSchema.h"

struct lua_State;

class FieldSpecParser
{
public:
    enum class Result
    {
        kParsed,
        kInvalid,  // this spec does not parse
        kAbort,    // a sub-schema cycle or a schema nested too deep: the whole registration fails
    };

    explicit FieldSpecParser(lua_State* L) : m_L(L) {}

    // A spec of the full form (split at "__").
    Result ParseFullSpec(std::string_view text, FieldSpec& out);
    // Entry i of the list at listIndex (raw access) as text: false when it is neither a string nor a
    // number. The stack is left as it was.
    bool ReadSpecEntry(int listIndex, lua_Integer i, std::string& spec);

private:
    // A spec of the short form "name@type".
    Result ParseShortSpec(std::string_view text, FieldSpec& out);
    Result ReadSubSchema(const std::string& name, std::vector<FieldSpec>& out);
    Result Descend();

    lua_State* m_L;
    std::vector<std::string> m_SubSchemaPath;
    int m_Depth = 0;
};

// Splits at every separator; empty pieces between separators remain, an empty last piece is dropped.
std::vector<std::string_view> SplitFieldSpec(std::string_view text, std::string_view separator);

// The fewest bytes one record of these fields takes (the sum of their min_size).
uint64_t FieldSpecRecordSize(const std::vector<FieldSpec>& fields);
