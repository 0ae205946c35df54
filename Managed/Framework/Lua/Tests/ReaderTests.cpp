// Readers against each Lua value kind, the matching rule and the pushers, over a real Lua state.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Managed/Framework/Lua/Tests/TestBindings.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/String.h"

namespace LuaHostTests
{
using VelmoLua::LuaBindingBase;

class ReaderTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        RegisterAnimal(L);
        RegisterVector3(L);
    }

    // Pushes the value of the Lua expression, runs the reader on it, returns its text or "raise".
    std::string Read(const std::string& expression, const std::function<std::string(int)>& reader)
    {
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, ("return " + expression).c_str()), LUA_OK) << expression;
        const int index = lua_gettop(L);
        std::string result;
        try
        {
            result = reader(index);
        }
        catch (const Korlex::ManagedThrow&)
        {
            result = "raise";
        }
        lua_settop(L, top);
        return result;
    }

    bool Match(const std::string& expression, const Korlex::Class* klass)
    {
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, ("return " + expression).c_str()), LUA_OK) << expression;
        const bool matched = LuaBindingBase::MatchType(L, lua_gettop(L), klass);
        lua_settop(L, top);
        return matched;
    }
};

template <class I> std::string IntegerText(lua_State* L, int index)
{
    return std::to_string(LuaBindingBase::CheckInteger<I>(L, index));
}

