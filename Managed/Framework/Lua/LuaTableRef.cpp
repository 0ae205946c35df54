// Function calls through references, and path reads and stores on referenced tables and on the globals.
// Walks run inside a protected call: a store through a missing table, or an __index that fails, becomes
// a managed exception and leaves the state usable.
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace VelmoLua
{
namespace
{
// Arguments: start table, path, single-key flag, raw flag, store flag[, value]. Leaves the value read
// (or nothing for a store) on top.
int WalkPath(lua_State* L)
{
    const bool singleKey = lua_toboolean(L, 3) != 0;
    const bool raw = lua_toboolean(L, 4) != 0;
    const bool store = lua_toboolean(L, 5) != 0;
    size_t length = 0;
    const char* path = lua_tolstring(L, 2, &length);
    const std::string keys(path, length);
    lua_pushvalue(L, 1);
    size_t start = 0;
    for (;;)
    {
        const size_t dot = singleKey ? std::string::npos : keys.find('.', start);
        const std::string key = keys.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const bool last = dot == std::string::npos;
        if (!lua_istable(L, -1))
        {
            // Only values with the matching metamethod can be indexed; raw access needs a table.
            const bool indexable =
                !raw && luaL_getmetafield(L, -1, store && last ? "__newindex" : "__index") != LUA_TNIL;
            if (!indexable)
                return luaL_error(L, "'%s': '%s' is reached through a %s", keys.c_str(), key.c_str(),
                                  luaL_typename(L, -1));
            lua_pop(L, 1);
        }
        lua_pushlstring(L, key.data(), key.size());
        if (last && store)
        {
            lua_pushvalue(L, 6);
            raw ? lua_rawset(L, -3) : lua_settable(L, -3);
            return 0;
        }
        raw ? lua_rawget(L, -2) : lua_gettable(L, -2);
        lua_remove(L, -2);
        if (last || (lua_isnil(L, -1) && !store))
            return 1;
        start = dot + 1;
    }
}

// Runs the walk protected from the start table on top of the stack, which it consumes; raises a managed
// exception on a Lua error. The stack is restored in every case.
Korlex::Object* RunWalk(lua_State* L, const char* path, bool singleKey, bool raw, bool store, Korlex::Object* value)
{
    const int startIndex = lua_gettop(L);
    const int top = startIndex - 1;
    struct Restore
    {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } restore{L, top};
    if (path == nullptr || *path == '\0')
        Korlex::RaiseIndexOutOfRange();
    lua_pushcfunction(L, &WalkPath);
    lua_pushvalue(L, startIndex);
    lua_pushstring(L, path);
    lua_pushboolean(L, singleKey);
    lua_pushboolean(L, raw);
    lua_pushboolean(L, store);
    if (store)
        LuaBindingBase::PushObject(L, value);
    if (lua_pcall(L, store ? 6 : 5, store ? 0 : 1, 0) != LUA_OK)
    {
        const std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "path walk failed";
        Korlex::RaiseException(&Korlex::gExceptionClass, message.c_str());
    }
    return store ? nullptr : LuaBindingBase::CheckVar(L, -1);
}

void RaiseNotFunction()
{
    Korlex::RaiseException(&Korlex::gExceptionClass, "the referenced value is not a function");
}
} // namespace

bool LuaFunctionRef::CallInternal(int n, int h, std::string* error) const
{
    LuaState* state = LuaState::Get(GetMainState());
    if (state == nullptr || !state->IsOwnerThread() || state->IsClosed())
    {
        LuaLogger::LogError("a Lua function was called off its state's owner thread or after closing");
        return false;
    }
    lua_State* L = state->RawHandle();
    Push(L);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1 + n);
        RaiseNotFunction();
    }
    lua_insert(L, -(n + 1));
    if (lua_pcall(L, n, LUA_MULTRET, h) != LUA_OK)
    {
        if (error != nullptr)
            *error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "the Lua function failed";
        lua_pop(L, 1);
        return false;
    }
    return true;
}

Korlex::Object* LuaFunctionRef::Call(Korlex::Object* const* arguments, int count) const
{
    lua_State* L = this->L();
    const int h = LuaBindingBase::PushErrorHandler(L);
    luaL_checkstack(L, count + 2, "calling a Lua function");
    for (int i = 0; i < count; ++i)
        LuaBindingBase::PushObject(L, arguments[i]);
    if (!CallInternal(count, h))
    {
        lua_settop(L, h - 1);
        return nullptr;
    }
    lua_remove(L, h);
    return LuaState::Get(L)->PopResults(h - 1);
}

