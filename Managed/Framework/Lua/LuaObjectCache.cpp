#include "Managed/Framework/Lua/LuaObjectCache.h"
#include <cstring>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHandleMap.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
namespace
{
// Main thread only, like every use of a state.
LuaHandleMap<LuaObjectCache>& Caches()
{
    static LuaHandleMap<LuaObjectCache> caches;
    return caches;
}

constexpr int32_t kInitialCapacity = 256;
} // namespace

LuaObjectCache::LuaObjectCache(lua_State* L)
{
    m_Capacity = kInitialCapacity;
    Korlex::Array* slots = Korlex::NewArray(&Korlex::gObjectClass, m_Capacity);
    m_Slots.Reset(slots);
    m_SlotData = slots->Data<Korlex::Object*>();
    // The cache table holds its values weakly: a user data that scripts dropped can be collected.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    m_CacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaObjectCache::~LuaObjectCache() = default;

LuaObjectCache* LuaObjectCache::Get(lua_State* L)
{
    return Caches().Find(L);
}

void LuaObjectCache::Register(lua_State* L, LuaObjectCache* cache)
{
    Caches().Add(L, cache);
}

void LuaObjectCache::Unregister(lua_State* L)
{
    Caches().Remove(L);
}

Korlex::Object* LuaObjectCache::ObjectOfId(int32_t id) const
{
    if (id <= 0 || id >= m_NextId)
        return nullptr;
    return Slots()[id];
}

int32_t LuaObjectCache::AddNew(Korlex::Object* object)
{
    int32_t id;
    if (!m_FreeIds.empty())
    {
        id = m_FreeIds.back();
        m_FreeIds.pop_back();
    }
    else
    {
        if (m_NextId == INT32_MAX)
            Korlex::RaiseOutOfMemory();
        id = m_NextId++;
        if (id >= m_Capacity)
        {
            const int32_t capacity = m_Capacity > INT32_MAX / 2 ? INT32_MAX : m_Capacity * 2;
            Korlex::Array* grown = Korlex::NewArray(&Korlex::gObjectClass, capacity);
            std::memcpy(grown->Data<Korlex::Object*>(), Slots(), sizeof(Korlex::Object*) * m_Capacity);
            m_Slots.Reset(grown);
            m_SlotData = grown->Data<Korlex::Object*>();
            m_Capacity = capacity;
        }
    }
    Slots()[id] = object;
    ++m_LiveCount;
    if (!object->GetClass()->isValueType)
        m_ObjectIds[reinterpret_cast<uintptr_t>(object)] = id;
    return id;
}

int32_t LuaObjectCache::Add(lua_State* L, Korlex::Object* object)
{
    if (object == nullptr)
    {
        lua_pushnil(L);
        return -1;
    }
    if (!object->GetClass()->isValueType)
    {
        auto found = m_ObjectIds.find(reinterpret_cast<uintptr_t>(object));
        if (found != m_ObjectIds.end() && qev_lua_get_cached_object(L, found->second, m_CacheRef))
            return -1;
    }
    return AddNew(object);
}

void LuaObjectCache::PushWithMetatable(lua_State* L, Korlex::Object* object, const char* metatableName, bool cacheIt)
{
    const int32_t id = Add(L, object);
    if (id < 0)
        return;
    qev_lua_push_object_userdata(L, id, metatableName, cacheIt ? 1 : 0, m_CacheRef);
}

void LuaObjectCache::Push(lua_State* L, Korlex::Object* object)
{
    if (object == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    PushWithMetatable(L, object, LuaBindingBase::TypeRegistryName(object->GetClass()).c_str(),
                      !object->GetClass()->isValueType);
}

void LuaObjectCache::PushVar(lua_State* L, Korlex::Object* object)
{
    PushWithMetatable(L, object, Strings::kArrayMetatable, true);
}

void LuaObjectCache::PushAs(lua_State* L, Korlex::Object* object, const Korlex::Class* klass)
{
    PushWithMetatable(L, object, LuaBindingBase::TypeRegistryName(klass).c_str(), true);
}

Korlex::Object* LuaObjectCache::FindObject(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    return ObjectOfId(qev_lua_to_object_ref(L, index));
}

bool LuaObjectCache::ReleaseId(int32_t id)
{
    Korlex::Object* object = ObjectOfId(id);
    if (object == nullptr)
        return false;
    if (!object->GetClass()->isValueType)
    {
        auto found = m_ObjectIds.find(reinterpret_cast<uintptr_t>(object));
        if (found != m_ObjectIds.end() && found->second == id)
            m_ObjectIds.erase(found);
    }
    Slots()[id] = nullptr;
    --m_LiveCount;
    m_FreeIds.push_back(id);
    return true;
}

bool LuaObjectCache::ReleaseAt(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    const int32_t id = qev_lua_to_object_ref(L, index);
    if (id <= 0 || !ReleaseId(id))
        return false;
    // No user data may name a reusable id: zero it, so that its __gc does nothing.
    std::memset(lua_touserdata(L, index), 0, sizeof(int32_t));
    return true;
}

bool LuaObjectCache::ReplaceObject(lua_State* L, int index, Korlex::Object* value)
{
    index = lua_absindex(L, index);
    const int32_t id = qev_lua_to_object_ref(L, index);
    if (ObjectOfId(id) == nullptr || value == nullptr)
        return false;
    Slots()[id] = value;
    return true;
}
} // namespace VelmoLua
