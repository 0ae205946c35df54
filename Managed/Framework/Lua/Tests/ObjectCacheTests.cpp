// Object identity across pushes, release by __gc and by explicit release, and the reuse of ids.
#include <gtest/gtest.h>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaObjectCache.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Managed/Framework/Lua/Tests/TestBindings.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Heap.h"

namespace LuaHostTests
{
using VelmoLua::LuaBindingBase;

class ObjectCacheTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        RegisterAnimal(L);
    }
    VelmoLua::LuaObjectCache& Cache() { return m_State->Cache(); }
    int32_t IdAt(int index) { return *static_cast<int32_t*>(lua_touserdata(L, index)); }
    void FullCollect() { lua_gc(L, LUA_GCCOLLECT, 0); }
};

TEST_F(ObjectCacheTest, AReferenceObjectKeepsOneUserDataWhileAlive)
{
    Animal* animal = Korlex::New<Animal>();
    LuaBindingBase::PushObject(L, animal);
    LuaBindingBase::PushObject(L, animal);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(Cache().LiveCount(), 1);
    EXPECT_EQ(Cache().FindObject(L, -1), animal);
    lua_settop(L, 0);
}

TEST_F(ObjectCacheTest, BoxedValuesTakeAnIdPerPush)
{
    Korlex::Object* boxed = Korlex::Box<int32_t>(5);
    LuaBindingBase::PushCachedObject(L, boxed);
    LuaBindingBase::PushCachedObject(L, boxed);
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    EXPECT_NE(IdAt(-1), IdAt(-2));
    EXPECT_EQ(Cache().LiveCount(), 2);
    lua_settop(L, 0);
}

TEST_F(ObjectCacheTest, CollectedUserDataReleaseTheirIdsForReuse)
{
    Animal* first = Korlex::New<Animal>();
    LuaBindingBase::PushObject(L, first);
    const int32_t id = IdAt(-1);
    lua_settop(L, 0);
    FullCollect();
    EXPECT_EQ(Cache().LiveCount(), 0);
    EXPECT_EQ(Cache().ObjectOfId(id), nullptr);
    // A new object takes the freed id; the old object comes back with a new user data.
    Animal* second = Korlex::New<Animal>();
    LuaBindingBase::PushObject(L, second);
    EXPECT_EQ(IdAt(-1), id);
    LuaBindingBase::PushObject(L, first);
    EXPECT_NE(IdAt(-1), id);
    EXPECT_EQ(Cache().FindObject(L, -1), first);
    EXPECT_EQ(Cache().FindObject(L, -2), second);
    lua_settop(L, 0);
}

TEST_F(ObjectCacheTest, AnExplicitReleaseZeroesTheUserDataSoItsCollectionFreesNothingElse)
{
    Animal* first = Korlex::New<Animal>();
    LuaBindingBase::PushObject(L, first);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "keep");
    const int32_t id = IdAt(-1);
    ASSERT_TRUE(Cache().ReleaseAt(L, -1));
    EXPECT_EQ(IdAt(-1), 0);
    EXPECT_EQ(Cache().FindObject(L, -1), nullptr);
    // The id is reused by another object; dropping the released user data must not free it again.
    Animal* second = Korlex::New<Animal>();
    LuaBindingBase::PushObject(L, second);
    EXPECT_EQ(IdAt(-1), id);
    lua_pushnil(L);
    lua_setglobal(L, "keep");
    lua_remove(L, 1);
    FullCollect();
    EXPECT_EQ(Cache().FindObject(L, -1), second);
    lua_settop(L, 0);
}

TEST_F(ObjectCacheTest, AnOldUserDataCollectedAfterARepushLeavesTheNewIdInPlace)
{
    Animal* animal = Korlex::New<Animal>();
    LuaBindingBase::PushObject(L, animal);
    const int32_t oldId = IdAt(-1);
    // The weak cache entry is gone while the old user data's __gc has not run yet.
    lua_rawgeti(L, LUA_REGISTRYINDEX, Cache().CacheTableRef());
    lua_pushnil(L);
    lua_rawseti(L, -2, oldId);
    lua_pop(L, 1);
    LuaBindingBase::PushObject(L, animal);
    const int32_t newId = IdAt(-1);
    EXPECT_NE(newId, oldId);
    // The old user data's __gc releases only its own id.
    lua_pushcfunction(L, &LuaBindingBase::GcFunction);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    EXPECT_EQ(Cache().ObjectOfId(oldId), nullptr);
    LuaBindingBase::PushObject(L, animal);
    EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "the object map still names the newer id";
    lua_settop(L, 0);
}

TEST_F(ObjectCacheTest, WriteBackReplacesTheBoxedReceiver)
{
    LuaBindingBase::PushCachedObject(L, Korlex::Box<int32_t>(1));
    lua_insert(L, 1);
    Korlex::Object* replacement = Korlex::Box<int32_t>(2);
    LuaBindingBase::CheckSelfOut(L, replacement);
    EXPECT_EQ(Cache().FindObject(L, 1), replacement);
    lua_settop(L, 0);
}

TEST_F(ObjectCacheTest, ObjectsStayAliveWhileLuaHoldsTheirIds)
{
    LuaBindingBase::PushObject(L, Korlex::New<Animal>());
    lua_setglobal(L, "held");
    for (int i = 0; i < 3; ++i)
        Korlex::Collect();
    EXPECT_EQ(Eval("return held.legs"), "0");
}
} // namespace LuaHostTests
