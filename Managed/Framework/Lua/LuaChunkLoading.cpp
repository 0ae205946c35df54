// Running chunks and finding scripts by module name. Chunks load as text only (qev_lua_loadbuffer
// refuses precompiled ones), so a script can never hand the loader bytecode.
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
namespace
{
LuaState::ScriptLoader& DefaultLoader()
{
    static LuaState::ScriptLoader loader;
    return loader;
}
constexpr const char kDefaultChunkName[] = "=chunk";
} // namespace

void LuaState::SetDefaultLoader(ScriptLoader loader)
{
    DefaultLoader() = std::move(loader);
}

std::string LuaState::ModuleResourcePath(const std::string& moduleName)
{
    std::string path = moduleName;
    for (char& c : path)
        if (c == '.')
            c = '/';
    return path;
}

std::string_view LuaState::StripByteOrderMark(std::string_view bytes)
{
    if (bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        return bytes.substr(3);
    return bytes;
}

Korlex::Object* LuaState::DoString(std::string_view source)
{
    return DoBuffer(source, kDefaultChunkName);
}

Korlex::Object* LuaState::DoBuffer(std::string_view source, const char* chunkName)
{
    Korlex::Object* result = nullptr;
    return LoadAndRun(source, chunkName, result) ? result : nullptr;
}

bool LuaState::LoadAndRun(std::string_view bytes, const char* chunkName, Korlex::Object*& result)
{
    lua_State* L = this->L();
    result = nullptr;
    bytes = StripByteOrderMark(bytes);
    if (bytes.size() > INT32_MAX)
        Korlex::RaiseException(&Korlex::gExceptionClass, "the chunk is too large");
    const int handler = PushErrorHandler();
    if (qev_lua_loadbuffer(L, bytes.data(), static_cast<int32_t>(bytes.size()), chunkName) != LUA_OK)
    {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the chunk could not be loaded";
        lua_settop(L, handler - 1);
        Korlex::RaiseException(&Korlex::gExceptionClass, message.c_str());
    }
    if (lua_pcall(L, 0, LUA_MULTRET, handler) != LUA_OK)
    {
        lua_settop(L, handler - 1);
        return false;
    }
    lua_remove(L, handler);
    result = PopResults(handler - 1);
    return true;
}

Korlex::Object* LuaState::PopResults(int k)
{
    lua_State* L = m_L;
    const int top = lua_gettop(L);
    const int count = top - k;
    if (count <= 0)
        return nullptr;
    if (count == 1)
    {
        Korlex::Object* value = LuaBindingBase::CheckVar(L, top);
        lua_settop(L, k);
        return value;
    }
    Korlex::Array* array = Korlex::NewArray(&Korlex::gObjectClass, count);
    for (int i = 1; i <= count; ++i)
        array->Data<Korlex::Object*>()[i - 1] = LuaBindingBase::CheckVar(L, k + i);
    lua_settop(L, k);
    return array;
}

bool LuaState::LoadScript(const std::string& moduleName, std::string& bytes)
{
    const ScriptLoader& loader = m_Loader ? m_Loader : DefaultLoader();
    if (!loader)
        return false;
    bool found = false;
    // A failing loader becomes a plain managed exception with the same message.
    if (Korlex::Exception* failure = Korlex::CatchManaged([&] { found = loader(moduleName, bytes); }))
        Korlex::RaiseException(&Korlex::gExceptionClass, Korlex::ToUtf8(failure->GetMessage()).c_str());
    return found;
}

Korlex::Object* LuaState::DoFile(const std::string& moduleName)
{
    std::string bytes;
    if (!LoadScript(moduleName, bytes))
    {
        LuaLogger::LogFormat(kLogModeErrorNoStackTrace, "Lua script '%s' not found", moduleName.c_str());
        return nullptr;
    }
    const std::string chunkName = "@" + moduleName;
    Korlex::Object* result = nullptr;
    return LoadAndRun(bytes, chunkName.c_str(), result) ? result : nullptr;
}
} // namespace VelmoLua
