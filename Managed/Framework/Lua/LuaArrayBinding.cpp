#include "Managed/Framework/Lua/LuaArrayBinding.h"
#include <cstring>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"

namespace VelmoLua
{
namespace
{
Korlex::Array* CheckArraySelf(lua_State* L)
{
    Korlex::Object* self = LuaBindingBase::CheckSelf(L);
    if (!self->GetClass()->IsArray())
        Korlex::RaiseInvalidCast(self->GetClass(), &Korlex::gArrayClass);
    return static_cast<Korlex::Array*>(self);
}

int64_t CheckPositiveIndex(lua_State* L, int index)
{
    const int64_t key = LuaBindingBase::CheckInteger<int64_t>(L, index);
    LuaBindingBase::Assert(key > 0, "array indices start at 1");
    return key;
}

int ArrayIndex(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Korlex::Array* array = CheckArraySelf(L);
        if (lua_type(L, 2) == LUA_TSTRING)
        {
            const std::string name = lua_tostring(L, 2);
            if (name == Strings::kLengthMember)
            {
                LuaBindingBase::PushSuccessFlag(L, true);
                lua_pushinteger(L, array->GetLength());
                return 2;
            }
            if (name == Strings::kToTableMember)
            {
                LuaBindingBase::PushSuccessFlag(L, true);
                return 1 + LuaArrayBinding::PushAsTable(L, array);
            }
            LuaBindingBase::Fail("an array has no member '%s'", name.c_str());
        }
        const int64_t key = CheckPositiveIndex(L, 2);
        Korlex::Object* element = LuaArrayBinding::GetElement(array, key - 1);
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushObject(L, element);
        return 2;
    });
}

int ArrayNewIndex(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Korlex::Array* array = CheckArraySelf(L);
        const int64_t key = CheckPositiveIndex(L, 2);
        Korlex::Object* value = LuaBindingBase::CheckConvert(L, 3, array->GetElementClass());
        LuaArrayBinding::SetElement(array, key - 1, value);
        return LuaBindingBase::ReturnOk(L);
    });
}

Korlex::Array* PlainArrayAt(lua_State* L)
{
    Korlex::Object* object = LuaBindingBase::ObjectAt(L, 1);
    return object != nullptr && object->GetClass()->IsArray() ? static_cast<Korlex::Array*>(object) : nullptr;
}

int ArrayLength(lua_State* L)
{
    Korlex::Array* array = nullptr;
    if (Korlex::Exception* failure = Korlex::CatchManaged([&] { array = PlainArrayAt(L); }))
        (void)failure;
    lua_pushinteger(L, array != nullptr ? array->GetLength() : 0);
    return 1;
}

int ArrayToText(lua_State* L)
{
    Korlex::Array* array = nullptr;
    if (Korlex::Exception* failure = Korlex::CatchManaged([&] { array = PlainArrayAt(L); }))
        (void)failure;
    const std::string text = array != nullptr ? std::string(array->GetElementClass()->name) + "[" +
                                                    std::to_string(array->GetLength()) + "]"
                                              : std::string("array");
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}
} // namespace

Korlex::Object* LuaArrayBinding::GetElement(Korlex::Array* array, int64_t index)
{
    Korlex::Class* element = array->GetElementClass();
    void* address = Korlex::CheckedElementAddress(array, index);
    if (element->isValueType)
        return Korlex::Box(element, address);
    return *static_cast<Korlex::Object**>(address);
}

void LuaArrayBinding::SetElement(Korlex::Array* array, int64_t index, Korlex::Object* value)
{
    Korlex::Class* element = array->GetElementClass();
    if (!element->isValueType)
    {
        Korlex::SetReference(array, index, value);
        return;
    }
    void* address = Korlex::CheckedElementAddress(array, index);
    std::memcpy(address, Korlex::Unbox(value, element), static_cast<size_t>(Korlex::ArrayElementSize(element)));
}

int LuaArrayBinding::PushAsTable(lua_State* L, Korlex::Array* array)
{
    if (array == nullptr)
    {
        lua_pushnil(L);
        return 1;
    }
    const int32_t count = array->GetLength();
    lua_createtable(L, count, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        LuaBindingBase::PushObject(L, GetElement(array, i));
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

void LuaArrayBinding::Register(lua_State* L)
{
    lua_createtable(L, 0, 5);
    LuaBindingBase::PushWrapped(L, &ArrayIndex);
    lua_setfield(L, -2, "__index");
    LuaBindingBase::PushWrapped(L, &ArrayNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &LuaBindingBase::GcFunction);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &ArrayToText);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, &ArrayLength);
    lua_setfield(L, -2, "__len");
    lua_setfield(L, LUA_REGISTRYINDEX, Strings::kArrayMetatable);
}
} // namespace VelmoLua
