// The call convention and type registration, seen from scripts.
#include <gtest/gtest.h>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Platform/Korlex/Heap.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Managed/Framework/Lua/Tests/TestBindings.h"

namespace LuaHostTests
{
class ConventionTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        RegisterAnimal(L);
        RegisterDog(L);
        RegisterStone(L);
        RegisterVector3(L);
        RegisterColorKind(L);
        ASSERT_EQ(lua_gettop(L), 0) << "registration leaves the stack as it found it";
    }
};

TEST_F(ConventionTest, ScriptsSeeResultsOrLuaErrors)
{
    struct Row
    {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"return LuaHostTests.Animal(3).legs", "3"},
        {"return LuaHostTests.Animal().legs", "4"},
        {"local a = LuaHostTests.Animal(3); a.legs = 5; return a.legs", "5"},
        {"return select('#', LuaHostTests.Animal(3):TryHalf(6))", "2"},
        {"return select(2, LuaHostTests.Animal(3):TryHalf(7))", "3"},
        {"return LuaHostTests.Animal(1):Describe(3)", "int"},
        {"return LuaHostTests.Animal(1):Describe(3.5)", "float"},
        {"return LuaHostTests.Animal(1):Describe('x')", "string"},
        {"return LuaHostTests.Animal(1):Describe(nil)", "string"},
        {"return LuaHostTests.Animal.CountArguments(1, 2, 3)", "3"},
        {"return LuaHostTests.Dog():Wag()", "wag"},
        {"return LuaHostTests.Dog().legs", "4"},
        {"return (LuaHostTests.Animal(2) + LuaHostTests.Animal(3)).legs", "5"},
        {"return LuaHostTests.ColorKind.Verde", "1"},
        {"return tostring(LuaHostTests.Animal)", "LuaHostTests.Animal, LuaHostTests.dll"},
        {"return tostring(LuaHostTests.Animal(1))", "LuaHostTests.Animal"},
        {"local ok, e = pcall(LuaHostTests.Animal(1).Describe, LuaHostTests.Animal(1), {}) return e",
         "no form of Describe takes these arguments"},
        {"return select(2, pcall(LuaHostTests.Animal, 1, 2))", "no constructor of Animal takes these arguments"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.script), row.expected) << row.script;
}

TEST_F(ConventionTest, FailuresCarryTheExceptionText)
{
    VelmoLua::LuaBindingBase::PushObject(L, Korlex::New<Stone>());
    lua_setglobal(L, "stone");
    struct Row
    {
        const char* script;
        const char* contained;
    };
    const Row rows[] = {
        // The flag pushed before the exception does not survive it.
        {"LuaHostTests.Animal(1):Explode()", "System.InvalidOperationException: the animal exploded"},
        {"local d = LuaHostTests.Animal(1).Describe; d(nil, 1)", "the receiver (argument 1) is not an object"},
        {"local w = LuaHostTests.Dog().Wag; w(LuaHostTests.Animal(1))", "InvalidCastException"},
        {"LuaHostTests.Animal(1).legs = 2.5", "has no integer value"},
        {"LuaHostTests.Animal('x')", "argument 2: number expected, got string"},
        {"LuaHostTests.Stone()", "no constructor that scripts can call"},
        {"LuaHostTests.Animal(1).readOnlyLegs = 3", "read-only"},
        {"LuaHostTests.Animal(1).unknown = 3", "no member 'unknown'"},
        // A failing operator is an error, not true and an undefined value.
        {"return LuaHostTests.Animal(1) < LuaHostTests.Animal(2)", "animals are not ordered"},
        {"return stone + stone", "the type defines no operator op_Addition"},
    };
    for (const Row& row : rows)
    {
        const std::string error = Run(row.script);
        EXPECT_NE(error.find(row.contained), std::string::npos) << row.script << " gave: " << error;
    }
}

TEST_F(ConventionTest, LuaErrorsOfCalleesUnwindThroughTheGuard)
{
    const std::string error = Run("LuaHostTests.Animal(1):CallBack(function() error('inner failure') end)");
    EXPECT_NE(error.find("inner failure"), std::string::npos) << error;
    EXPECT_EQ(Eval("return LuaHostTests.Animal(1):CallBack(function() return 7 end)"), "7");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ConventionTest, RegistrationBuildsClassTablesAndMetatables)
{
    EXPECT_EQ(Eval("return rawget(LuaHostTests.Animal, 'legs') == nil and rawget(LuaHostTests.Animal, 'Describe') == nil"),
              "true");
    EXPECT_EQ(Eval("return type(getmetatable(LuaHostTests.Animal).CountArguments)"), "function");
    EXPECT_EQ(Eval("local I = debug.getregistry()['LuaHostTests.Animal, LuaHostTests.dll']; "
                   "return type(I.Describe) .. ' ' .. type(I.legs[1]) .. ' ' .. type(I.readOnlyLegs[2])"),
              "function function nil");
    // Dog links to Animal in both metatables; Animal links to the common functions only.
    EXPECT_EQ(Eval("local r = debug.getregistry(); "
                   "return r['LuaHostTests.Dog, LuaHostTests.dll'].__parent == r['LuaHostTests.Animal, LuaHostTests.dll'] "
                   "and r['LuaHostTests.Dog'].__parent == r['LuaHostTests.Animal'] "
                   "and r['LuaHostTests.Animal, LuaHostTests.dll'].__parent == r['VelmoLua.CommonFunctions'] "
                   "and r['LuaHostTests.Animal'].__parent == nil"),
              "true");
    EXPECT_EQ(Eval("return _G['VelmoEngine.Vector3.Instance'] == debug.getregistry()['VelmoEngine.Vector3, LuaHostTests.dll']"),
              "true");
}

TEST_F(ConventionTest, ATypeRegisteredBeforeItsBaseDoesNotSeeIt)
{
    auto state = VelmoLua::LuaState::Create();
    lua_State* fresh = state->L();
    RegisterDog(fresh);
    RegisterAnimal(fresh);
    luaL_dostring(fresh, "return LuaHostTests.Dog().legs");
    EXPECT_TRUE(lua_isnil(fresh, -1));
    lua_settop(fresh, 0);
    // Registering it again after the base links it.
    RegisterDog(fresh);
    luaL_dostring(fresh, "return LuaHostTests.Dog().legs");
    EXPECT_EQ(lua_tointeger(fresh, -1), 4);
}

TEST_F(ConventionTest, ValueTableReceiversAreWrittenBackWholly)
{
    EXPECT_EQ(Eval("local v = VelmoEngine.Vector3(1, 2, 3); v:Scale(2); return v[1] .. ',' .. v[2] .. ',' .. v[3]"),
              "2.0,4.0,6.0");
    EXPECT_EQ(Eval("local v = VelmoEngine.Vector3(1, 2, 3); v.x = 9; return v[1] .. ',' .. v[2]"), "9.0,2.0");
    // NaN is written too, not skipped.
    EXPECT_EQ(Eval("local v = VelmoEngine.Vector3(1, 2, 3); v.x = 0/0; return v[1] ~= v[1]"), "true");
    EXPECT_EQ(Eval("local v = VelmoEngine.Vector3(1, 2, 3); v:Scale(0/0); return v[3] ~= v[3]"), "true");
}
} // namespace LuaHostTests
