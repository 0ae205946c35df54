// Life cycle of a Lua state: preparation, handle lookup, error handler, wrapped functions, pushers, the
// cross-thread queue and closing.
#include "Managed/Framework/Lua/LuaState.h"
#include <cstring>
#include <string>
#include <unordered_map>
#include "Managed/Framework/Lua/LuaArrayBinding.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHandleMap.h"
#include "Managed/Framework/Lua/LuaHostClasses.h"
#include "Managed/Framework/Lua/LuaRuntimeFunctions.h"
#include "Managed/Framework/Lua/LuaHostChunks.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaObjectCache.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaStateFunctions.h"
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Managed/Framework/Lua/LuaVarObjectBinding.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
namespace
{
// Handle -> state. Written on the owner thread under the lock; the finaliser thread reads it under the
// lock (PostToState); owner-thread lookups read it without the lock (no writer runs concurrently).
std::mutex gStateMapLock;
LuaHandleMap<LuaState>& States()
{
    static LuaHandleMap<LuaState> states;
    return states;
}

int Panic(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    Korlex::RaiseExceptionFormatted(&Korlex::gExceptionClass, "unprotected error in a Lua call: %s",
                                    message != nullptr ? message : "(no message)");
}

template <class T> void PushBoxedInteger(lua_State* L, Korlex::Object* boxed)
{
    lua_pushinteger(L, static_cast<lua_Integer>(*static_cast<const T*>(Korlex::UnboxAddress(boxed))));
}
template <class T> void PushBoxedNumber(lua_State* L, Korlex::Object* boxed)
{
    lua_pushnumber(L, static_cast<lua_Number>(*static_cast<const T*>(Korlex::UnboxAddress(boxed))));
}
void PushBoxedBool(lua_State* L, Korlex::Object* boxed)
{
    lua_pushboolean(L, *static_cast<const bool*>(Korlex::UnboxAddress(boxed)) ? 1 : 0);
}
void PushStringObject(lua_State* L, Korlex::Object* value)
{
    LuaBindingBase::PushString(L, static_cast<Korlex::String*>(value));
}
void PushReference(lua_State* L, Korlex::Object* value)
{
    static_cast<LuaRef*>(value)->Push(L);
}
} // namespace

LuaState::LuaState()
    : m_OwnerThread(std::this_thread::get_id())
{
}

std::unique_ptr<LuaState> LuaState::Create()
{
    std::unique_ptr<LuaState> state(new LuaState());
    if (!state->Prepare())
        return nullptr;
    return state;
}

LuaState::~LuaState()
{
    if (m_L != nullptr && IsOwnerThread())
        Close();
}

int LuaState::RefFunctionFromChunk(const char* source, const char* chunkName)
{
    if (qev_lua_loadbuffer(m_L, source, static_cast<int32_t>(std::strlen(source)), chunkName) != LUA_OK ||
        lua_pcall(m_L, 0, 1, 0) != LUA_OK)
    {
        LuaLogger::LogFormat(kLogModeErrorNoStackTrace, "the host chunk %s failed: %s", chunkName,
                             lua_isstring(m_L, -1) ? lua_tostring(m_L, -1) : "(no message)");
        lua_pop(m_L, 1);
        return LUA_NOREF;
    }
    if (!lua_isfunction(m_L, -1))
    {
        LuaLogger::LogFormat(kLogModeErrorNoStackTrace, "the host chunk %s did not return a function", chunkName);
        lua_pop(m_L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(m_L, LUA_REGISTRYINDEX);
}

bool LuaState::Prepare()
{
    RegisterLuaHostClasses();
    m_L = luaL_newstate();
    if (m_L == nullptr)
    {
        LuaLogger::LogError("the Lua state could not be created");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gStateMapLock);
        States().Add(m_L, this);
    }
    m_Cache = std::make_unique<LuaObjectCache>(m_L);
    LuaObjectCache::Register(m_L, m_Cache.get());
    lua_atpanic(m_L, &Panic);
    luaL_openlibs(m_L);

    // The shared table of common object functions: the base of every type without a registered base.
    lua_newtable(m_L);
    lua_setfield(m_L, LUA_REGISTRYINDEX, Strings::kCommonFunctionsKey);
    // Lua function -> registry reference of its LuaDelegateFunction.
    lua_newtable(m_L);
    lua_setglobal(m_L, Strings::kFunctionRefTable);

    m_WrapperFactoryRef = RefFunctionFromChunk(Chunks::kBootstrap, "=host bootstrap");
    lua_pushcfunction(m_L, &LuaStateFunctions::MemberWrite);
    m_MemberWriteRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    lua_pushcfunction(m_L, &LuaStateFunctions::MemberRead);
    m_MemberReadRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    if (m_WrapperFactoryRef == LUA_NOREF)
    {
        Close();
        return false;
    }

    m_Pushers[&Korlex::gSingleClass] = &PushBoxedNumber<float>;
    m_Pushers[&Korlex::gDoubleClass] = &PushBoxedNumber<double>;
    m_Pushers[&Korlex::gInt32Class] = &PushBoxedInteger<int32_t>;
    m_Pushers[&Korlex::gUInt32Class] = &PushBoxedInteger<uint32_t>;
    m_Pushers[&Korlex::gInt16Class] = &PushBoxedInteger<int16_t>;
    m_Pushers[&Korlex::gUInt16Class] = &PushBoxedInteger<uint16_t>;
    m_Pushers[&Korlex::gSByteClass] = &PushBoxedInteger<int8_t>;
    m_Pushers[&Korlex::gByteClass] = &PushBoxedInteger<uint8_t>;
    m_Pushers[&Korlex::gInt64Class] = &PushBoxedInteger<int64_t>;
    m_Pushers[&Korlex::gUInt64Class] = &PushBoxedInteger<uint64_t>;
    m_Pushers[&Korlex::gCharClass] = &PushBoxedInteger<char16_t>;
    m_Pushers[&Korlex::gStringClass] = &PushStringObject;
    m_Pushers[&Korlex::gBooleanClass] = &PushBoxedBool;
    for (LuaRefKind kind : {LuaRefKind::kTable, LuaRefKind::kFunction, LuaRefKind::kThread})
        m_Pushers[LuaRef::StaticClass(kind)] = &PushReference;

    PushErrorHandler();
    lua_pop(m_L, 1);
    // The common functions and the array metatable exist before any type is registered or array pushed.
    LuaRuntimeFunctions::RegisterRuntime(m_L);
    LuaArrayBinding::Register(m_L);
    LuaVarObjectBinding::Register(m_L);
    lua_pushcfunction(m_L, &LuaState::InstallGlobals);
    if (lua_pcall(m_L, 0, 0, 0) != LUA_OK)
    {
        LuaLogger::LogFormat(kLogModeErrorNoStackTrace, "installing the host's globals failed: %s",
                             lua_isstring(m_L, -1) ? lua_tostring(m_L, -1) : "(no message)");
        Close();
        return false;
    }
    lua_settop(m_L, 0);
    return true;
}

LuaState* LuaState::Get(lua_State* L)
{
    return States().Find(L);
}

lua_State* LuaState::L() const
{
    const char* message = m_L == nullptr ? Strings::kStateClosed : !IsOwnerThread() ? Strings::kWrongThread : nullptr;
    if (message == nullptr)
        return m_L;
    LuaLogger::LogError(message);
    Korlex::RaiseException(&Korlex::gExceptionClass, message);
}

int LuaState::PushErrorHandler()
{
    if (m_ErrorHandlerRef != 0)
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_ErrorHandlerRef);
    else
    {
        lua_pushcfunction(m_L, &LuaStateFunctions::Traceback);
        lua_pushvalue(m_L, -1);
        m_ErrorHandlerRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    }
    return lua_gettop(m_L);
}

