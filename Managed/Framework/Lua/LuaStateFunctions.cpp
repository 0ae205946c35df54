#include "Managed/Framework/Lua/LuaStateFunctions.h"
#include <string>
#include <string_view>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/String.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
bool LuaStateFunctions::sAppendTraceback = true;

namespace
{
LuaState::TextCallback PrintCallback(const LuaState& state);
LuaState::TextCallback WarningCallback(const LuaState& state);
LuaState::TextCallback ErrorCallback(const LuaState& state);

std::string TracebackText(lua_State* L, int messageIndex)
{
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    if (messageIndex != 0)
        lua_pushvalue(L, messageIndex);
    else
        lua_pushnil(L);
    lua_pushinteger(L, 2);
    std::string text;
    if (lua_pcall(L, 2, 1, 0) == LUA_OK && lua_isstring(L, -1))
        text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// tostring of each argument, separated by tabs, then (optionally) a traceback.
std::string FormatPrintArgs(lua_State* L, int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
    {
        if (i > 1)
            text += '\t';
        size_t length = 0;
        const char* piece = luaL_tolstring(L, i, &length);
        text.append(piece, length);
        lua_pop(L, 1);
    }
    if (LuaStateFunctions::sAppendTraceback)
    {
        lua_getglobal(L, "debug");
        lua_getfield(L, -1, "traceback");
        lua_remove(L, -2);
        lua_call(L, 0, 1);
        if (lua_isstring(L, -1))
        {
            text += '\n';
            text += lua_tostring(L, -1);
        }
        lua_pop(L, 1);
    }
    return text;
}

template <void (*Log)(std::string_view), LuaState::TextCallback LuaStateCallback(const LuaState&)>
int PrintWith(lua_State* L)
{
    const int n = lua_gettop(L);
    const std::string text = FormatPrintArgs(L, n);
    Log(text);
    if (LuaState* state = LuaState::Get(L))
        if (const LuaState::TextCallback callback = LuaStateCallback(*state))
            callback(text);
    lua_settop(L, n);
    return 0;
}
} // namespace

namespace
{
constexpr int kMaxBaseChain = 64;

bool IsClassTable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return false;
    const bool found = lua_getfield(L, index, Strings::kClassTypeName) != LUA_TNIL;
    lua_pop(L, 1);
    return found;
}

// Leaves the member of key 2 found along the metatable chain of value 1 on top; false (nothing left)
// when there is none.
bool FindMember(lua_State* L)
{
    if (!lua_getmetatable(L, 1))
        return false;
    for (int depth = 0; depth < kMaxBaseChain; ++depth)
    {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) != LUA_TNIL)
        {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
        lua_pushstring(L, Strings::kBaseLink);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_istable(L, -1))
            break;
    }
    lua_pop(L, 1);
    return false;
}
} // namespace

int LuaStateFunctions::MemberRead(lua_State* L)
{
    if (!FindMember(L))
        return 0;
    if (lua_type(L, -1) != LUA_TTABLE)
        return 1;
    // A property: {getter, setter}.
    if (lua_rawgeti(L, -1, 1) == LUA_TNIL)
        return luaL_error(L, "property '%s' is write-only", luaL_tolstring(L, 2, nullptr));
    if (IsClassTable(L, 1))
        lua_call(L, 0, 1);
    else
    {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
    }
    return 1;
}

int LuaStateFunctions::MemberWrite(lua_State* L)
{
    if (FindMember(L))
    {
        if (lua_type(L, -1) == LUA_TTABLE)
        {
            if (lua_rawgeti(L, -1, 2) == LUA_TNIL)
                return luaL_error(L, "property '%s' is read-only", luaL_tolstring(L, 2, nullptr));
            if (IsClassTable(L, 1))
            {
                lua_pushvalue(L, 3);
                lua_call(L, 1, 0);
            }
            else
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
            }
            return 0;
        }
        lua_pop(L, 1);
    }
    if (lua_type(L, 1) == LUA_TTABLE)
    {
        lua_settop(L, 3);
        lua_rawset(L, 1);
        return 0;
    }
    return luaL_error(L, "an object has no member '%s' to set", luaL_tolstring(L, 2, nullptr));
}

