#include "Managed/Game/Net/NativeEventQueue.h"
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Startup/GameConfig.h"
#include "Managed/Game/Tools/GameTools.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"

namespace VelmoGame
{
namespace
{
// The text of a key or value without running metamethods and without changing the slot (lua_next needs
// the key as it is): strings and numbers as Lua writes them, booleans "true"/"false", others by type.
std::string TextForm(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER:
    {
        lua_pushvalue(L, index);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string copy(text, length);
        lua_pop(L, 1);
        return copy;
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    default:
        return luaL_typename(L, index);
    }
}
} // namespace

void NativeEventQueue::Init()
{
    m_PlatformText = GameTools::GetString(Contract::Tools::kStringKey).value_or("");
    if (GameConfig::Has(Contract::Config::kServerKey))
        m_ServerValue = GameConfig::GetString(Contract::Config::kServerKey, "");
    else
        m_ServerValue.reset();
}

void NativeEventQueue::PostToNative(const EventFields& fields)
{
    if (m_PlatformText != Contract::Native::kPostPlatform)
        return;
    std::string value;
    for (const auto& [key, text] : fields)
        if (key == Contract::Native::kPostKey)
        {
            value = text;
            break;
        }
    NativePlugin::Dispatch(Contract::Native::kPostCommand, value.c_str());
}

void NativeEventQueue::Enqueue(std::string name, std::optional<EventFields> fields)
{
    m_Events.emplace_back(std::move(name), std::move(fields));
}

void NativeEventQueue::EnqueueTable(lua_State* L, std::string name, int tableIndex)
{
    tableIndex = lua_absindex(L, tableIndex);
    if (lua_type(L, tableIndex) != LUA_TTABLE)
        Korlex::RaiseExceptionFormatted(&Korlex::gArgumentExceptionClass,
                                        "the fields of event %s must be a table", name.c_str());
    EventFields fields;
    std::string duplicate;
    lua_pushnil(L);
    while (lua_next(L, tableIndex) != 0)
    {
        std::string key = TextForm(L, -2);
        std::string value = TextForm(L, -1);
        lua_pop(L, 1);
        for (const auto& field : fields)
            if (field.first == key)
                duplicate = key;
        fields.emplace_back(std::move(key), std::move(value));
    }
    if (!duplicate.empty())
        Korlex::RaiseExceptionFormatted(&Korlex::gArgumentExceptionClass,
                                        "An item with the same key has already been added: %s",
                                        duplicate.c_str());
    Enqueue(std::move(name), std::move(fields));
}

void NativeEventQueue::DispatchOne()
{
    if (m_Events.empty())
        return;
    std::pair<std::string, std::optional<EventFields>> event = std::move(m_Events.front());
    m_Events.pop_front();
    lua_State* L = LuaManager::MainState();
    if (L == nullptr)
        return;
    VelmoLua::LuaTableRef* table = VelmoLua::LuaTableRef::NewTable(L);
    if (event.second.has_value())
        for (const auto& [key, value] : *event.second)
            table->Set(key.c_str(), Korlex::NewStringFromUtf8(value), true, true);
    LuaManager::Instance().CallFunction(Contract::Lua::kEventFunction, Korlex::NewStringFromUtf8(event.first),
                                        table);
}
} // namespace VelmoGame