namespace
{
// The wrapper of a binding function without upvalues, as a C closure over it: true and results give
// the results; false and a message raise the message as a Lua error. Same contract as the factory's
// Lua wrappers, without a Lua call in between.
int WrappedBindingCall(lua_State* L)
{
    const lua_CFunction function = lua_tocfunction(L, lua_upvalueindex(1));
    const int count = function(L);
    if (count <= 0)
        return 0;
    const int flag = lua_gettop(L) - count + 1;
    if (!lua_toboolean(L, flag))
    {
        lua_pushvalue(L, flag + 1);
        return lua_error(L);
    }
    return count - 1;
}
} // namespace

void LuaState::PushWrapped(lua_CFunction function)
{
    lua_pushcfunction(m_L, function);
    lua_pushcclosure(m_L, &WrappedBindingCall, 1);
}

void LuaState::WrapTop()
{
    luaL_checkstack(m_L, 2, "wrapping a binding function");
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_WrapperFactoryRef);
    lua_insert(m_L, -2);
    lua_call(m_L, 1, 1);
}

void LuaState::PushMemberRead() const
{
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_MemberReadRef);
}

void LuaState::PushMemberWrite() const
{
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_MemberWriteRef);
}

void LuaState::RegisterPusher(const Korlex::Class* klass, Pusher pusher)
{
    m_Pushers[klass] = pusher;
}

LuaState::Pusher LuaState::TryGetPusher(const Korlex::Class* klass) const
{
    auto found = m_Pushers.find(klass);
    return found != m_Pushers.end() ? found->second : nullptr;
}

void LuaState::Post(PostedCallback callback, intptr_t argument)
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Queue.emplace_back(callback, argument);
}

bool LuaState::PostToState(lua_State* mainHandle, PostedCallback callback, intptr_t argument)
{
    std::lock_guard<std::mutex> lock(gStateMapLock);
    LuaState* state = States().FindExact(mainHandle);
    if (state == nullptr)
        return false;
    state->Post(callback, argument);
    return true;
}

size_t LuaState::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    return m_Queue.size();
}

void LuaState::ProcessQueue()
{
    size_t count;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        count = m_Queue.size();
    }
    lua_State* L = this->L();
    for (size_t i = 0; i < count; ++i)
    {
        std::pair<PostedCallback, intptr_t> item;
        {
            std::lock_guard<std::mutex> lock(m_QueueLock);
            item = m_Queue.front();
            m_Queue.pop_front();
        }
        item.first(L, item.second);
    }
}

void LuaState::Close()
{
    lua_State* L = this->L();
    LuaLogger::Log("closing the Lua state");
    LuaTimer::RemoveState(L);
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        m_Queue.clear();
    }
    lua_close(L);
    LuaObjectCache::Unregister(L);
    m_Cache.reset();
    {
        std::lock_guard<std::mutex> lock(gStateMapLock);
        States().Remove(L);
    }
    m_L = nullptr;
}
} // namespace VelmoLua
