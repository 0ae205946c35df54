#pragma once
// The fixed strings of the Lua host: global names, registry keys, member keys and messages. Scripts and
// the native helpers of network/lualib depend on some of them (the "__base" chain, "__typename", the
// ".Instance" globals, "LuaVarObject"); ScriptContract.md beside this file says what scripts see.
#include <lua.hpp>

namespace VelmoLua::Strings
{
// Keys of the type tables.
inline constexpr const char kBaseLink[] = "__parent";          // metatable -> metatable of the nearest registered base
inline constexpr const char kTypeName[] = "__typename";        // instance metatable: the short type name
inline constexpr const char kClassTypeName[] = "__classname";  // class table: the registry name of its type
inline constexpr const char kClassCachedType[] = "__systemtype"; // class table: the System.Type user data
inline constexpr const char kScriptBase[] = "__base";          // script table deriving from an object user data
inline constexpr const char kInstanceSuffix[] = ".Instance";   // value-table metatable globals

// Registry keys.
inline constexpr const char kCommonFunctionsKey[] = "VelmoLua.CommonFunctions";
inline constexpr const char kVarObjectMetatable[] = "LuaVarObject";
inline constexpr const char kArrayMetatable[] = "LuaArray";
// Members of arrays (Length is also the byte buffer's length property).
inline constexpr const char kLengthMember[] = "Length";
inline constexpr const char kToTableMember[] = "ToTable";

// Globals.
inline constexpr const char kMainStateKey[] = "__velmo_main_state";
inline constexpr const char kPrint[] = "print";
inline constexpr const char kPrintError[] = "printError";
inline constexpr const char kPrintWarning[] = "printWarning";
inline constexpr const char kImport[] = "import";
inline constexpr const char kRunModule[] = "runModule";
inline constexpr const char kLoadModule[] = "loadModule";
inline constexpr const char kFunctionRefTable[] = "__velmo_function_refs";

// Messages.
inline constexpr const char kNoSelf[] = "the receiver (argument 1) is not an object";
inline constexpr const char kNoConstructor[] = "this type has no constructor that scripts can call";
inline constexpr const char kConstructorMismatch[] = "no constructor of this type takes these arguments";
inline constexpr const char kNoMetatable[] = "the operand has no metatable";
inline constexpr const char kOperatorMissing[] = "the type defines no operator ";
inline constexpr const char kStateClosed[] = "the Lua state is closed";
inline constexpr const char kWrongThread[] = "the Lua state is used from a thread other than its owner";
} // namespace VelmoLua::Strings

namespace VelmoLua
{
// Pushes a global of the host by raw access (scripts' metamethods on the globals table never run here);
// returns its Lua type.
inline int PushRawGlobal(lua_State* L, const char* name)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    const int type = lua_rawget(L, -2);
    lua_remove(L, -2);
    return type;
}

// The main state's handle that a coroutine thread's globals name, or null (none, or L itself).
inline lua_State* MainHandleNamedBy(lua_State* L)
{
    PushRawGlobal(L, Strings::kMainStateKey);
    void* main = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return main != L ? static_cast<lua_State*>(main) : nullptr;
}
} // namespace VelmoLua
