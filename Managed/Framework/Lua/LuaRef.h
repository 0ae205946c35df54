#pragma once
// References to Lua values held by managed code: a registry reference of a table, function or thread,
// and the main state's handle. A reference object is a managed object; its finaliser never touches Lua
// (it runs on the finaliser thread): it posts the release of the registry slot to the state, whose owner
// thread drains it (LuaState::Tick). Dispose posts the same release at once.
#include <cstdint>
#include <string>
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

namespace Korlex
{
class Delegate;
}

namespace VelmoLua
{
enum class LuaRefKind : int
{
    kTable = 0,
    kFunction = 1,
    kThread = 2,
};

class LuaRef : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    static Korlex::Class* StaticClass(LuaRefKind kind);
    // A new reference to the value at index (a function, table or thread, by kind).
    static LuaRef* New(lua_State* L, int index, LuaRefKind kind);

    // Pushes the referenced value (nil once released); raises off the owner thread or after closing.
    void Push(lua_State* L) const;
    // The main state's handle for the calling thread (raises off the owner thread or after closing).
    lua_State* L() const;
    // Posts the release of the registry slot; a second call does nothing.
    void Dispose();
    int32_t GetReference() const { return m_Ref; }
    lua_State* GetMainState() const { return m_Main; }
    // Lua's equality (with __eq) of the two referenced values.
    static bool Equal(const LuaRef* a, const LuaRef* b);

    // The finaliser of every reference: posts the release to the owning state.
    static void Finalize(Korlex::Object* self);

  protected:
    void Initialize(lua_State* L, int index);
    void PostRelease();

  private:
    lua_State* m_Main; // the main state's handle (a plain pointer, not a managed reference)
    int32_t m_Ref;
};

class LuaFunctionRef : public LuaRef
{
  public:
    static Korlex::Class* StaticClass() { return LuaRef::StaticClass(LuaRefKind::kFunction); }
    // The function below the n arguments above the error handler at h: protected call, results left
    // above h. false (nothing left) when the call failed (the handler logged it) or off the owner thread.
    // The error text is stored in *error when given.
    bool CallInternal(int n, int h, std::string* error = nullptr) const;
    // Pushes the arguments, calls, and converts the results (null, one value, or an object array);
    // null when the call failed.
    Korlex::Object* Call(Korlex::Object* const* arguments, int count) const;
};

class LuaTableRef : public LuaRef
{
  public:
    static Korlex::Class* StaticClass() { return LuaRef::StaticClass(LuaRefKind::kTable); }
    // A new empty table.
    static LuaTableRef* NewTable(lua_State* L);
    // Dotted path (or one key), through metamethods unless raw.
    Korlex::Object* Get(const char* path, bool singleKey = false, bool raw = false) const;
    void Set(const char* path, Korlex::Object* value, bool singleKey = false, bool raw = false) const;
    Korlex::Object* GetIndex(lua_Integer key) const;
    void SetIndex(lua_Integer key, Korlex::Object* value) const;
    // Calls the function at the path; raises when it is missing or not a function.
    Korlex::Object* Invoke(const char* path, Korlex::Object* const* arguments, int count) const;
    int64_t Length() const;
    bool IsEmpty() const;
    // Calls visit(key, value) for every entry (the table, key and value stay on the stack meanwhile).
    template <class Visit> void ForEach(Visit&& visit) const;

  private:
    static Korlex::Object* KeyValue(lua_State* L, int index);
};

class LuaThreadRef : public LuaRef
{
  public:
    static Korlex::Class* StaticClass() { return LuaRef::StaticClass(LuaRefKind::kThread); }
};

// A Lua function that backs managed delegates: one delegate per delegate class, so that passing the
// same function again gives the same delegate (add and remove of handlers, reused timers). Its release
// also clears the function's entry in the function-reference table.
class LuaDelegateFunction : public LuaFunctionRef
{
  public:
    static Korlex::Class* StaticClass();
    static LuaDelegateFunction* New(lua_State* L, int index);
    Korlex::Delegate* FindDelegate(const Korlex::Class* delegateClass) const;
    void AddDelegate(Korlex::Delegate* delegate);
    static void Finalize(Korlex::Object* self);
    void Dispose();

  private:
    Korlex::Object* m_Delegates; // object[] of delegates, at most one per delegate class
};

template <class Visit> void LuaTableRef::ForEach(Visit&& visit) const
{
    lua_State* state = L();
    const int top = lua_gettop(state);
    Push(state);
    const int table = lua_gettop(state);
    lua_pushnil(state);
    struct Restore
    {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } restore{state, top};
    while (lua_next(state, table) != 0)
    {
        Korlex::Object* key = KeyValue(state, -2);
        Korlex::Object* value = KeyValue(state, -1);
        visit(key, value);
        lua_settop(state, table + 1);
    }
}
} // namespace VelmoLua
