#pragma once
// The scripts' utility table Velmo.Util: Iterate (arrays and enumerators in a generic for), ToAction
// (a Lua function as a parameterless managed callback), CreateInstance and GetClass (by type name),
// ToBytes and ToText (Lua strings and byte arrays), MakeArray (a typed array from a Lua sequence), Cast
// (another bound view of an object), IsNull (destroyed engine objects count as null), the properties
// marker and number, and ForEach (written in Lua over Iterate).
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

namespace VelmoLua
{
class LuaUtilityBinding
{
  public:
    static void Register(lua_State* L);
    // The delegate class of ToAction's callbacks: void Invoke().
    static Korlex::Class* ActionClass();
};
} // namespace VelmoLua
