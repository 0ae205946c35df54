#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"

namespace VelmoLua
{
namespace
{
constexpr const char kRefNamespace[] = "VelmoFramework.Lua";
Korlex::Class gLuaRefClass{.name = "LuaRef",
                           .nameSpace = kRefNamespace,
                           .parent = &Korlex::gObjectClass,
                           .flags = Korlex::kTypeAbstract,
                           .instanceSize = sizeof(LuaRef),
                           .construct = &Korlex::ConstructAs<LuaRef>,
                           .finalize = &LuaRef::Finalize};
Korlex::Class gLuaRefKindClasses[3] = {
    {.name = "LuaTableRef", .nameSpace = kRefNamespace, .parent = &gLuaRefClass, .instanceSize = sizeof(LuaTableRef),
     .construct = &Korlex::ConstructAs<LuaTableRef>},
    {.name = "LuaFunctionRef", .nameSpace = kRefNamespace, .parent = &gLuaRefClass,
     .instanceSize = sizeof(LuaFunctionRef), .construct = &Korlex::ConstructAs<LuaFunctionRef>},
    {.name = "LuaThreadRef", .nameSpace = kRefNamespace, .parent = &gLuaRefClass, .flags = Korlex::kTypeSealed,
     .instanceSize = sizeof(LuaThreadRef), .construct = &Korlex::ConstructAs<LuaThreadRef>},
};
Korlex::Class gLuaDelegateFunctionClass{.name = "LuaDelegateFunction",
                                        .nameSpace = kRefNamespace,
                                        .parent = &gLuaRefKindClasses[1],
                                        .flags = Korlex::kTypeSealed,
                                        .instanceSize = sizeof(LuaDelegateFunction),
                                        .construct = &Korlex::ConstructAs<LuaDelegateFunction>,
                                        .finalize = &LuaDelegateFunction::Finalize};

void ReleaseReference(lua_State* L, intptr_t reference)
{
    luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(reference));
}

// Clears function-reference-table[function] before releasing the slot.
void ReleaseDelegateFunction(lua_State* L, intptr_t reference)
{
    PushRawGlobal(L, Strings::kFunctionRefTable);
    if (lua_istable(L, -1))
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, static_cast<lua_Integer>(reference));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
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

Korlex::Class* LuaDelegateFunction::StaticClass()
{
    return &gLuaDelegateFunctionClass;
}

void LuaRef::Initialize(lua_State* L, int index)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    lua_pushvalue(L, index);
    m_Main = state->L();
    m_Ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef* LuaRef::New(lua_State* L, int index, LuaRefKind kind)
{
    auto* ref = static_cast<LuaRef*>(Korlex::NewObject(StaticClass(kind)));
    ref->Initialize(L, index);
    return ref;
}

lua_State* LuaRef::L() const
{
    LuaState* state = LuaState::Get(m_Main);
    if (state == nullptr)
        Korlex::RaiseException(&Korlex::gExceptionClass, Strings::kStateClosed);
    return state->L();
}

void LuaRef::Push(lua_State* L) const
{
    lua_State* main = this->L();
    if (LuaState::Get(L) == nullptr || LuaState::Get(L)->RawHandle() != main)
        Korlex::RaiseException(&Korlex::gExceptionClass, "the reference belongs to another Lua state");
    if (m_Ref > 0)
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    else
        lua_pushnil(L);
}

bool LuaRef::Equal(const LuaRef* a, const LuaRef* b)
{
    lua_State* L = a->L();
    a->Push(L);
    b->Push(L);
    const bool equal = lua_compare(L, -1, -2, LUA_OPEQ) != 0;
    lua_pop(L, 2);
    return equal;
}

void LuaRef::PostRelease()
{
    if (m_Ref <= 0)
        return;
    const bool isDelegateFunction = GetClass() == &gLuaDelegateFunctionClass;
    LuaState::PostToState(m_Main, isDelegateFunction ? &ReleaseDelegateFunction : &ReleaseReference, m_Ref);
    m_Ref = 0;
}

void LuaRef::Dispose()
{
    PostRelease();
    Korlex::SuppressFinalize(this);
}

void LuaRef::Finalize(Korlex::Object* self)
{
    static_cast<LuaRef*>(self)->PostRelease();
}

LuaDelegateFunction* LuaDelegateFunction::New(lua_State* L, int index)
{
    auto* function = static_cast<LuaDelegateFunction*>(Korlex::NewObject(StaticClass()));
    function->Initialize(L, index);
    return function;
}

void LuaDelegateFunction::Finalize(Korlex::Object* self)
{
    static_cast<LuaDelegateFunction*>(self)->PostRelease();
}

void LuaDelegateFunction::Dispose()
{
    LuaRef::Dispose();
}

Korlex::Delegate* LuaDelegateFunction::FindDelegate(const Korlex::Class* delegateClass) const
{
    auto* list = static_cast<Korlex::Array*>(m_Delegates);
    if (list == nullptr)
        return nullptr;
    for (int32_t i = 0; i < list->GetLength(); ++i)
    {
        Korlex::Object* d = list->Data<Korlex::Object*>()[i];
        if (d != nullptr && d->GetClass() == delegateClass)
            return static_cast<Korlex::Delegate*>(d);
    }
    return nullptr;
}

void LuaDelegateFunction::AddDelegate(Korlex::Delegate* delegate)
{
    auto* old = static_cast<Korlex::Array*>(m_Delegates);
    const int32_t count = old != nullptr ? old->GetLength() : 0;
    Korlex::Array* list = Korlex::NewArray(&Korlex::gObjectClass, count + 1);
    for (int32_t i = 0; i < count; ++i)
        list->Data<Korlex::Object*>()[i] = old->Data<Korlex::Object*>()[i];
    list->Data<Korlex::Object*>()[count] = delegate;
    m_Delegates = list;
}
} // namespace VelmoLua
