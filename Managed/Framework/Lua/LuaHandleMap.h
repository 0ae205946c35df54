#pragma once
// A map from Lua state handles to what the host keeps per state, with a one-entry fast path (the last
// handle looked up) and the lookup of a coroutine thread through the main-state global of its globals.
// Used on the owner thread; writers that share the map with other threads lock around Add, Remove and
// FindExact themselves.
#include <unordered_map>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaHostStrings.h"

namespace VelmoLua
{
template <class T> class LuaHandleMap
{
  public:
    T* Find(lua_State* L)
    {
        if (L == m_FastHandle && L != nullptr)
            return m_FastValue;
        if (T* value = FindExact(L))
        {
            m_FastHandle = L;
            m_FastValue = value;
            return value;
        }
        if (L == nullptr)
            return nullptr;
        // A coroutine thread: its globals name the main state's handle.
        lua_State* main = MainHandleNamedBy(L);
        return main != nullptr ? FindExact(main) : nullptr;
    }
    T* FindExact(lua_State* L) const
    {
        auto found = m_Map.find(L);
        return found != m_Map.end() ? found->second : nullptr;
    }
    void Add(lua_State* L, T* value)
    {
        m_Map[L] = value;
        m_FastHandle = L;
        m_FastValue = value;
    }
    void Remove(lua_State* L)
    {
        m_Map.erase(L);
        m_FastHandle = nullptr;
        m_FastValue = nullptr;
    }

  private:
    std::unordered_map<lua_State*, T*> m_Map;
    lua_State* m_FastHandle = nullptr;
    T* m_FastValue = nullptr;
};
} // namespace VelmoLua
