#pragma once
// The global table "net" with net:register(id, specs) and net:send(net id, id, table) bound to one
// manager, as the game's client binds them: the exports read the stack of the Lua state that runs the
// call (a coroutine included). Used by the tests and the benchmark.
#include <lua.h>
#include "network/gamenet/NetExports.h"

namespace NetLuaBinding
{
inline NetManager* Manager(lua_State* L)
{
    return static_cast<NetManager*>(lua_touserdata(L, lua_upvalueindex(1)));
}

inline int Register(lua_State* L)
{
    lua_pushboolean(L, qev_net_register_message(Manager(L), L) == 1);
    return 1;
}

inline int Send(lua_State* L)
{
    lua_pushboolean(L, qev_net_send_message(Manager(L), L) == 1);
    return 1;
}

inline void Open(lua_State* L, NetManager* manager)
{
    lua_newtable(L);
    lua_pushlightuserdata(L, manager);
    lua_pushcclosure(L, &Register, 1);
    lua_setfield(L, -2, "register");
    lua_pushlightuserdata(L, manager);
    lua_pushcclosure(L, &Send, 1);
    lua_setfield(L, -2, "send");
    lua_setglobal(L, "net");
}
}
