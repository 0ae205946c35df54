// The scripts' utility table.
#include <gtest/gtest.h>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaUtilityBinding.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Managed/Framework/Lua/Tests/TestBindings.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Heap.h"

namespace LuaHostTests
{
class UtilityTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        RegisterAnimal(L);
        RegisterDog(L);
        VelmoLua::LuaUtilityBinding::Register(L);
        Korlex::Array* numbers = Korlex::NewArray(&Korlex::gInt32Class, 3);
        for (int i = 0; i < 3; ++i)
            numbers->Data<int32_t>()[i] = i + 1;
        VelmoLua::LuaBindingBase::PushObject(L, numbers);
        lua_setglobal(L, "numbers");
        ASSERT_EQ(Run("U = Velmo.Util"), "");
    }
};

TEST_F(UtilityTest, MembersBehaveAsScriptsExpect)
{
    struct Row
    {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"local s = 0 for v in U.Iterate(numbers) do s = s + v end return s", "6"},
        {"local s = 0 U.ForEach(numbers, function(v) s = s + v end) return s", "6"},
        {"return select(2, pcall(U.Iterate, {}))", "Iterate takes an array or an enumerator"},
        {"return U.ToText(U.ToBytes('a\\0b')) == 'a\\0b'", "true"},
        {"return U.ToBytes('abc').Length", "3"},
        {"return U.ToBytes({}) == nil", "true"},
        {"return U.MakeArray('System.Int32', {4, 5}).Length", "2"},
        {"return select(2, pcall(U.MakeArray, 'System.Int32', {1.5})):match('no integer value') ~= nil", "true"},
        {"return tostring(U.IsNull(nil)) .. tostring(U.IsNull(LuaHostTests.Animal(1))) .. tostring(U.IsNull({}))",
         "truefalsefalse"},
        {"return select(2, pcall(U.IsNull, 5)):match('NullReference') ~= nil", "true"},
        {"return U.number .. ' ' .. tostring(U.marker == U.marker)", "5376 true"},
        {"return tostring(U.GetClass('LuaHostTests.Animal'))", "LuaHostTests.Animal"},
        {"return select(2, pcall(U.GetClass, 'No.Such'))", "no type named 'No.Such'"},
        {"local d = U.Cast(LuaHostTests.Dog(), LuaHostTests.Animal) return d.legs .. tostring(d.Wag == nil)", "4true"},
        {"return select(2, pcall(U.Cast, LuaHostTests.Dog(), {}))", "Cast takes an object and a type table"},
        {"return U.CreateInstance('LuaHostTests.Animal').legs", "0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.script), row.expected) << row.script;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(UtilityTest, ToActionMakesACallbackOfAFunction)
{
    ASSERT_EQ(Run("calls = 0 action = U.ToAction(function() calls = calls + 1 end)"), "");
    lua_getglobal(L, "action");
    auto* action = static_cast<Korlex::Delegate*>(VelmoLua::LuaBindingBase::ObjectAt(L, -1));
    lua_pop(L, 1);
    ASSERT_NE(action, nullptr);
    Korlex::InvokeDelegate(action, nullptr);
    Korlex::InvokeDelegate(action, nullptr);
    EXPECT_EQ(Eval("return calls"), "2");
    EXPECT_NE(Run("U.ToAction(5)").find("function expected"), std::string::npos);
}
} // namespace LuaHostTests
