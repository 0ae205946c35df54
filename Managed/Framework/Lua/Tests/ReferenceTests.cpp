// References to Lua values (paths, calls, enumeration, release by the queue, owner thread) and Lua
// functions as managed delegates (identity, add and remove, bridges with Lua errors).
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaDelegateBridge.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/String.h"

namespace LuaHostTests
{
using VelmoLua::LuaBindingBase;

class ReferenceTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        m_State->SetOnError([this](const std::string& text) { m_Errors.push_back(text); });
    }
    template <class T> T* Global(const char* path) { return static_cast<T*>(m_State->GetGlobal(path)); }
    std::string Text(Korlex::Object* value)
    {
        if (value == nullptr)
            return "null";
        if (value->GetClass() == &Korlex::gDoubleClass)
            return std::to_string(static_cast<int>(Korlex::Unbox<double>(value)));
        if (value->GetClass() == &Korlex::gStringClass)
            return Korlex::ToUtf8(static_cast<Korlex::String*>(value));
        return LuaBindingBase::FullName(value->GetClass());
    }
    std::vector<std::string> m_Errors;
};

TEST_F(ReferenceTest, PathsReadNullThroughMissingPartsAndStoresThroughThemFailCleanly)
{
    ASSERT_EQ(Run("a = { b = { c = 'deep' } }"), "");
    EXPECT_EQ(Text(m_State->GetGlobal("a.b.c")), "deep");
    EXPECT_EQ(Text(m_State->GetGlobal("a.x.c")), "null");
    EXPECT_EQ(Text(m_State->GetGlobal("a.b.c", true)), "null") << "one key named 'a.b.c'";
    m_State->SetGlobal("a.b.d", Korlex::Box<int32_t>(7));
    EXPECT_EQ(Eval("return a.b.d"), "7");
    EXPECT_THROW(m_State->SetGlobal("missing.x.y", Korlex::Box<int32_t>(1)), Korlex::ManagedThrow);
    ASSERT_EQ(Run("a.b.n = 5"), "");
    EXPECT_THROW(m_State->GetGlobal("a.b.n.x"), Korlex::ManagedThrow) << "indexing a number";
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Eval("return 1 + 1"), "2") << "the state stays usable";
    EXPECT_THROW(m_State->GetTable("a.b.c"), Korlex::ManagedThrow);
    EXPECT_EQ(m_State->GetFunction("a.none"), nullptr);
}

