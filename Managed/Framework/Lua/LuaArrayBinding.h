#pragma once
// Managed arrays in scripts: one shared metatable per state (registry name "LuaArray") giving 1-based
// element access, the length operator, a text form and two members, Length and ToTable (a new Lua
// table of the elements on every read).
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Array;
}

namespace VelmoLua
{
class LuaArrayBinding
{
  public:
    static void Register(lua_State* L);
    // Element i (0-based) as a managed object: references as they are, values boxed.
    static Korlex::Object* GetElement(Korlex::Array* array, int64_t index);
    // Stores a managed value (converted by the element class) at i; raises on a mismatch or a bad index.
    static void SetElement(Korlex::Array* array, int64_t index, Korlex::Object* value);
    static int PushAsTable(lua_State* L, Korlex::Array* array);
};
} // namespace VelmoLua
