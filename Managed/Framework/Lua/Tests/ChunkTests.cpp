// Running chunks, loading modules, the host's globals and the state's queue.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"

namespace LuaHostTests
{
class ChunkTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        m_State->SetLoader([this](const std::string& name, std::string& bytes) {
            auto found = m_Scripts.find(name);
            if (found == m_Scripts.end())
                return false;
            bytes = found->second;
            return true;
        });
        m_State->SetOnError([this](const std::string& text) { m_Errors.push_back(text); });
    }
    std::map<std::string, std::string> m_Scripts;
    std::vector<std::string> m_Errors;
};

TEST_F(ChunkTest, ResultsBecomeNullOneValueOrAnArray)
{
    EXPECT_EQ(m_State->DoString("local x = 1"), nullptr);
    Korlex::Object* three = m_State->DoString("return 3");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->GetClass(), &Korlex::gDoubleClass);
    EXPECT_EQ(Korlex::Unbox<double>(three), 3.0);
    Korlex::Object* pair = m_State->DoString("return 'a', true");
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(pair->GetClass()->IsArray());
    auto* array = static_cast<Korlex::Array*>(pair);
    ASSERT_EQ(array->GetLength(), 2);
    EXPECT_EQ(Korlex::ToUtf8(static_cast<Korlex::String*>(array->Data<Korlex::Object*>()[0])), "a");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ChunkTest, SyntaxErrorsRaiseAndRuntimeErrorsAreReported)
{
    EXPECT_THROW(m_State->DoString("return +"), Korlex::ManagedThrow);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(m_State->DoString("error('broken')"), nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_NE(m_Errors[0].find("broken"), std::string::npos);
    EXPECT_NE(m_Errors[0].find("stack traceback"), std::string::npos);
}

TEST_F(ChunkTest, ByteOrderMarksAreStrippedAndBytecodeIsRefused)
{
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(Korlex::Unbox<double>(m_State->DoString(bom + "return 4")), 4.0);
    EXPECT_THROW(m_State->DoString(bom), Korlex::ManagedThrow) << "exactly a byte-order mark is passed on and fails";
    ASSERT_EQ(luaL_dostring(L, "return string.dump(function() return 1 end)"), LUA_OK);
    size_t length = 0;
    const char* bytecode = lua_tolstring(L, -1, &length);
    const std::string dumped(bytecode, length);
    lua_pop(L, 1);
    EXPECT_THROW(m_State->DoString(dumped), Korlex::ManagedThrow);
}

TEST_F(ChunkTest, ModulesLoadThroughTheLoaderAndRequire)
{
    m_Scripts["game.util"] = "\xEF\xBB\xBFreturn { answer = 42 }";
    m_Scripts["game.broken"] = "return +";
    EXPECT_EQ(Eval("return require('game.util').answer"), "42");
    EXPECT_EQ(Eval("return runModule('game.util').answer"), "42");
    EXPECT_EQ(Eval("return type(loadModule('game.util'))"), "function");
    EXPECT_NE(Run("loadModule('game.missing')").find("module 'game.missing' not found"), std::string::npos);
    EXPECT_NE(Run("require('game.broken')").find("game.broken"), std::string::npos);
    EXPECT_EQ(Eval("return package.searchers[1] ~= nil and #package.searchers"), "5");
    EXPECT_EQ(Korlex::Unbox<double>(m_State->DoString("return 1") ), 1.0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ChunkTest, ImportCopiesANamespaceIntoTheGlobals)
{
    EXPECT_EQ(Run("ns = { inner = { a = 1, b = 2 } }; import('ns.inner')"), "");
    EXPECT_EQ(Eval("return a + b"), "3");
    EXPECT_NE(Run("import('ns.inner')").find("exists already"), std::string::npos);
    EXPECT_NE(Run("import('ns.missing')").find("not a table"), std::string::npos);
}

TEST_F(ChunkTest, PrintsGoToTheLogAndTheCallbacks)
{
    std::vector<std::string> printed;
    m_State->SetOnPrint([&](const std::string& text) { printed.push_back(text); });
    EXPECT_EQ(Run("print('a', 1, nil)"), "");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].substr(0, 8), "a\t1\tnil\n");
    EXPECT_EQ(Run("printError('bad')"), "");
    ASSERT_EQ(m_Errors.size(), 1u);
    EXPECT_EQ(m_Errors[0].substr(0, 4), "bad\n");
}

TEST_F(ChunkTest, TheQueueRunsWhatWasPostedBeforeItStarted)
{
    static std::vector<intptr_t> ran;
    ran.clear();
    struct Reposter
    {
        static void Run(lua_State* L, intptr_t value)
        {
            ran.push_back(value);
            if (value == 1)
                VelmoLua::LuaState::Get(L)->Post(&Reposter::Run, 3);
        }
    };
    m_State->Post(&Reposter::Run, 1);
    m_State->Post(&Reposter::Run, 2);
    m_State->ProcessQueue();
    EXPECT_EQ(ran, (std::vector<intptr_t>{1, 2}));
    m_State->Tick();
    EXPECT_EQ(ran, (std::vector<intptr_t>{1, 2, 3}));
}

TEST_F(ChunkTest, AClosedStateRefusesUse)
{
    m_State->Close();
    EXPECT_TRUE(m_State->IsClosed());
    EXPECT_THROW(m_State->Close(), Korlex::ManagedThrow);
    EXPECT_THROW(m_State->DoString("return 1"), Korlex::ManagedThrow);
}
} // namespace LuaHostTests

namespace LuaHostTests
{
TEST_F(ChunkTest, ScriptLoadersRefusePrecompiledChunks)
{
    EXPECT_EQ(Eval("local f, e = load(string.dump(function() return 1 end)) return tostring(f) .. ' ' .. e:match('binary') "),
              "nil binary");
    EXPECT_EQ(Eval("return load('return 5')()"), "5");
}
} // namespace LuaHostTests