TEST_F(ReferenceTest, TablesAreReadWrittenCountedAndEnumerated)
{
    ASSERT_EQ(Run("t = { 10, 20, 30, name = 'n', f = function(x, y) return x + y, 'two' end }"), "");
    VelmoLua::LuaTableRef* table = m_State->GetTable("t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Length(), 3);
    EXPECT_FALSE(table->IsEmpty());
    EXPECT_TRUE(VelmoLua::LuaTableRef::NewTable(L)->IsEmpty());
    EXPECT_EQ(Text(table->GetIndex(2)), "20");
    table->SetIndex(4, Korlex::NewStringFromUtf8("forty"));
    table->Set("name", Korlex::NewStringFromUtf8("m"));
    EXPECT_EQ(Eval("return t[4] .. t.name"), "fortym");
    std::map<std::string, std::string> seen;
    table->ForEach([&](Korlex::Object* key, Korlex::Object* value) { seen[Text(key)] = Text(value); });
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen["name"], "m");
    EXPECT_EQ(seen["f"], "VelmoFramework.Lua.LuaFunctionRef");
    Korlex::Object* arguments[] = {Korlex::Box<int32_t>(2), Korlex::Box<int32_t>(3)};
    Korlex::Object* results = table->Invoke("f", arguments, 2);
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(results->GetClass()->IsArray());
    auto* array = static_cast<Korlex::Array*>(results);
    EXPECT_EQ(Text(array->Data<Korlex::Object*>()[0]), "5");
    EXPECT_EQ(Text(array->Data<Korlex::Object*>()[1]), "two");
    EXPECT_THROW(table->Invoke("missing", nullptr, 0), Korlex::ManagedThrow);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ReferenceTest, FunctionCallsReportLuaErrorsAndRestoreTheStack)
{
    ASSERT_EQ(Run("function nothing() end; function fail() error('bad call') end"), "");
    EXPECT_EQ(m_State->CallGlobalFunction("nothing"), nullptr);
    EXPECT_EQ(m_State->CallGlobalFunction("fail"), nullptr);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_NE(m_Errors[0].find("bad call"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ReferenceTest, EqualityIsLuasAndReleasesRunOnTheQueueOnce)
{
    ASSERT_EQ(Run("function f() end"), "");
    auto* a = m_State->GetFunction("f");
    auto* b = m_State->GetFunction("f");
    EXPECT_NE(a->GetReference(), b->GetReference());
    EXPECT_TRUE(VelmoLua::LuaRef::Equal(a, b));
    const int reference = a->GetReference();
    a->Dispose();
    a->Dispose();
    EXPECT_EQ(m_State->PendingCount(), 1u);
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    EXPECT_TRUE(lua_isfunction(L, -1)) << "the slot lives until the owner thread drains the queue";
    lua_pop(L, 1);
    m_State->Tick();
    EXPECT_EQ(m_State->PendingCount(), 0u);
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    EXPECT_FALSE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

TEST_F(ReferenceTest, OtherThreadsCannotUseAReference)
{
    ASSERT_EQ(Run("function f() return 1 end"), "");
    Korlex::StrongHandle function(m_State->GetFunction("f"));
    bool raised = false;
    bool called = true;
    std::thread other([&] {
        Korlex::AttachCurrentThread();
        auto* f = static_cast<VelmoLua::LuaFunctionRef*>(function.Get());
        called = f->CallInternal(0, 1);
        try
        {
            f->Call(nullptr, 0);
        }
        catch (const Korlex::ManagedThrow&)
        {
            raised = true;
        }
        Korlex::DetachCurrentThread();
    });
    other.join();
    EXPECT_FALSE(called);
    EXPECT_TRUE(raised);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ReferenceTest, CollectedReferencesPostTheirRelease)
{
    if (!Korlex::CollectorEnabled())
        GTEST_SKIP() << "the collector does not reclaim in sanitizer builds";
    ASSERT_EQ(Run("function f() end"), "");
    for (int i = 0; i < 64; ++i)
        m_State->GetFunction("f");
    Korlex::Collect();
    Korlex::WaitForPendingFinalizers();
    EXPECT_GT(m_State->PendingCount(), 0u);
    m_State->Tick();
    EXPECT_EQ(m_State->PendingCount(), 0u);
}

class DelegateTest : public ReferenceTest
{
  protected:
    Korlex::Delegate* Read(const char* expression, Korlex::Class* klass, int* op = nullptr)
    {
        struct Clear
        {
            lua_State* L;
            ~Clear() { lua_settop(L, 0); }
        } clear{L};
        EXPECT_EQ(luaL_dostring(L, (std::string("return ") + expression).c_str()), LUA_OK);
        return LuaBindingBase::CheckDelegate(L, -1, klass, op);
    }
};

TEST_F(DelegateTest, AFunctionKeepsOneDelegatePerClass)
{
    ASSERT_EQ(Run("calls = 0; function f(v) calls = calls + v end"), "");
    int op = -1;
    Korlex::Delegate* first = Read("f", FloatActionClass(), &op);
    EXPECT_EQ(op, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Read("f", FloatActionClass()), first);
    Korlex::Delegate* other = Read("f", OtherActionClass());
    EXPECT_NE(other, first);
    EXPECT_EQ(Read("f", OtherActionClass()), other);
    EXPECT_NE(Read("function() end", FloatActionClass()), Read("function() end", FloatActionClass()));
    // Add and remove forms name the same delegate, so a handler added can be removed.
    Korlex::Delegate* added = Read("{'+', f}", FloatActionClass(), &op);
    EXPECT_EQ(op, 1);
    Korlex::Delegate* removed = Read("{'-', f}", FloatActionClass(), &op);
    EXPECT_EQ(op, 2);
    EXPECT_EQ(added, first);
    Korlex::Delegate* handlers = Korlex::Combine(Read("function() end", FloatActionClass()), added);
    handlers = Korlex::Remove(handlers, removed);
    EXPECT_EQ(Korlex::GetInvocationCount(handlers), 1);
    const float value = 2.5f;
    void* args[] = {const_cast<float*>(&value)};
    Korlex::InvokeDelegate(first, args);
    EXPECT_EQ(Eval("return calls"), "2.5");
}

TEST_F(DelegateTest, ArgumentsThatCannotBecomeADelegateRaise)
{
    EXPECT_EQ(Read("nil", FloatActionClass()), nullptr);
    EXPECT_THROW(Read("5", FloatActionClass()), Korlex::ManagedThrow);
    EXPECT_THROW(Read("function(a, b) end", PairActionClass()), Korlex::ManagedThrow) << "no bridge";
    Korlex::Delegate* action = Read("function() end", FloatActionClass());
    LuaBindingBase::PushObject(L, action);
    lua_setglobal(L, "action");
    EXPECT_EQ(Read("action", FloatActionClass()), action);
    EXPECT_THROW(Read("action", IntFuncClass()), Korlex::ManagedThrow) << "a delegate of another type";
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(DelegateTest, BridgesCarryResultsAndLuaErrors)
{
    Korlex::Delegate* seven = Read("function() return 7 end", IntFuncClass());
    EXPECT_EQ(Korlex::Unbox<int32_t>(Korlex::InvokeDelegate(seven, nullptr)), 7);
    Korlex::Delegate* isLong = Read("function(s) return #s > 3 end", StringPredicateClass());
    Korlex::String* word = Korlex::NewStringFromUtf8("long word");
    void* wordArgs[] = {word};
    EXPECT_TRUE(Korlex::Unbox<bool>(Korlex::InvokeDelegate(isLong, wordArgs)));

    // A failing function behind a value-returning delegate raises its own error.
    Korlex::Delegate* failing = Read("function() error('no value today') end", IntFuncClass());
    try
    {
        Korlex::InvokeDelegate(failing, nullptr);
        ADD_FAILURE() << "expected a managed exception";
    }
    catch (const Korlex::ManagedThrow& thrown)
    {
        EXPECT_NE(Korlex::FormatExceptionText(thrown.Get()).find("no value today"), std::string::npos);
    }
    // A wrong result type is a mismatch; a void delegate's failure is only reported.
    Korlex::Delegate* wrong = Read("function() return 'x' end", IntFuncClass());
    EXPECT_THROW(Korlex::InvokeDelegate(wrong, nullptr), Korlex::ManagedThrow);
    Korlex::Delegate* voidFailing = Read("function() error('void failure') end", FloatActionClass());
    const float value = 1.0f;
    void* args[] = {const_cast<float*>(&value)};
    EXPECT_EQ(Korlex::InvokeDelegate(voidFailing, args), nullptr);
    EXPECT_EQ(m_Errors.size(), 2u);
    EXPECT_EQ(lua_gettop(L), 0);
}
} // namespace LuaHostTests
