// The value pushers of LuaBindingBase.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaObjectCache.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/String.h"
#include "network/lualib/LuaHelpers.h"

namespace VelmoLua
{
namespace
{
LuaObjectCache& CacheOf(lua_State* L)
{
    LuaObjectCache* cache = LuaObjectCache::Get(L);
    if (cache == nullptr)
        Korlex::RaiseNullReference();
    return *cache;
}

// The integer value of a boxed enum, by the width of its underlying type.
int64_t EnumValue(Korlex::Object* boxed)
{
    const void* data = Korlex::UnboxAddress(boxed);
    switch (boxed->GetClass()->elementClass != nullptr ? boxed->GetClass()->elementClass->elementType
                                                       : Korlex::kElementI4)
    {
    case Korlex::kElementI1:
        return *static_cast<const int8_t*>(data);
    case Korlex::kElementU1:
        return *static_cast<const uint8_t*>(data);
    case Korlex::kElementI2:
        return *static_cast<const int16_t*>(data);
    case Korlex::kElementU2:
        return *static_cast<const uint16_t*>(data);
    case Korlex::kElementU4:
        return *static_cast<const uint32_t*>(data);
    case Korlex::kElementI8:
    case Korlex::kElementU8:
        return *static_cast<const int64_t*>(data);
    default:
        return *static_cast<const int32_t*>(data);
    }
}

// A boxed Vector2/3/4, Quaternion or Color as its value table.
void PushValueTable(lua_State* L, Korlex::Object* boxed)
{
    float c[4] = {};
    const size_t size = boxed->GetClass()->instanceSize - Korlex::kObjectHeaderSize;
    std::memcpy(c, Korlex::UnboxAddress(boxed), std::min(size, sizeof(c)));
    const Korlex::Class* klass = boxed->GetClass();
    if (klass == LuaBindingBase::GetValueTableClass(ValueTableKind::kVector2))
        qev_lua_push_vector2(L, c[0], c[1]);
    else if (klass == LuaBindingBase::GetValueTableClass(ValueTableKind::kVector3))
        qev_lua_push_vector3(L, c[0], c[1], c[2]);
    else if (klass == LuaBindingBase::GetValueTableClass(ValueTableKind::kVector4))
        qev_lua_push_vector4(L, c[0], c[1], c[2], c[3]);
    else if (klass == LuaBindingBase::GetValueTableClass(ValueTableKind::kQuaternion))
        qev_lua_push_quaternion(L, c[0], c[1], c[2], c[3]);
    else
        qev_lua_push_color(L, c[0], c[1], c[2], c[3]);
}
} // namespace

void LuaBindingBase::PushString(lua_State* L, const Korlex::String* value)
{
    if (value == nullptr)
    {
        lua_pushnil(L);
        return;
    }
    const std::string text = Korlex::ToUtf8(value);
    lua_pushlstring(L, text.data(), text.size());
}

void LuaBindingBase::PushVector2(lua_State* L, const LuaVector2& v)
{
    qev_lua_push_vector2(L, v.x, v.y);
}

void LuaBindingBase::PushVector3(lua_State* L, const LuaVector3& v)
{
    qev_lua_push_vector3(L, v.x, v.y, v.z);
}

void LuaBindingBase::PushVector4(lua_State* L, const LuaVector4& v)
{
    qev_lua_push_vector4(L, v.x, v.y, v.z, v.w);
}

void LuaBindingBase::PushQuaternion(lua_State* L, const LuaQuaternion& v)
{
    qev_lua_push_quaternion(L, v.x, v.y, v.z, v.w);
}

void LuaBindingBase::PushColor(lua_State* L, const LuaColor& v)
{
    qev_lua_push_color(L, v.r, v.g, v.b, v.a);
}

void LuaBindingBase::SetSelfValue(lua_State* L, const float* components, int count)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        Fail("argument 1: the receiver is not a value table");
    // Every component is written, NaN included (the native helper skips NaN arguments).
    for (int i = 0; i < count; ++i)
    {
        lua_pushnumber(L, components[i]);
        lua_rawseti(L, 1, i + 1);
    }
}

void LuaBindingBase::PushObject(lua_State* L, Korlex::Object* value)
{
    // Null, and engine objects whose native object is gone, are nil.
    if (!IsAlive(value))
    {
        lua_pushnil(L);
        return;
    }
    Korlex::Class* klass = value->GetClass();
    if (LuaState* state = LuaState::Get(L))
    {
        if (LuaState::Pusher pusher = state->TryGetPusher(klass))
        {
            pusher(L, value);
            return;
        }
    }
    if (klass->isEnum)
        lua_pushinteger(L, EnumValue(value));
    else if (IsValueTableType(klass))
        PushValueTable(L, value);
    else if (klass->IsArray())
        PushVarObject(L, value);
    else
        PushCachedObject(L, value);
}

void LuaBindingBase::PushCachedObject(lua_State* L, Korlex::Object* value)
{
    CacheOf(L).Push(L, value);
}

void LuaBindingBase::PushVarObject(lua_State* L, Korlex::Object* value)
{
    CacheOf(L).PushVar(L, value);
}

void LuaBindingBase::PushObjectAs(lua_State* L, Korlex::Object* value, const Korlex::Class* klass)
{
    CacheOf(L).PushAs(L, value, klass);
}
} // namespace VelmoLua
