#include <gtest/gtest.h>
#include "Managed/Framework/Lua/LuaObjectCache.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"

namespace LuaHostTests
{
using StateTest = LuaHostTest;

TEST_F(StateTest, CoroutineThreadResolvesToItsMainState)
{
    lua_State* thread = lua_newthread(L);
    EXPECT_EQ(VelmoLua::LuaState::Get(thread), m_State.get());
    EXPECT_EQ(VelmoLua::LuaObjectCache::Get(thread), &m_State->Cache());
    lua_pop(L, 1);
}
} // namespace LuaHostTests