int LuaStateFunctions::Traceback(lua_State* L)
{
    std::string text = TracebackText(L, 1);
    LuaLogger::LogError(text);
    if (LuaState* state = LuaState::Get(L); state != nullptr && state->OnError())
        state->OnError()(text);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

namespace
{
LuaState::TextCallback PrintCallback(const LuaState& state)
{
    return state.OnPrint();
}
LuaState::TextCallback WarningCallback(const LuaState& state)
{
    return state.OnWarning();
}
LuaState::TextCallback ErrorCallback(const LuaState& state)
{
    return state.OnError();
}
} // namespace

int LuaStateFunctions::Print(lua_State* L)
{
    return PrintWith<&LuaLogger::Log, &PrintCallback>(L);
}

int LuaStateFunctions::PrintError(lua_State* L)
{
    return PrintWith<&LuaLogger::LogError, &ErrorCallback>(L);
}

int LuaStateFunctions::PrintWarning(lua_State* L)
{
    return PrintWith<&LuaLogger::LogWarning, &WarningCallback>(L);
}

int LuaStateFunctions::Import(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::CheckType(L, 1, LUA_TSTRING);
        const std::string name = lua_tostring(L, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        size_t start = 0;
        for (;;)
        {
            const size_t dot = name.find('.', start);
            lua_getfield(L, -1, name.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str());
            lua_remove(L, -2);
            if (!lua_istable(L, -1))
            {
                const std::string message = "import: '" + name + "' is not a table of names";
                return LuaBindingBase::ReturnLuaErrorMessage(L, message.c_str());
            }
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            if (lua_type(L, -2) == LUA_TSTRING)
            {
                const std::string key = lua_tostring(L, -2);
                lua_getglobal(L, key.c_str());
                const bool taken = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (taken)
                {
                    const std::string message = "import: the global '" + key + "' exists already";
                    return LuaBindingBase::ReturnLuaErrorMessage(L, message.c_str());
                }
                lua_setglobal(L, key.c_str());
            }
            else
                lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return LuaBindingBase::ReturnOk(L);
    });
}

int LuaStateFunctions::LoadModule(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::CheckType(L, 1, LUA_TSTRING);
        const std::string name = lua_tostring(L, 1);
        LuaState* state = LuaState::Get(L);
        std::string bytes;
        if (state == nullptr || !state->LoadScript(name, bytes))
        {
            const std::string message = "module '" + name + "' not found";
            return LuaBindingBase::ReturnLuaErrorMessage(L, message.c_str());
        }
        const std::string_view text = LuaState::StripByteOrderMark(bytes);
        const std::string chunkName = "@" + name;
        if (text.size() > INT32_MAX)
            return LuaBindingBase::ReturnLuaErrorMessage(L, "module too large");
        if (qev_lua_loadbuffer(L, text.data(), static_cast<int32_t>(text.size()), chunkName.c_str()) != LUA_OK)
        {
            lua_pushboolean(L, 0);
            lua_insert(L, -2);
            return 2;
        }
        return LuaBindingBase::ReturnOkWithResults(L, 1);
    });
}

int LuaStateFunctions::SearchModule(lua_State* L)
{
    return LoadModule(L);
}

int LuaStateFunctions::RunModule(lua_State* L)
{
    const int base = lua_gettop(L);
    const int loaded = LoadModule(L);
    if (!lua_toboolean(L, -loaded))
        return loaded;
    // Unprotected: an error of the module reaches the caller of runModule.
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

int LuaState::InstallGlobals(lua_State* L)
{
    LuaState* state = LuaState::Get(L);
    lua_pushlightuserdata(L, L);
    lua_setglobal(L, Strings::kMainStateKey);
    lua_pushcfunction(L, &LuaStateFunctions::Print);
    lua_setglobal(L, Strings::kPrint);
    lua_pushcfunction(L, &LuaStateFunctions::PrintError);
    lua_setglobal(L, Strings::kPrintError);
    lua_pushcfunction(L, &LuaStateFunctions::PrintWarning);
    lua_setglobal(L, Strings::kPrintWarning);
    state->PushWrapped(&LuaStateFunctions::Import);
    lua_setglobal(L, Strings::kImport);
    state->PushWrapped(&LuaStateFunctions::RunModule);
    lua_setglobal(L, Strings::kRunModule);
    state->PushWrapped(&LuaStateFunctions::LoadModule);
    lua_setglobal(L, Strings::kLoadModule);

    // The host searcher runs after the preload searcher and before the file searchers.
    state->PushWrapped(&LuaStateFunctions::SearchModule);
    const int searcher = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    for (lua_Integer p = n; p >= 2; --p)
    {
        lua_rawgeti(L, -1, p);
        lua_rawseti(L, -2, p + 1);
    }
    lua_pushvalue(L, searcher);
    lua_rawseti(L, -2, 2);
    lua_settop(L, 0);
    return 0;
}
} // namespace VelmoLua
