#pragma once
// Objects without a generated binding: the "LuaVarObject" metatable resolves member reads and writes at
// run time through the runtime's class records: fields (instance and static), properties (get_/set_
// methods) and methods (a callable value choosing among the overloads of that name by the Lua argument
// types). A System.Type object stands for its class's static side. Internal-call wrappers are never
// listed: scripts reach engine internals only through generated bindings.
#include <lua.hpp>

namespace VelmoLua
{
class LuaVarObjectBinding
{
  public:
    static void Register(lua_State* L);
};
} // namespace VelmoLua
