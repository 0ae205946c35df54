#include "Managed/Game/Lua/LuaManager.h"
#include <lua.hpp>
#include <cstdio>
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Game/Assets/ScriptPackages.h"
#include "Managed/Game/GameBuildSettings.gen.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaGameServices.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace VelmoGame
{
namespace
{
namespace LuaNames = Contract::Lua;
namespace Messages = Contract::Messages;

// "a.b.c" -> "a/b/c" + the script extension.
std::string ModulePath(const std::string& moduleName)
{
    std::string path = moduleName;
    for (char& c : path)
        if (c == '.')
            c = '/';
    return path + LuaNames::kScriptExtension;
}

std::optional<std::string> ReadLooseModule(const std::string& root, const std::string& moduleName)
{
    const std::string path = FileHelper::CombinePath(root, ModulePath(moduleName));
    if (!FileHelper::Exists(path))
        return std::nullopt;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = FileHelper::LoadSync(path, &error);
    if (!bytes.has_value())
        Korlex::RaiseExceptionFormatted(&Korlex::gExceptionClass, "%s", error.c_str());
    return std::string(bytes->begin(), bytes->end());
}

bool StartsWithText(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void LogCaught(Korlex::Exception* failure)
{
    if (failure != nullptr)
        VelmoLua::LuaLogger::LogError("LuaManager: " + Korlex::FormatExceptionText(failure));
}
} // namespace

LuaManager::LuaManager() = default;
LuaManager::~LuaManager() = default;

void LuaManager::Init()
{
    VelmoLua::LuaLogger::Log(Messages::kLuaInitStart);
    m_HostReady = false;
    m_ScriptsFromFiles = GameConfig::GetBool(Contract::Config::kDebugScriptsKey, false);
    InstallLuaEngineServices();
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::CreateMainState();
    if (state == nullptr || CreateLuaHostObject() == nullptr)
    {
        VelmoLua::LuaLogger::LogError("LuaManager: the Lua host could not start");
        return;
    }
    state->SetOnError([this](const std::string& text) { OnLogMessage(text); });
    if (m_ScriptsFromFiles)
    {
        m_ScriptRoot = FileHelper::CombinePath(StoragePaths::DataPath(),
                                               GameConfig::GetString(Contract::Config::kScriptFolderKey, ""));
        VelmoLua::LuaLogger::Log(std::string(Messages::kLuaScriptRoot) + m_ScriptRoot);
    }
    state->SetLoader(
        [this](const std::string& name, std::string& bytes)
        {
            std::optional<std::string> found =
                m_ScriptsFromFiles ? LoadScriptFile(name) : LoadScriptFromBundle(name);
            if (!found.has_value())
                return false;
            bytes = std::move(*found);
            return true;
        });
    LogCaught(
        Korlex::CatchManaged([this] { VelmoLua::LuaHost::Init([](int) {}, [this] { OnHostReady(); }, 0); }));
    VelmoLua::LuaLogger::Log(Messages::kLuaInitEnd);
}

void LuaManager::OnHostReady()
{
    m_HostReady = true;
}

void LuaManager::StartMain()
{
    if (m_MainLoaded)
        return;
    if (m_ScriptsFromFiles)
    {
        LoadMain();
        return;
    }
    if (m_PackagesRunning)
        return;
    m_Packages = std::make_unique<ScriptPackages>(
        std::array<std::pair<std::string, std::string>, 2>{
            std::pair<std::string, std::string>{LuaNames::kPackage0Bundle, LuaNames::kPackage0Asset},
            std::pair<std::string, std::string>{LuaNames::kPackage1Bundle, LuaNames::kPackage1Asset}},
        BuildSettings::kPackageKey, LuaNames::kScriptExtension);
    m_PackagesRunning = true;
}

void LuaManager::Update()
{
    if (!m_PackagesRunning)
        return;
    const ScriptPackages::Result result = m_Packages->Step();
    if (result == ScriptPackages::Result::kRunning)
        return;
    m_PackagesRunning = false;
    if (result == ScriptPackages::Result::kReady)
        LoadMain();
}

bool LuaManager::LoadMain()
{
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::MainState();
    if (state == nullptr)
        return false;
    Korlex::Object* result = nullptr;
    LogCaught(Korlex::CatchManaged([&] { result = state->DoString(LuaNames::kBootstrap); }));
    if (result == nullptr || !Korlex::IsInstanceOf(result, VelmoLua::LuaTableRef::StaticClass()))
    {
        VelmoLua::LuaLogger::LogError(Messages::kLuaNoMain);
        return false;
    }
    auto* table = static_cast<VelmoLua::LuaTableRef*>(result);
    m_MainTable.Reset(table);
    Korlex::Object* tick = table->Get(LuaNames::kTickFunction, true);
    m_TickFunction.Reset(
        tick != nullptr && Korlex::IsInstanceOf(tick, VelmoLua::LuaFunctionRef::StaticClass()) ? tick
                                                                                               : nullptr);
    m_MainLoaded = true;
    return true;
}

void LuaManager::Tick()
{
    if (!m_MainLoaded)
        return;
    auto* tick = static_cast<VelmoLua::LuaFunctionRef*>(m_TickFunction.Get());
    if (tick == nullptr)
    {
        if (!m_TickMissingLogged)
            VelmoLua::LuaLogger::LogError(Messages::kLuaMissingTick);
        m_TickMissingLogged = true;
        return;
    }
    LogCaught(Korlex::CatchManaged([tick] { tick->Call(nullptr, 0); }));
}

bool LuaManager::CallWith(const char* name, Korlex::Object* const* arguments, int count,
                          Korlex::Object** results)
{
    auto* table = static_cast<VelmoLua::LuaTableRef*>(m_MainTable.Get());
    if (table == nullptr)
        return false;
    Korlex::Object* function = nullptr;
    LogCaught(Korlex::CatchManaged([&] { function = table->Get(name, true); }));
    if (function == nullptr || !Korlex::IsInstanceOf(function, VelmoLua::LuaFunctionRef::StaticClass()))
    {
        VelmoLua::LuaLogger::LogError(std::string(Messages::kLuaMissingFunction) + name);
        return false;
    }
    Korlex::Object* value = nullptr;
    LogCaught(Korlex::CatchManaged(
        [&] { value = static_cast<VelmoLua::LuaFunctionRef*>(function)->Call(arguments, count); }));
    if (results != nullptr)
        *results = value;
    return true;
}

bool LuaManager::CallFunction(const char* name)
{
    return CallWith(name, nullptr, 0, nullptr);
}

bool LuaManager::CallFunction(const char* name, Korlex::Object* argument)
{
    Korlex::Object* arguments[] = {argument};
    return CallWith(name, arguments, 1, nullptr);
}

bool LuaManager::CallFunction(const char* name, Korlex::Object* first, Korlex::Object* second)
{
    Korlex::Object* arguments[] = {first, second};
    return CallWith(name, arguments, 2, nullptr);
}

bool LuaManager::CallFunctionWithResult(const char* name, Korlex::Object*& results)
{
    results = nullptr;
    return CallWith(name, nullptr, 0, &results);
}

void LuaManager::OnLogMessage(const std::string& text)
{
    VelmoLua::LuaLogger::LogWarning(text);
    // A fault inside the scripts' log function comes back here: it is not forwarded again.
    if (!m_MainLoaded || m_InLogCallback)
        return;
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::MainState();
    if (state == nullptr || state->IsClosed())
        return;
    lua_State* L = state->L();
    const int top = lua_gettop(L);
    m_InLogCallback = true;
    const int handler = state->PushErrorHandler();
    lua_getglobal(L, LuaNames::kLogGlobal);
    if (lua_isfunction(L, -1))
    {
        lua_pushlstring(L, text.data(), text.size());
        lua_pcall(L, 1, 0, handler);
    }
    lua_settop(L, top);
    m_InLogCallback = false;
}

std::optional<std::string> LuaManager::LoadScriptFile(const std::string& moduleName) const
{
    return ReadLooseModule(m_ScriptRoot, moduleName);
}

std::optional<std::string> LuaManager::LoadScriptFromBundle(const std::string& moduleName) const
{
    const std::string prefix = LuaNames::kOverridePrefix;
    if (!m_OverrideRoot.empty() && StartsWithText(moduleName, prefix))
        return ReadLooseModule(m_OverrideRoot, moduleName);
    if (m_Packages == nullptr)
    {
        VelmoLua::LuaLogger::LogError(std::string(Messages::kLuaMissingModule) + moduleName);
        return std::nullopt;
    }
    return m_Packages->Read(moduleName);
}

std::optional<std::string> LuaManager::GetLuaString()
{
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::MainState();
    if (state == nullptr || state->IsClosed())
        return std::nullopt;
    lua_State* L = state->L();
    const int top = lua_gettop(L);
    const int handler = state->PushErrorHandler();
    std::optional<std::string> text;
    lua_getglobal(L, LuaNames::kStringTable);
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, LuaNames::kStringField);
        if (lua_pcall(L, 0, 1, handler) == LUA_OK &&
            (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER))
        {
            size_t length = 0;
            const char* value = lua_tolstring(L, -1, &length);
            text.emplace(value, length);
        }
    }
    lua_settop(L, top);
    return text;
}

int32_t LuaManager::MemoryKb()
{
    lua_State* L = MainState();
    return L != nullptr ? lua_gc(L, LUA_GCCOUNT, 0) : 0;
}

void LuaManager::CollectStep(int32_t steps)
{
    lua_State* L = MainState();
    if (L == nullptr)
        return;
    if (steps != 0)
        lua_gc(L, LUA_GCSTEP, steps);
    else
        lua_gc(L, LUA_GCCOLLECT, 0);
}

void LuaManager::StopGc()
{
    if (lua_State* L = MainState())
        lua_gc(L, LUA_GCSTOP, 0);
}

lua_State* LuaManager::MainState()
{
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::MainState();
    return state != nullptr && !state->IsClosed() ? state->L() : nullptr;
}

int32_t LuaManager::TracebackRef()
{
    VelmoLua::LuaHostState* state = VelmoLua::LuaHost::MainState();
    return state != nullptr ? state->ErrorHandlerRef() : 0;
}
} // namespace VelmoGame
