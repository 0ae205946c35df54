#include "Managed/Framework/Lua/LuaUtilityBinding.h"
#include <cstring>
#include <string>
#include "Managed/Framework/Lua/LuaArrayBinding.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaDelegateBridge.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaRuntimeFunctions.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/String.h"
#include "network/lualib/LuaHelpers.h"
#include "Platform/Korlex/SystemType.h"

namespace VelmoLua
{
namespace
{
using B = LuaBindingBase;

constexpr const char kForEachChunk[] = R"lua(
local Iterate = ...
return function(collection, f)
  for item in Iterate(collection) do
    if f(item) == false then break end
  end
end
)lua";

Korlex::Class gActionClass{.name = "LuaAction",
                           .nameSpace = "VelmoFramework.Lua",
                           .parent = &Korlex::gMulticastDelegateClass,
                           .flags = Korlex::kTypeSealed,
                           .instanceSize = sizeof(Korlex::Object) + 24};
const Korlex::MethodInfo kActionMethods[] = {{.name = "Invoke", .declaringClass = &gActionClass}};
Korlex::Class gMarkerClass{.name = "LuaUtilityMarker", .nameSpace = "VelmoFramework.Lua", .parent = &Korlex::gObjectClass,
                           .flags = Korlex::kTypeSealed, .instanceSize = sizeof(Korlex::Object)};

// One step of a generic for: upvalue 1 the array or enumerator, upvalue 2 the next array index.
int IterateStep(lua_State* L)
{
    Korlex::Object* source = nullptr;
    if (Korlex::CatchManaged([&] {
            lua_pushvalue(L, lua_upvalueindex(1));
            source = B::ObjectAt(L, -1);
            lua_pop(L, 1);
        }) != nullptr)
        return 0;
    if (source == nullptr)
        return 0;
    Korlex::Object* item = nullptr;
    bool more = false;
    Korlex::Exception* failure = Korlex::CatchManaged([&] {
        if (source->GetClass()->IsArray())
        {
            auto* array = static_cast<Korlex::Array*>(source);
            const lua_Integer next = lua_tointeger(L, lua_upvalueindex(2));
            if (next < array->GetLength())
            {
                item = LuaArrayBinding::GetElement(array, next);
                more = true;
                lua_pushinteger(L, next + 1);
                lua_replace(L, lua_upvalueindex(2));
            }
            return;
        }
        const Korlex::MethodInfo* moveNext = Korlex::FindMethod(source->GetClass(), "MoveNext", 0, Korlex::kMethodSearchInstanceOnly);
        const Korlex::MethodInfo* current = Korlex::FindMethod(source->GetClass(), "get_Current", 0, Korlex::kMethodSearchInstanceOnly);
        if (moveNext == nullptr || current == nullptr)
            return;
        Korlex::Exception* thrown = nullptr;
        Korlex::Object* advanced = Korlex::InvokeMethod(moveNext, source, nullptr, &thrown);
        if (thrown != nullptr)
            Korlex::Raise(thrown);
        if (advanced == nullptr || !*static_cast<bool*>(Korlex::UnboxAddress(advanced)))
            return;
        item = Korlex::InvokeMethod(current, source, nullptr, &thrown);
        if (thrown != nullptr)
            Korlex::Raise(thrown);
        more = true;
    });
    if (failure != nullptr || !more)
        return 0;
    B::PushObject(L, item);
    return 1;
}

bool IsIterable(const Korlex::Object* object)
{
    if (object == nullptr)
        return false;
    return object->GetClass()->IsArray() || Korlex::IsSubclassOf(object->GetClass(), &Korlex::gIEnumeratorClass);
}

int UtilIterate(lua_State* L)
{
    return B::Guard(L, [L] {
        Korlex::Object* source = lua_type(L, 1) == LUA_TUSERDATA || lua_type(L, 1) == LUA_TTABLE ? B::ObjectAt(L, 1) : nullptr;
        if (!IsIterable(source))
            return B::ReturnLuaErrorMessage(L, "Iterate takes an array or an enumerator");
        B::PushSuccessFlag(L, true);
        B::PushCachedObject(L, source);
        lua_pushinteger(L, 0);
        lua_pushcclosure(L, &IterateStep, 2);
        return 2;
    });
}

int UtilToAction(lua_State* L)
{
    return B::Guard(L, [L] {
        if (!lua_isnil(L, 1))
            B::CheckType(L, 1, LUA_TFUNCTION);
        int op = 0;
        Korlex::Delegate* action = lua_isnil(L, 1) ? nullptr : B::CheckDelegate(L, 1, &gActionClass, &op);
        B::PushSuccessFlag(L, true);
        B::PushObject(L, action);
        return 2;
    });
}

int UtilGetClass(lua_State* L)
{
    return B::Guard(L, [L] {
        Korlex::Class* klass = B::FindType(Korlex::ToUtf8(B::CheckString(L, 1)));
        if (klass == nullptr)
            return B::ReturnLuaErrorMessage(L, ("no type named '" + std::string(luaL_optstring(L, 1, "")) + "'").c_str());
        B::PushSuccessFlag(L, true);
        B::PushCachedObject(L, Korlex::GetSystemType(klass));
        return 2;
    });
}

int UtilCreateInstance(lua_State* L)
{
    return B::Guard(L, [L] {
        Korlex::Class* klass = B::FindType(Korlex::ToUtf8(B::CheckString(L, 1)));
        if (klass == nullptr || klass->isValueType || klass->IsAbstract())
            return B::ReturnLuaErrorMessage(L, ("no type named '" + std::string(luaL_optstring(L, 1, "")) + "' to create").c_str());
        const int given = lua_gettop(L) - 1;
        for (const Korlex::MethodInfo& method : klass->methods)
        {
            if (std::strcmp(method.name, ".ctor") != 0 || method.ParameterCount() != given || method.invoker == nullptr)
                continue;
            bool fits = true;
            for (int i = 0; i < given && fits; ++i)
                fits = B::MatchType(L, 2 + i, method.parameters[i].type);
            if (!fits)
                continue;
            Korlex::Object* made = Korlex::NewObject(klass);
            Korlex::Array* keep = Korlex::NewArray(&Korlex::gObjectClass, given);
            void* args[16] = {};
            if (given > 16)
                B::Fail("too many constructor arguments");
            for (int i = 0; i < given; ++i)
            {
                Korlex::Object* value = B::CheckConvert(L, 2 + i, method.parameters[i].type);
                keep->Data<Korlex::Object*>()[i] = value;
                args[i] = method.parameters[i].type->isValueType ? Korlex::UnboxAddress(Korlex::CheckNull(value)) : value;
            }
            Korlex::Exception* thrown = nullptr;
            Korlex::InvokeMethod(&method, made, args, &thrown);
            if (thrown != nullptr)
                Korlex::Raise(thrown);
            B::PushSuccessFlag(L, true);
            B::PushObject(L, made);
            return 2;
        }
        if (given == 0 && klass->construct != nullptr)
        {
            B::PushSuccessFlag(L, true);
            B::PushObject(L, Korlex::NewObject(klass));
            return 2;
        }
        return B::ReturnOk(L);
    });
}

int UtilToBytes(lua_State* L)
{
    return B::Guard(L, [L] {
        const int type = lua_type(L, 1);
        Korlex::Array* bytes = type == LUA_TSTRING || type == LUA_TNUMBER ? B::CheckBytes(L, 1) : nullptr;
        B::PushSuccessFlag(L, true);
        B::PushVarObject(L, bytes);
        return 2;
    });
}

int UtilToText(lua_State* L)
{
    return B::Guard(L, [L] {
        Korlex::Object* object = lua_type(L, 1) == LUA_TUSERDATA || lua_type(L, 1) == LUA_TTABLE ? B::ObjectAt(L, 1) : nullptr;
        B::PushSuccessFlag(L, true);
        if (object == nullptr)
            lua_pushnil(L);
        else if (object->GetClass() == Korlex::ArrayClassOf(&Korlex::gByteClass))
        {
            auto* array = static_cast<Korlex::Array*>(object);
            lua_pushlstring(L, reinterpret_cast<const char*>(array->Data<uint8_t>()), static_cast<size_t>(array->GetLength()));
        }
        else
        {
            const std::string text = LuaRuntimeFunctions::ManagedToString(object);
            lua_pushlstring(L, text.data(), text.size());
        }
        return 2;
    });
}

int UtilMakeArray(lua_State* L)
{
    return B::Guard(L, [L] {
        Korlex::Class* element = B::CheckSystemType(L, 1);
        if (element == nullptr)
            B::Fail("argument 1: a type was expected");
        B::CheckType(L, 2, LUA_TTABLE);
        Korlex::Array* array = B::CheckArray(L, 2, element);
        B::PushSuccessFlag(L, true);
        B::PushVarObject(L, array);
        return 2;
    });
}

int UtilCast(lua_State* L)
{
    return B::Guard(L, [L] {
        if (lua_type(L, 2) != LUA_TTABLE)
            return B::ReturnLuaErrorMessage(L, "Cast takes an object and a type table");
        lua_getfield(L, 2, Strings::kClassTypeName);
        if (!lua_isstring(L, -1))
            return B::ReturnLuaErrorMessage(L, "Cast takes an object and a type table");
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_setmetatable(L, 1);
        B::PushSuccessFlag(L, true);
        lua_pushvalue(L, 1);
        return 2;
    });
}

int UtilIsNull(lua_State* L)
{
    return B::Guard(L, [L] {
        bool isNull = false;
        const int type = lua_type(L, 1);
        if (type == LUA_TNIL || type == LUA_TNONE)
            isNull = true;
        else if (type == LUA_TTABLE && !qev_lua_is_class_or_subclass(L, 1, nullptr))
            isNull = false;
        else
        {
            Korlex::Object* object = Korlex::CheckNull(B::ObjectAt(L, 1));
            isNull = !B::IsAlive(object);
        }
        B::PushSuccessFlag(L, true);
        B::PushSuccessFlag(L, isNull);
        return 2;
    });
}

int UtilGetMarker(lua_State* L)
{
    static Korlex::StrongHandle marker(Korlex::NewObject(&gMarkerClass));
    B::PushSuccessFlag(L, true);
    B::PushObject(L, marker.Get());
    return 2;
}

int UtilGetNumber(lua_State* L)
{
    B::PushSuccessFlag(L, true);
    lua_pushinteger(L, 5376);
    return 2;
}
} // namespace