LuaTableRef* LuaTableRef::NewTable(lua_State* L)
{
    lua_newtable(L);
    auto* table = static_cast<LuaTableRef*>(LuaRef::New(L, -1, LuaRefKind::kTable));
    lua_pop(L, 1);
    return table;
}

Korlex::Object* LuaTableRef::Get(const char* path, bool singleKey, bool raw) const
{
    lua_State* L = this->L();
    Push(L);
    return RunWalk(L, path, singleKey, raw, false, nullptr);
}

void LuaTableRef::Set(const char* path, Korlex::Object* value, bool singleKey, bool raw) const
{
    lua_State* L = this->L();
    Push(L);
    RunWalk(L, path, singleKey, raw, true, value);
}

Korlex::Object* LuaTableRef::GetIndex(lua_Integer key) const
{
    lua_State* L = this->L();
    Push(L);
    lua_rawgeti(L, -1, key);
    Korlex::Object* value = LuaBindingBase::CheckVar(L, -1);
    lua_pop(L, 2);
    return value;
}

void LuaTableRef::SetIndex(lua_Integer key, Korlex::Object* value) const
{
    lua_State* L = this->L();
    Push(L);
    LuaBindingBase::PushObject(L, value);
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
}

Korlex::Object* LuaTableRef::Invoke(const char* path, Korlex::Object* const* arguments, int count) const
{
    Korlex::Object* function = Get(path);
    if (function == nullptr)
        Korlex::RaiseExceptionFormatted(&Korlex::gExceptionClass, "no function at '%s'", path);
    if (!Korlex::IsInstanceOf(function, LuaFunctionRef::StaticClass()))
        Korlex::RaiseInvalidCast(function->GetClass(), LuaFunctionRef::StaticClass());
    auto* reference = static_cast<LuaFunctionRef*>(function);
    Korlex::Object* result = reference->Call(arguments, count);
    reference->Dispose();
    return result;
}

int64_t LuaTableRef::Length() const
{
    lua_State* L = this->L();
    Push(L);
    const int64_t length = static_cast<int64_t>(lua_rawlen(L, -1));
    lua_pop(L, 1);
    return length;
}

bool LuaTableRef::IsEmpty() const
{
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    Push(L);
    lua_pushnil(L);
    const bool empty = lua_next(L, -2) == 0;
    lua_settop(L, top);
    return empty;
}

Korlex::Object* LuaTableRef::KeyValue(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    Korlex::Object* value = LuaBindingBase::CheckVar(L, -1);
    lua_pop(L, 1);
    return value;
}

Korlex::Object* LuaState::GetGlobal(const char* path, bool singleKey, bool raw)
{
    lua_State* L = this->L();
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    return RunWalk(L, path, singleKey, raw, false, nullptr);
}

void LuaState::SetGlobal(const char* path, Korlex::Object* value, bool singleKey, bool raw)
{
    lua_State* L = this->L();
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    RunWalk(L, path, singleKey, raw, true, value);
}

LuaFunctionRef* LuaState::GetFunction(const char* path)
{
    Korlex::Object* value = GetGlobal(path);
    if (value != nullptr && !Korlex::IsInstanceOf(value, LuaFunctionRef::StaticClass()))
        Korlex::RaiseInvalidCast(value->GetClass(), LuaFunctionRef::StaticClass());
    return static_cast<LuaFunctionRef*>(value);
}

LuaTableRef* LuaState::GetTable(const char* path)
{
    Korlex::Object* value = GetGlobal(path);
    if (value != nullptr && !Korlex::IsInstanceOf(value, LuaTableRef::StaticClass()))
        Korlex::RaiseInvalidCast(value->GetClass(), LuaTableRef::StaticClass());
    return static_cast<LuaTableRef*>(value);
}

Korlex::Object* LuaState::CallGlobalFunction(const char* path)
{
    LuaFunctionRef* function = GetFunction(path);
    if (function == nullptr)
        return nullptr;
    Korlex::Object* result = function->Call(nullptr, 0);
    function->Dispose();
    return result;
}
} // namespace VelmoLua
