// The generated engine bindings over real engine objects: game objects made, named, tagged and
// destroyed from Lua, Debug logging, the enum table.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Managed/Game/Lua/LuaGameServices.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Tests/BridgeTestSupport.h"

namespace
{
std::vector<std::string> gLogged;
void CaptureLog(const char* text, int, const char*, int, int, int, int, void*)
{
    gLogged.emplace_back(text);
}

class EngineBindingTest : public ManagedGameObjectTest
{
  protected:
    void SetUp() override
    {
        ManagedGameObjectTest::SetUp();
        VelmoGame::InstallLuaEngineServices();
        m_State = VelmoLua::LuaState::Create();
        ASSERT_NE(m_State, nullptr);
        L = m_State->L();
        VelmoLua::LuaHost::SetBinderImage(Korlex::FindImage("VelmoGame.LuaBindings.dll"));
        VelmoLua::LuaHost::RunAllBinders(L);
        VelmoLua::LuaHost::SetBinderImage(nullptr);
        gLogged.clear();
        m_PreviousLog = GetLogCallback();
        SetLogCallback(&CaptureLog);
    }
    void TearDown() override
    {
        SetLogCallback(m_PreviousLog);
        m_State.reset();
        ManagedGameObjectTest::TearDown();
    }
    std::string Eval(const std::string& source)
    {
        std::string result;
        if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = luaL_tolstring(L, -1, nullptr), lua_pop(L, 1);
        lua_settop(L, 0);
        return result;
    }
    std::unique_ptr<VelmoLua::LuaState> m_State;
    lua_State* L = nullptr;
    LogCallback m_PreviousLog = nullptr;
};

TEST_F(EngineBindingTest, ScriptsMakeAndUseGameObjects)
{
    EXPECT_EQ(Eval("local go = VelmoEngine.GameObject('made in lua') return go.name"), "made in lua");
    EXPECT_EQ(Eval("local go = VelmoEngine.GameObject('g') go.name = 'renamed' return go.name .. "
                   "tostring(go.activeSelf)"),
              "renamedtrue");
    EXPECT_EQ(
        Eval("local go = VelmoEngine.GameObject('g') go:SetActive(false) return tostring(go.activeSelf)"),
        "false");
    EXPECT_EQ(Eval("local go = VelmoEngine.GameObject('g') return go:GetInstanceID() ~= 0"), "true");
    EXPECT_EQ(Eval("return VelmoEngine.Space.Self"), "1");
    EXPECT_EQ(Eval("return VelmoEngine.GameObject(5).name"), "5") << "a number reads as its text";
    EXPECT_NE(Eval("return VelmoEngine.GameObject({})").find("string expected"), std::string::npos);
}

TEST_F(EngineBindingTest, DebugLogsTheMessageText)
{
    EXPECT_EQ(Eval("VelmoEngine.Debug.Log('lua says hi') VelmoEngine.Debug.LogWarning(2.5) return true"),
              "true");
    ASSERT_GE(gLogged.size(), 2u);
    EXPECT_NE(gLogged[0].find("lua says hi"), std::string::npos);
    EXPECT_NE(gLogged[1].find("2.5"), std::string::npos);
}
} // namespace

#include "Managed/Framework/Lua/LuaTimer.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
float FixedDelta()
{
    return 0.02f;
}

class LuaHostObjectTest : public ManagedGameObjectTest
{
};

TEST_F(LuaHostObjectTest, TheHostBehaviourTicksTheStateAndClosesItWhenDestroyed)
{
    VelmoGame::SetLuaFrameDeltaSource(&FixedDelta);
    VelmoLua::LuaTimer::Reset();
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::CreateMainState();
    ASSERT_NE(state, nullptr);
    lua_State* L = state->L();
    VelmoLua::LuaTimer::Register(L);
    ASSERT_EQ(
        luaL_dostring(
            L,
            "ticks = 0 VelmoFramework.LuaTimer.Start(0, 20, function() ticks = ticks + 1 return true end)"),
        LUA_OK);
    GameObject* host = VelmoGame::CreateLuaHostObject();
    ASSERT_NE(host, nullptr);
    for (int frame = 0; frame < 3; ++frame)
        RunBehaviourUpdatePass();
    // A timer fires on the (delay / 20 + 1)-th tick after it was scheduled: ticks 1 and 3.
    lua_getglobal(L, "ticks");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_pop(L, 1);
    DestroyObjectImmediate(host);
    EXPECT_EQ(VelmoLua::LuaHost::MainState(), nullptr) << "destroying the host object closes the state";
    EXPECT_EQ(VelmoLua::LuaTimer::ActiveCount(), 0);
    VelmoGame::SetLuaFrameDeltaSource(nullptr);
}
} // namespace

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// The demo's main module from the source tree, through the state's module loader.
bool LoadDemoModule(const std::string& name, std::string& bytes)
{
    const char* root = std::getenv("VELMO_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : VELMO_SOURCE_DIR_FALLBACK) + "/Data/Demo/Lua/" +
                         name + ".lua",
                     std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

TEST_F(EngineBindingTest, TheDemoModuleMovesAGameObjectWithATimer)
{
    VelmoLua::LuaTimer::Reset();
    m_State->SetLoader(&LoadDemoModule);
    ASSERT_EQ(Eval("demo = require('main') mover = demo.start(3) return mover.name"), "lua mover");
    for (int frame = 0; frame < 10; ++frame)
        VelmoLua::LuaTimer::UpdateMs(20);
    ASSERT_FALSE(gLogged.empty());
    EXPECT_EQ(gLogged.back().substr(0, gLogged.back().find('\n')),
              "lua demo: moved lua mover to 6,0,3 in 3 timer calls");
    EXPECT_EQ(Eval("local p = mover.transform.position return p.x .. ',' .. p.z"), "6.0,3.0");
    EXPECT_EQ(Eval("return VelmoEngine.Time.frameCount"), "0") << "no time source installed";
    EXPECT_EQ(VelmoLua::LuaTimer::ActiveCount(), 0);
}
} // namespace