TEST_F(ReaderTest, IntegersRefuseFractionsAndValuesOutsideTheirWidth)
{
    struct Row
    {
        const char* expression;
        std::string int32, uint8, int64, uint64;
    };
    const Row rows[] = {
        {"3", "3", "3", "3", "3"},
        {"3.0", "3", "3", "3", "3"},
        {"2.5", "raise", "raise", "raise", "raise"},
        {"-0.5", "raise", "raise", "raise", "raise"},
        {"'3'", "raise", "raise", "raise", "raise"},
        {"nil", "raise", "raise", "raise", "raise"},
        {"true", "raise", "raise", "raise", "raise"},
        {"255", "255", "255", "255", "255"},
        {"256", "256", "raise", "256", "256"},
        {"-1", "-1", "255", "-1", "18446744073709551615"},
        {"-129", "-129", "raise", "-129", "18446744073709551487"},
        {"4294967295", "-1", "raise", "4294967295", "4294967295"},
        {"4294967296", "raise", "raise", "4294967296", "4294967296"},
        {"-2147483649", "raise", "raise", "-2147483649", "18446744071562067967"},
        {"2^63", "raise", "raise", "-9223372036854775808", "9223372036854775808"},
        {"2^64", "raise", "raise", "raise", "raise"},
        {"math.huge", "raise", "raise", "raise", "raise"},
        {"0/0", "raise", "raise", "raise", "raise"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(Read(row.expression, [this](int i) { return IntegerText<int32_t>(L, i); }), row.int32);
        EXPECT_EQ(Read(row.expression, [this](int i) { return IntegerText<uint8_t>(L, i); }), row.uint8);
        EXPECT_EQ(Read(row.expression, [this](int i) { return IntegerText<int64_t>(L, i); }), row.int64);
        EXPECT_EQ(Read(row.expression, [this](int i) { return IntegerText<uint64_t>(L, i); }), row.uint64);
    }
}

TEST_F(ReaderTest, ScalarReadersTakeTheirOwnLuaTypeOnly)
{
    auto number = [this](int i) { return std::to_string(LuaBindingBase::CheckFloat(L, i)); };
    auto boolean = [this](int i) { return std::string(LuaBindingBase::CheckBool(L, i) ? "true" : "false"); };
    auto text = [this](int i) {
        Korlex::String* s = LuaBindingBase::CheckString(L, i);
        return s == nullptr ? std::string("null") : "'" + Korlex::ToUtf8(s) + "'";
    };
    struct Row
    {
        const char* expression;
        std::string number, boolean, text;
    };
    const Row rows[] = {
        {"3", "3.000000", "raise", "'3'"},
        {"2.5", "2.500000", "raise", "'2.5'"},
        {"'x\\0y'", "raise", "raise", std::string("'x\0y'", 5)},
        {"nil", "raise", "raise", "null"},
        {"false", "raise", "false", "raise"},
        {"{}", "raise", "raise", "raise"},
        {"print", "raise", "raise", "raise"},
        {"LuaHostTests.Animal()", "raise", "raise", "raise"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(Read(row.expression, number), row.number);
        EXPECT_EQ(Read(row.expression, boolean), row.boolean);
        EXPECT_EQ(Read(row.expression, text), row.text);
    }
}

TEST_F(ReaderTest, StringObjectsReadAsStrings)
{
    LuaBindingBase::PushCachedObject(L, Korlex::NewStringFromUtf8("boxed text"));
    EXPECT_EQ(Korlex::ToUtf8(LuaBindingBase::CheckString(L, -1)), "boxed text");
    lua_pop(L, 1);
}

TEST_F(ReaderTest, VarGivesManagedFormsOfEveryKind)
{
    auto var = [this](int i) -> std::string {
        Korlex::Object* value = LuaBindingBase::CheckVar(L, i);
        if (value == nullptr)
            return "null";
        return LuaBindingBase::FullName(value->GetClass());
    };
    struct Row
    {
        const char* expression;
        const char* expected;
    };
    const Row rows[] = {
        {"nil", "null"},
        {"true", "System.Boolean"},
        {"3", "System.Double"},
        {"'s'", "System.String"},
        {"{}", "VelmoFramework.Lua.LuaTableRef"},
        // A table whose __typename is not a value type is any table, not null.
        {"setmetatable({}, {__typename = 'Other'})", "VelmoFramework.Lua.LuaTableRef"},
        {"VelmoEngine.Vector3(1, 2, 3)", "VelmoEngine.Vector3"},
        {"print", "VelmoFramework.Lua.LuaFunctionRef"},
        {"coroutine.create(print)", "VelmoFramework.Lua.LuaThreadRef"},
        {"LuaHostTests.Animal(3)", "LuaHostTests.Animal"},
        {"{__base = LuaHostTests.Animal(3)}", "LuaHostTests.Animal"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Read(row.expression, var), row.expected) << row.expression;
}

TEST_F(ReaderTest, ValueTablesReadTheirSlotsAndRefuseOtherValues)
{
    auto vector = [this](int i) {
        const VelmoLua::LuaVector3 v = LuaBindingBase::CheckVector3(L, i);
        char text[64];
        std::snprintf(text, sizeof(text), "%g,%g,%g", v.x, v.y, v.z);
        return std::string(text);
    };
    EXPECT_EQ(Read("VelmoEngine.Vector3(1, 2, 3)", vector), "1,2,3");
    EXPECT_EQ(Read("{4}", vector), "4,0,0");
    EXPECT_EQ(Read("5", vector), "raise");
    auto color = [this](int i) {
        const VelmoLua::LuaColor c = LuaBindingBase::CheckColor(L, i);
        char text[64];
        std::snprintf(text, sizeof(text), "%g,%g,%g,%g", c.r, c.g, c.b, c.a);
        return std::string(text);
    };
    const uint8_t bytes[4] = {255, 0, 51, 102};
    LuaBindingBase::PushCachedObject(L, Korlex::Box(Color32Class(), bytes));
    lua_setglobal(L, "color32");
    EXPECT_EQ(Read("color32", color), "1,0,0.2,0.4");
    EXPECT_EQ(Read("{0.5, 0.25, 1, 1}", color), "0.5,0.25,1,1");
}

TEST_F(ReaderTest, CheckObjectTestsTheClass)
{
    auto animal = [this](int i) -> std::string {
        Animal* a = LuaBindingBase::CheckObject<Animal>(L, i);
        return a == nullptr ? "null" : std::to_string(a->legs);
    };
    EXPECT_EQ(Read("nil", animal), "null");
    EXPECT_EQ(Read("LuaHostTests.Animal(6)", animal), "6");
    EXPECT_EQ(Read("'text'", animal), "raise");
    EXPECT_EQ(Read("{}", animal), "raise");
}

TEST_F(ReaderTest, MatchTypeFollowsTheLuaSubtype)
{
    struct Row
    {
        const char* expression;
        const Korlex::Class* klass;
        bool expected;
    };
    const Row rows[] = {
        {"1", &Korlex::gInt32Class, true},
        {"1", &Korlex::gSingleClass, false},
        {"1", &Korlex::gDoubleClass, false},
        {"1.5", &Korlex::gSingleClass, true},
        {"1.5", &Korlex::gInt32Class, false},
        {"1.0", &Korlex::gInt64Class, false},
        {"1", ColorKindClass(), true},
        {"1", &Korlex::gBooleanClass, false},
        {"true", &Korlex::gBooleanClass, true},
        {"nil", &Korlex::gStringClass, true},
        {"nil", &Korlex::gInt32Class, false},
        {"nil", Vector3Class(), false},
        {"nil", NullableFloatClass(), true},
        {"'s'", &Korlex::gStringClass, true},
        {"'s'", Korlex::ArrayClassOf(&Korlex::gByteClass), true},
        {"'s'", &Korlex::gObjectClass, true},
        {"{}", VelmoLua::LuaRef::StaticClass(VelmoLua::LuaRefKind::kTable), true},
        {"{}", Vector3Class(), false},
        {"VelmoEngine.Vector3(1, 2, 3)", Vector3Class(), true},
        {"print", VelmoLua::LuaRef::StaticClass(VelmoLua::LuaRefKind::kFunction), true},
        {"print", &Korlex::gStringClass, false},
        {"LuaHostTests.Animal(1)", Animal::StaticClass(), true},
        {"LuaHostTests.Animal(1)", Dog::StaticClass(), false},
        {"LuaHostTests.Animal(1)", Stone::StaticClass(), false},
        {"{__base = LuaHostTests.Animal(1)}", Animal::StaticClass(), true},
        {"{__base = LuaHostTests.Animal(1)}", Stone::StaticClass(), false},
        {"LuaHostTests.Animal", &Korlex::gTypeClass, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Match(row.expression, row.klass), row.expected)
            << row.expression << " against " << LuaBindingBase::FullName(row.klass);
}

TEST_F(ReaderTest, MatchTypesChecksTheCountFirst)
{
    ASSERT_EQ(luaL_dostring(L, "return LuaHostTests.Animal(1), 1, 'a'"), LUA_OK);
    EXPECT_TRUE(LuaBindingBase::MatchTypes(L, 3, 2, &Korlex::gInt32Class, &Korlex::gStringClass));
    EXPECT_FALSE(LuaBindingBase::MatchTypes(L, 3, 2, &Korlex::gInt32Class));
    EXPECT_FALSE(LuaBindingBase::MatchTypes(L, 3, 2, &Korlex::gSingleClass, &Korlex::gStringClass));
    EXPECT_TRUE(LuaBindingBase::MatchTypes(L, 1, 2));
}

TEST_F(ReaderTest, PushersGiveTheLuaSubtypeOfTheirManagedType)
{
    struct Row
    {
        Korlex::Object* value;
        const char* expected; // math.type or type of the pushed value, then its text
    };
    const Row rows[] = {
        {Korlex::Box<uint32_t>(4000000000u), "integer 4000000000"},
        {Korlex::Box<int32_t>(-5), "integer -5"},
        {Korlex::Box<uint64_t>(UINT64_MAX), "integer -1"},
        {Korlex::Box<float>(0.5f), "float 0.5"},
        {Korlex::Box<bool>(true), "boolean true"},
        {Korlex::NewStringFromUtf8("abc"), "string abc"},
        {nullptr, "nil nil"},
    };
    ASSERT_EQ(luaL_dostring(L, "return function(v) return (math.type(v) or type(v)) .. ' ' .. tostring(v) end"),
              LUA_OK);
    for (const Row& row : rows)
    {
        lua_pushvalue(L, -1);
        LuaBindingBase::PushObject(L, row.value);
        ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK);
        EXPECT_STREQ(lua_tostring(L, -1), row.expected);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

TEST_F(ReaderTest, BoxedEnumsPushTheirIntegerAndVectorsTheirValueTable)
{
    const int32_t green = 1;
    LuaBindingBase::PushObject(L, Korlex::Box(ColorKindClass(), &green));
    EXPECT_TRUE(lua_isinteger(L, -1));
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    LuaBindingBase::PushVector3(L, {1, 2, 3});
    lua_setglobal(L, "v");
    EXPECT_EQ(Eval("return getmetatable(v) == _G['VelmoEngine.Vector3.Instance'] and v.x"), "1.0");
    lua_pop(L, 1);
}
} // namespace LuaHostTests
