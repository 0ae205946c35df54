#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace VelmoLua
{
namespace
{
Korlex::Class gLuaRefClass{.name = "LuaRef",
                           .nameSpace = "VelmoFramework.Lua",
                           .parent = &Korlex::gObjectClass,
                           .flags = Korlex::kTypeAbstract,
                           .instanceSize = sizeof(LuaRef),
                           .construct = &Korlex::ConstructAs<LuaRef>,
                           .finalize = &LuaRef::Finalize};
Korlex::Class gLuaRefKindClasses[3] = {
    {.name = "LuaTableRef", .nameSpace = "VelmoFramework.Lua", .parent = &gLuaRefClass, .flags = Korlex::kTypeSealed,
     .instanceSize = sizeof(LuaRef)},
    {.name = "LuaFunctionRef", .nameSpace = "VelmoFramework.Lua", .parent = &gLuaRefClass,
     .flags = Korlex::kTypeSealed, .instanceSize = sizeof(LuaRef)},
    {.name = "LuaThreadRef", .nameSpace = "VelmoFramework.Lua", .parent = &gLuaRefClass, .flags = Korlex::kTypeSealed,
     .instanceSize = sizeof(LuaRef)},
};

void ReleaseReference(lua_State* L, intptr_t reference)
{
    luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(reference));
}
} // namespace

Korlex::Class* LuaRef::StaticClass()
{
    return &gLuaRefClass;
}

Korlex::Class* LuaRef::StaticClass(LuaRefKind kind)
{
    return &gLuaRefKindClasses[static_cast<int>(kind)];
}

LuaRefKind LuaRef::GetKind() const
{
    return static_cast<LuaRefKind>(GetClass() - &gLuaRefKindClasses[0]);
}

LuaRef* LuaRef::New(lua_State* L, int index, LuaRefKind kind)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    auto* ref = static_cast<LuaRef*>(Korlex::NewObject(StaticClass(kind)));
    lua_pushvalue(L, index);
    ref->m_Main = state->RawHandle();
    ref->m_Ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return ref;
}

void LuaRef::Push(lua_State* L) const
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr || state->L() != m_Main)
        Korlex::RaiseNullReference("the reference belongs to another Lua state");
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
}

void LuaRef::Dispose()
{
    LuaState* state = LuaState::Get(m_Main);
    if (state != nullptr && m_Ref > 0)
        luaL_unref(state->L(), LUA_REGISTRYINDEX, m_Ref);
    m_Ref = LUA_NOREF;
}

void LuaRef::Finalize(Korlex::Object* self)
{
    auto* ref = static_cast<LuaRef*>(self);
    if (ref->m_Ref > 0)
        LuaState::PostToState(ref->m_Main, &ReleaseReference, ref->m_Ref);
}
} // namespace VelmoLua
