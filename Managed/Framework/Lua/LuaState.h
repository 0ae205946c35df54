#pragma once
// One Lua 5.3 state and what the host keeps for it: the owner thread, the object cache, the error
// handler, the wrapper factory of binding functions, the member-read and member-write functions of the
// type metatables, the value pushers by exact managed class, the global functions of the host, the
// module searcher, and the queue of callbacks posted from other threads (finalisers of references).
//
// All Lua work runs on the thread that created the state. Post is the one entry other threads may use.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <lua.hpp>
#include "Managed/Framework/Lua/WeakValueMap.h"
#include "Platform/Korlex/Object.h"

namespace VelmoLua
{
class LuaObjectCache;
class LuaFunctionRef;
class LuaTableRef;

class LuaState
{
  public:
    using Pusher = void (*)(lua_State* L, Korlex::Object* boxedValue);
    using PostedCallback = void (*)(lua_State* L, intptr_t argument);
    using TextCallback = std::function<void(const std::string& text)>;
    // Fills `bytes` with the script of a module name; false when there is none.
    using ScriptLoader = std::function<bool(const std::string& moduleName, std::string& bytes)>;

    // A prepared state, or null (logged) when the native state or one of the host's fixed chunks fails.
    static std::unique_ptr<LuaState> Create();
    virtual ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The owner of a handle; a coroutine thread resolves to its main state. Null when none.
    static LuaState* Get(lua_State* L);
    // The handle for the calling thread: raises (and logs) when closed or called off the owner thread.
    lua_State* L() const;
    lua_State* RawHandle() const { return m_L; }
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_OwnerThread; }
    LuaObjectCache& Cache() { return *m_Cache; }
    // Registry reference -> LuaDelegateFunction, weakly.
    WeakValueMap<int32_t>& FunctionRefs() { return m_FunctionRefs; }

    // Error handler and wrapped C functions.
    int PushErrorHandler();
    int ErrorHandlerRef() const { return m_ErrorHandlerRef; }
    void PushWrapped(lua_CFunction function);
    void WrapTop();
    void PushMemberRead() const;
    void PushMemberWrite() const;

    // Value pushers by exact class (a later registration replaces an earlier one).
    void RegisterPusher(const Korlex::Class* klass, Pusher pusher);
    Pusher TryGetPusher(const Korlex::Class* klass) const;

    // Cross-thread callbacks: Post from any thread; ProcessQueue (and Tick) on the owner thread runs the
    // pairs present when it starts.
    void Post(PostedCallback callback, intptr_t argument);
    // Post to the state of a main handle from any thread; false when that state is closed.
    static bool PostToState(lua_State* mainHandle, PostedCallback callback, intptr_t argument);
    void ProcessQueue();
    virtual void Tick() { ProcessQueue(); }
    size_t PendingCount() const;

    // Chunks (text only). Syntax errors raise a managed exception with Lua's message; runtime errors are
    // logged through the error handler and give null. One result: that value; several: an object array.
    Korlex::Object* DoString(std::string_view source);
    Korlex::Object* DoBuffer(std::string_view source, const char* chunkName);
    // false on a runtime error; the result as DoString's.
    bool LoadAndRun(std::string_view bytes, const char* chunkName, Korlex::Object*& result);
    Korlex::Object* DoFile(const std::string& moduleName);
    bool LoadScript(const std::string& moduleName, std::string& bytes);
    // Results from index k + 1 to the top, popped.
    Korlex::Object* PopResults(int k);
    static std::string_view StripByteOrderMark(std::string_view bytes);
    void SetLoader(ScriptLoader loader) { m_Loader = std::move(loader); }
    // The loader used when a state has none (the engine's text assets, set by the player wiring).
    static void SetDefaultLoader(ScriptLoader loader);
    // "a.b.c" -> resource path of the default loader.
    static std::string ModuleResourcePath(const std::string& moduleName);

    // Global paths ("a.b.c", or one key): reads give null where a part is missing; stores through a missing
    // table raise a managed exception (the walk runs protected).
    Korlex::Object* GetGlobal(const char* path, bool singleKey = false, bool raw = false);
    void SetGlobal(const char* path, Korlex::Object* value, bool singleKey = false, bool raw = false);
    // Null when missing; invalid-cast exception for a value of another kind.
    LuaFunctionRef* GetFunction(const char* path);
    LuaTableRef* GetTable(const char* path);
    Korlex::Object* CallGlobalFunction(const char* path);

    void SetOnPrint(TextCallback callback) { m_OnPrint = std::move(callback); }
    void SetOnError(TextCallback callback) { m_OnError = std::move(callback); }
    void SetOnWarning(TextCallback callback) { m_OnWarning = std::move(callback); }
    const TextCallback& OnError() const { return m_OnError; }
    const TextCallback& OnPrint() const { return m_OnPrint; }
    const TextCallback& OnWarning() const { return m_OnWarning; }

    // Closes the native state and forgets every map entry; closing twice raises.
    void Close();
    bool IsClosed() const { return m_L == nullptr; }

  protected:
    LuaState();
    bool Prepare();

  private:
    friend struct LuaStateFunctions;
    static int InstallGlobals(lua_State* L);
    int RefFunctionFromChunk(const char* source, const char* chunkName);

    lua_State* m_L = nullptr;
    std::thread::id m_OwnerThread;
    std::unique_ptr<LuaObjectCache> m_Cache;
    WeakValueMap<int32_t> m_FunctionRefs;
    int m_WrapperFactoryRef = LUA_NOREF;
    int m_MemberReadRef = LUA_NOREF;
    int m_MemberWriteRef = LUA_NOREF;
    int m_ErrorHandlerRef = 0;
    std::unordered_map<const Korlex::Class*, Pusher> m_Pushers;
    mutable std::mutex m_QueueLock;
    std::deque<std::pair<PostedCallback, intptr_t>> m_Queue;
    ScriptLoader m_Loader;
    TextCallback m_OnPrint;
    TextCallback m_OnError;
    TextCallback m_OnWarning;
};
} // namespace VelmoLua
