#pragma once
// The object cache of one Lua state: managed objects cross into Lua as 4-byte user data holding an
// object id. The id table lives in a managed object array (collector-scanned, kept by a strong handle),
// so an object stays alive while Lua holds an id for it; the reverse map (object address -> newest id)
// makes a reference object that is still alive in Lua come back as the same user data (kept weakly in a
// Lua cache table). Boxed values get a fresh id per push.
//
// Ids start at 1. A released id is reused, but only once no user data can name it any more: after the
// __gc of its user data, or after a release that zeroed the id inside the user data.
#include <cstdint>
#include <unordered_map>
#include <vector>
#include <lua.hpp>
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/Object.h"

namespace VelmoLua
{
class LuaObjectCache
{
  public:
    explicit LuaObjectCache(lua_State* L);
    ~LuaObjectCache();
    LuaObjectCache(const LuaObjectCache&) = delete;
    LuaObjectCache& operator=(const LuaObjectCache&) = delete;

    // The cache of a state or of one of its coroutine threads; null when none.
    static LuaObjectCache* Get(lua_State* L);
    static void Register(lua_State* L, LuaObjectCache* cache);
    static void Unregister(lua_State* L);

    // The id to push for the object, or -1 when nothing more is to be pushed (null pushed nil; a live
    // cached user data was pushed).
    int32_t Add(lua_State* L, Korlex::Object* object);
    // Pushes the object's user data with the metatable of its class (cached for reference types).
    void Push(lua_State* L, Korlex::Object* object);
    // With the array metatable, always cached.
    void PushVar(lua_State* L, Korlex::Object* object);
    // With the metatable of the given class, always cached.
    void PushAs(lua_State* L, Korlex::Object* object, const Korlex::Class* klass);
    // The object of the user data (or deriving script table) at index; null when none.
    Korlex::Object* FindObject(lua_State* L, int index);
    Korlex::Object* ObjectOfId(int32_t id) const;
    // Forgets the id; false when it is unknown. The id becomes free for reuse.
    bool ReleaseId(int32_t id);
    // Releases the id of the user data at index and zeroes it there, so its later __gc does nothing.
    bool ReleaseAt(lua_State* L, int index);
    // Replaces the object under the id of the user data at index (value-type write-back).
    bool ReplaceObject(lua_State* L, int index, Korlex::Object* value);
    int32_t LiveCount() const { return m_LiveCount; }
    int CacheTableRef() const { return m_CacheRef; }

  private:
    int32_t AddNew(Korlex::Object* object);
    void PushWithMetatable(lua_State* L, Korlex::Object* object, const char* metatableName, bool cacheIt);
    Korlex::Object** Slots() const { return m_SlotData; }

    Korlex::StrongHandle m_Slots; // managed object[]: id -> object (slot 0 unused)
    Korlex::Object** m_SlotData = nullptr; // its elements (objects never move; the handle keeps it)
    int32_t m_Capacity = 0;
    int32_t m_NextId = 1;
    int32_t m_LiveCount = 0;
    std::vector<int32_t> m_FreeIds;
    // Object address (never moves) -> newest id; the object is kept alive by its id slot.
    std::unordered_map<uintptr_t, int32_t> m_ObjectIds;
    int m_CacheRef = LUA_NOREF;
};
} // namespace VelmoLua
