#pragma once
// Shared pieces of the host's tests: a prepared Lua state per test, small managed classes to bind, and
// helpers that run a script and read its results.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Object.h"

namespace LuaHostTests
{
// A reference class with a number, a sealed subclass, and an unrelated class.
class Animal : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    int32_t legs;
};
class Dog final : public Animal
{
  public:
    static Korlex::Class* StaticClass();
};
class Stone : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
};

// Value classes standing for the engine's value-table types and a boxed value.
Korlex::Class* Vector3Class();
Korlex::Class* Color32Class();
// An enum over int32 and Nullable<float>.
Korlex::Class* ColorKindClass();
Korlex::Class* NullableFloatClass();

// Delegate classes: FloatAction void(float), IntFunc int(), StringPredicate bool(string), OtherAction
// void(float) (a second class of FloatAction's shape), PairAction void(double, double) (no bridge).
Korlex::Class* FloatActionClass();
Korlex::Class* IntFuncClass();
Korlex::Class* StringPredicateClass();
Korlex::Class* OtherActionClass();
Korlex::Class* PairActionClass();

// Registers the classes in a test image and the value-table classes with the binding base (idempotent).
void RegisterTestClasses();

class LuaHostTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the source unprotected-from-tests: loads and pcalls it, returns "" or the error text.
    std::string Run(const std::string& source);
    // Runs the source and returns its single result as text (tostring), or "error: ...".
    std::string Eval(const std::string& source);

    std::unique_ptr<VelmoLua::LuaState> m_State;
    lua_State* L = nullptr;
};
} // namespace LuaHostTests
