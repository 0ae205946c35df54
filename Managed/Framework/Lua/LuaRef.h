#pragma once
// References to Lua values held by managed code: a registry reference of a table, function or thread.
// A reference object is a managed object; its finaliser never touches Lua (it runs on the finaliser
// thread): it posts the release of the registry slot to the state, whose owner thread drains it.
#include <cstdint>
#include <lua.hpp>
#include "Platform/Korlex/Object.h"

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
    // A new reference to the value at index (of the kind's Lua type).
    static LuaRef* New(lua_State* L, int index, LuaRefKind kind);

    // Pushes the referenced value (nil once released); raises off the owner thread or after closing.
    void Push(lua_State* L) const;
    // Releases the registry slot now (owner thread).
    void Dispose();
    int32_t GetReference() const { return m_Ref; }
    lua_State* GetMainState() const { return m_Main; }
    LuaRefKind GetKind() const;

    // The finaliser of every reference: posts the release to the owning state.
    static void Finalize(Korlex::Object* self);

  private:
    lua_State* m_Main; // the main state's handle (plain pointer, not a managed reference)
    int32_t m_Ref;
};
} // namespace VelmoLua
