#pragma once
// The C functions a state hands to Lua: the error handler, the print functions and the host's globals
// (import, module loading and running, the module searcher).
#include <lua.hpp>

namespace VelmoLua
{
struct LuaStateFunctions
{
    // Error handler: logs the message with a traceback, calls the state's error callback, returns the text.
    static int Traceback(lua_State* L);
    static int Print(lua_State* L);
    static int PrintError(lua_State* L);
    static int PrintWarning(lua_State* L);
    // __index and __newindex of the type metatables (plain): members and {getter, setter} properties
    // along the base links; a property is called statically on class tables, with the object otherwise.
    // Plain tables take new keys; objects refuse unknown ones.
    static int MemberRead(lua_State* L);
    static int MemberWrite(lua_State* L);
    // Binding convention from here on.
    static int Import(lua_State* L);
    static int LoadModule(lua_State* L);
    static int SearchModule(lua_State* L);
    static int RunModule(lua_State* L);
    // When true, prints append a traceback of where they were called.
    static bool sAppendTraceback;
};
} // namespace VelmoLua
