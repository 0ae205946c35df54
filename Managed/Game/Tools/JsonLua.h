#pragma once
// JSON between the network, the configuration and the scripts, over a streaming reader and writer:
// LuaDecode turns any JSON text into nested Lua tables in one pass; ParseFlatObject and WriteFlatObject
// move a flat object to and from a string map; MatchesPattern tests a text against the game's pattern.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct lua_State;

namespace VelmoGame
{
// Pairs in insertion order (the order they were read or set in).
using FlatObject = std::vector<std::pair<std::string, std::string>>;

class JsonLua
{
  public:
    // Deepest nesting of arrays and objects LuaDecode accepts.
    static constexpr int kMaxDepth = 200;

    // Lua: (text) -> true, value. Objects and arrays become tables (arrays keyed 1..n in order, a null
    // element leaves its index empty; a null member is absent), integers Lua integers, other numbers
    // floats. Malformed JSON, or nesting past kMaxDepth: false and a message.
    static int LuaDecode(lua_State* L);
    // Every member value (numbers as written, "true"/"false", null as "") under its name; nested
    // objects are read through into the same map. An empty or repeated name is logged and skipped (the
    // first value stays) and makes the answer false; parsing goes on. Malformed JSON: false, `error`
    // holds the reader's message, the pairs read before the fault stay.
    static bool ParseFlatObject(std::string_view text, FlatObject& values, std::string* error = nullptr);
    // One object of the pairs in order, values as JSON strings.
    static std::string WriteFlatObject(const FlatObject& values);
    static bool MatchesPattern(const std::string& text);
};
} // namespace VelmoGame
