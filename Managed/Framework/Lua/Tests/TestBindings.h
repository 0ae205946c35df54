#pragma once
// Registration functions of the test classes (see LuaHostTestSupport.h).
#include <lua.hpp>
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"

namespace LuaHostTests
{
void RegisterAnimal(lua_State* L);
void RegisterDog(lua_State* L);
void RegisterStone(lua_State* L);
void RegisterVector3(lua_State* L);
void RegisterColorKind(lua_State* L);
} // namespace LuaHostTests
