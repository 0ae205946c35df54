#include <gtest/gtest.h>
#include "Managed/Framework/Lua/LuaBindingBase.h"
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
TEST_F(StateTest, HandleLookupIgnoresMetamethodsOnTheGlobals)
{
    ASSERT_EQ(Run("f = function() end setmetatable(_G, {__index = function() error('globals touched') end})"), "");
    lua_State* thread = lua_newthread(L);
    EXPECT_EQ(VelmoLua::LuaState::Get(thread), m_State.get());
    EXPECT_EQ(VelmoLua::LuaObjectCache::Get(thread), &m_State->Cache());
    lua_pop(L, 1);
    lua_getglobal(L, "f");
    EXPECT_NE(VelmoLua::LuaBindingBase::CheckDelegateFunction(L, -1), nullptr);
    lua_pop(L, 1);
}
} // namespace LuaHostTests
