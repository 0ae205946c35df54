#include "Managed/Framework/Lua/LuaRuntimeFunctions.h"
#include <cstdio>
#include <cstring>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaObjectCache.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/String.h"
#include "Platform/Korlex/SystemType.h"

namespace VelmoLua
{
namespace
{
template <class T> std::string Format(const char* format, Korlex::Object* boxed)
{
    T value;
    std::memcpy(&value, Korlex::UnboxAddress(boxed), sizeof(T));
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

int ObjectToStringFunction(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Korlex::Object* value = Korlex::CheckNull(LuaBindingBase::CheckVar(L, 1));
        const std::string text = LuaRuntimeFunctions::ManagedToString(value);
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushlstring(L, text.data(), text.size());
        return 2;
    });
}

int ObjectHashCode(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Korlex::Object* value = Korlex::CheckNull(LuaBindingBase::CheckVar(L, 1));
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushinteger(L, value->GetIdentityHash());
        return 2;
    });
}

int ObjectEquals(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Korlex::Object* a = Korlex::CheckNull(LuaBindingBase::CheckVar(L, 1));
        Korlex::Object* b = LuaBindingBase::CheckVar(L, 2);
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushSuccessFlag(L, LuaRuntimeFunctions::ManagedEquals(a, b));
        return 2;
    });
}

int ObjectGetType(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Korlex::Object* value = Korlex::CheckNull(LuaBindingBase::CheckVar(L, 1));
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushCachedObject(L, Korlex::GetSystemType(value->GetClass()));
        return 2;
    });
}

int ReleaseObject(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaObjectCache* cache = LuaObjectCache::Get(L);
        if (cache == nullptr)
            Korlex::RaiseNullReference();
        cache->ReleaseAt(L, 1);
        return LuaBindingBase::ReturnOk(L);
    });
}
} // namespace

std::string LuaRuntimeFunctions::ManagedToString(Korlex::Object* value)
{
    if (value == nullptr)
        return "null";
    const Korlex::Class* klass = value->GetClass();
    if (klass == &Korlex::gStringClass)
        return Korlex::ToUtf8(static_cast<Korlex::String*>(value));
    if (klass == &Korlex::gBooleanClass)
        return *static_cast<const bool*>(Korlex::UnboxAddress(value)) ? "True" : "False";
    if (klass == &Korlex::gInt32Class)
        return Format<int32_t>("%d", value);
    if (klass == &Korlex::gInt64Class)
        return Format<long long>("%lld", value);
    if (klass == &Korlex::gSingleClass)
        return Format<float>("%g", value);
    if (klass == &Korlex::gDoubleClass)
        return Format<double>("%.17g", value);
    if (klass == &Korlex::gTypeClass)
        return LuaBindingBase::FullName(Korlex::ClassFromSystemType(static_cast<Korlex::Type*>(value)));
    return LuaBindingBase::FullName(klass);
}

bool LuaRuntimeFunctions::ManagedEquals(Korlex::Object* a, Korlex::Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetClass() != b->GetClass())
        return false;
    const Korlex::Class* klass = a->GetClass();
    if (klass == &Korlex::gStringClass)
        return Korlex::StringEquals(static_cast<Korlex::String*>(a), static_cast<Korlex::String*>(b));
    if (klass->isValueType)
        return std::memcmp(Korlex::UnboxAddress(a), Korlex::UnboxAddress(b),
                           klass->instanceSize - Korlex::kObjectHeaderSize) == 0;
    return false;
}

void LuaRuntimeFunctions::RegisterRuntime(lua_State* L)
{
    LuaBindingBase::PushCommonFunctions(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_createtable(L, 0, 5);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, Strings::kCommonFunctionsKey);
    }
    const struct
    {
        const char* name;
        lua_CFunction function;
    } functions[] = {{"ToString", &ObjectToStringFunction},
                     {"GetHashCode", &ObjectHashCode},
                     {"Equals", &ObjectEquals},
                     {"GetType", &ObjectGetType},
                     {"Release", &ReleaseObject}};
    for (const auto& entry : functions)
    {
        LuaBindingBase::PushWrapped(L, entry.function);
        lua_setfield(L, -2, entry.name);
    }
    lua_pop(L, 1);
}
} // namespace VelmoLua
