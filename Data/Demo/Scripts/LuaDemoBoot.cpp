// The demo's stand-in for the game's Lua manager: after the first scene woke it brings up the Lua host
// (binder registration with its progress logged), gives it the persistent LuaHost object that ticks the
// state and its timers each frame, and runs the demo's main module ("res:/main.lua") with the module
// loader's default road.
#include <string>
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/LuaGameServices.h"
#include "Platform/Korlex/Exception.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Utilities/FileUtilities.h"

namespace
{
float FrameDelta()
{
    return GetTimeManager().GetDeltaTime();
}

// Modules are the player's resource blobs: "a.b" is "res:/a/b.lua".
bool LoadResourceModule(const std::string& name, std::string& bytes)
{
    core::string text;
    if (!ReadTextFile(text, "res:/" + VelmoLua::LuaState::ModuleResourcePath(name) + ".lua"))
        return false;
    bytes.assign(text.c_str(), text.size());
    return true;
}

void RunMainModule()
{
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::MainState();
    Korlex::Exception* failure = Korlex::CatchManaged([state] {
        state->DoString("local demo = require('main') demo.start(5)");
    });
    if (failure != nullptr)
        VelmoLua::LuaLogger::LogError("lua demo: " + Korlex::FormatExceptionText(failure));
}

void StartLuaDemo(int, DeferredAwakeList*, int)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    VelmoGame::InstallLuaEngineServices();
    VelmoGame::SetLuaFrameDeltaSource(&FrameDelta);
    VelmoLua::LuaState::SetDefaultLoader(&LoadResourceModule);
    if (VelmoLua::LuaHost::CreateMainState() == nullptr || VelmoGame::CreateLuaHostObject() == nullptr)
    {
        VelmoLua::LuaLogger::LogError("lua demo: the Lua host could not start");
        return;
    }
    Korlex::Exception* failure = Korlex::CatchManaged([] {
        VelmoLua::LuaHost::Init([](int percent) { VelmoLua::LuaLogger::Log("lua host: registered " + std::to_string(percent) + "%"); },
                                &RunMainModule);
    });
    if (failure != nullptr)
        VelmoLua::LuaLogger::LogError("lua demo: " + Korlex::FormatExceptionText(failure));
}

const bool gLuaDemoBootRegistered = GlobalCallbacks::Get().afterSceneAwake.Register(&StartLuaDemo);
} // namespace
