#pragma once
// Stack index checks shared by the Lua helpers. The managed caller passes indexes it computed; one that
// points below the stack base would make the Lua API read outside the stack, so it is refused here.
#include <lua.h>

namespace QevLua
{
// True when the index names a slot between the function's base and the top (negative counts from the top).
inline bool IsStackIndex(lua_State* L, int index)
{
    int top = lua_gettop(L);
    if (index > 0)
        return index <= top;
    return index < 0 && index > LUA_REGISTRYINDEX && -index <= top;
}

// The absolute form of a stack index, or 0 when it names no slot.
inline int AbsoluteStackIndex(lua_State* L, int index)
{
    return IsStackIndex(L, index) ? lua_absindex(L, index) : 0;
}
} // namespace QevLua
