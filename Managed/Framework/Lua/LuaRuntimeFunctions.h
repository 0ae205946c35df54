#pragma once
// The common functions of every object handed to Lua (the root of every instance metatable chain):
// ToString, GetHashCode, Equals, GetType and Release.
#include <string>
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

namespace VelmoLua
{
class LuaRuntimeFunctions
{
  public:
    // Fills the state's common-functions table (created with the state) with the five functions.
    static void RegisterRuntime(lua_State* L);
    // The text form of a managed value: strings as they are, boxed primitives as their value, other
    // objects as their class's full name.
    static std::string ManagedToString(Korlex::Object* value);
    // Equality of managed values: identity, or equal data for boxes of one class, or equal strings.
    static bool ManagedEquals(Korlex::Object* a, Korlex::Object* b);
};
} // namespace VelmoLua