Korlex::Class* LuaUtilityBinding::ActionClass()
{
    if (gActionClass.methods.empty())
    {
        gActionClass.methods = kActionMethods;
        gActionClass.instanceSize = Korlex::Delegate::StaticClass()->instanceSize;
    }
    return &gActionClass;
}

void LuaUtilityBinding::Register(lua_State* L)
{
    ActionClass();
    LuaDelegateBridge::Register<void>();
    B::OpenTypeTable(L, "Velmo.Util");
    const struct
    {
        const char* name;
        lua_CFunction function;
    } members[] = {{"Iterate", &UtilIterate},   {"ToAction", &UtilToAction},   {"CreateInstance", &UtilCreateInstance},
                   {"GetClass", &UtilGetClass}, {"ToBytes", &UtilToBytes},     {"ToText", &UtilToText},
                   {"MakeArray", &UtilMakeArray}, {"Cast", &UtilCast},        {"IsNull", &UtilIsNull}};
    for (const auto& member : members)
        B::AddMember(L, member.name, member.function, false);
    B::AddProperty(L, "marker", &UtilGetMarker, nullptr, false);
    B::AddProperty(L, "number", &UtilGetNumber, nullptr, false);
    // ForEach is written in Lua over the wrapped Iterate.
    if (luaL_loadstring(L, kForEachChunk) != LUA_OK)
        Korlex::RaiseException(&Korlex::gExceptionClass, lua_tostring(L, -1));
    lua_getfield(L, -3, "Iterate");
    lua_call(L, 1, 1);
    lua_setfield(L, -3, "ForEach");
    static Korlex::Class utilityClass{.name = "Util", .nameSpace = "Velmo"};
    B::CreateTypeMetatable(L, nullptr, &utilityClass, nullptr);
}
} // namespace VelmoLua
