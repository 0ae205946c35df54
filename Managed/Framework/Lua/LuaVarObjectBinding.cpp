#include "Managed/Framework/Lua/LuaVarObjectBinding.h"
#include <cstring>
#include <string>
#include <vector>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaRuntimeFunctions.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/ICall.h"
#include "Platform/Korlex/Invoke.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/SystemType.h"

namespace VelmoLua
{
namespace
{
using B = LuaBindingBase;

struct Target
{
    Korlex::Object* object; // null for the static side
    const Korlex::Class* klass;
};

Target TargetAt(lua_State* L, int index)
{
    Korlex::Object* object = Korlex::CheckNull(B::ObjectAt(L, index));
    if (object->GetClass() == &Korlex::gTypeClass)
        return {nullptr, Korlex::ClassFromSystemType(static_cast<Korlex::Type*>(object))};
    return {object, object->GetClass()};
}

bool IsInternalCallWrapper(const Korlex::MethodInfo& method)
{
    return Korlex::LookupInternalCall(Korlex::FormatMethodSignature(&method)) != nullptr;
}

const Korlex::FieldInfo* FindFieldNamed(const Korlex::Class* klass, const std::string& name)
{
    return Korlex::FindField(klass, name);
}

// The visible methods of that name, declared ones first, then the bases'.
std::vector<const Korlex::MethodInfo*> MethodsNamed(const Korlex::Class* klass, const std::string& name, bool isStatic)
{
    std::vector<const Korlex::MethodInfo*> methods;
    for (const Korlex::Class* c = klass; c != nullptr; c = c->parent)
        for (const Korlex::MethodInfo& method : c->methods)
            if (name == method.name && method.invoker != nullptr && method.IsStatic() == isStatic &&
                !IsInternalCallWrapper(method))
                methods.push_back(&method);
    return methods;
}

void* FieldAddress(const Korlex::FieldInfo* field, Korlex::Object* object)
{
    if (field->IsStatic())
        return field->staticAddress;
    return reinterpret_cast<char*>(Korlex::CheckNull(object)) + field->offset;
}

bool ArgumentFits(lua_State* L, int index, const Korlex::Class* type)
{
    switch (lua_type(L, index))
    {
    case LUA_TNUMBER:
        return type->isValueType && !type->isEnum ? type != &Korlex::gBooleanClass && type->elementType != Korlex::kElementValueType
                                                 : type->isEnum || type == &Korlex::gObjectClass;
    case LUA_TBOOLEAN:
        return type == &Korlex::gBooleanClass || type == &Korlex::gObjectClass;
    case LUA_TSTRING:
        return type == &Korlex::gStringClass || type == &Korlex::gObjectClass;
    default:
        return B::MatchType(L, index, type);
    }
}

// Calls the method on the target with the Lua values from `first` on; pushes true and the result.
int CallMethod(lua_State* L, const Korlex::MethodInfo* method, Korlex::Object* target, int first)
{
    const int count = method->ParameterCount();
    std::vector<void*> args(static_cast<size_t>(count));
    // The converted arguments live in a managed array so the collector sees them.
    Korlex::Array* keep = Korlex::NewArray(&Korlex::gObjectClass, count);
    for (int i = 0; i < count; ++i)
    {
        const Korlex::ParameterInfo& parameter = method->parameters[i];
        if (parameter.byRef || parameter.out)
            B::Fail("%s: by-reference parameters cannot be passed from scripts here", method->name);
        Korlex::Object* value = first + i <= lua_gettop(L) ? B::CheckConvert(L, first + i, parameter.type) : nullptr;
        if (parameter.type->isValueType && value == nullptr)
            Korlex::RaiseNullReference();
        keep->Data<Korlex::Object*>()[i] = value;
        args[static_cast<size_t>(i)] = parameter.type->isValueType ? Korlex::UnboxAddress(value) : value;
    }
    Korlex::Exception* exception = nullptr;
    Korlex::Object* result = Korlex::InvokeMethod(method, method->IsStatic() ? nullptr : target, args.data(), &exception);
    if (exception != nullptr)
        Korlex::Raise(exception);
    B::PushSuccessFlag(L, true);
    if (method->returnType == nullptr)
        return 1;
    B::PushObject(L, result);
    return 2;
}

// The callable value of a method name: upvalue 1 the target's user data, upvalue 2 the name, upvalue 3
// whether it is the static side. A colon call passes the target again first, which is skipped.
int MethodClosure(lua_State* L)
{
    return B::Guard(L, [L] {
        lua_pushvalue(L, lua_upvalueindex(1));
        const Target target = TargetAt(L, -1);
        lua_pop(L, 1);
        const std::string name = lua_tostring(L, lua_upvalueindex(2));
        const bool onInstance = target.object != nullptr;
        int first = 1;
        if (lua_gettop(L) >= 1 && lua_rawequal(L, 1, lua_upvalueindex(1)))
            first = 2;
        std::vector<const Korlex::MethodInfo*> methods = MethodsNamed(target.klass, name, false);
        if (!onInstance)
            methods.clear();
        for (const Korlex::MethodInfo* m : MethodsNamed(target.klass, name, true))
            methods.push_back(m);
        const int given = lua_gettop(L) - first + 1;
        const Korlex::MethodInfo* chosen = nullptr;
        for (const Korlex::MethodInfo* method : methods)
        {
            if (method->ParameterCount() != given)
                continue;
            bool fits = true;
            for (int i = 0; i < given && fits; ++i)
                fits = ArgumentFits(L, first + i, method->parameters[i].type);
            if (fits)
            {
                chosen = method;
                break;
            }
        }
        if (chosen == nullptr && !methods.empty())
            chosen = methods.front();
        if (chosen == nullptr)
            B::Fail("no method '%s' to call", name.c_str());
        return CallMethod(L, chosen, target.object, first);
    });
}

int VarIndex(lua_State* L)
{
    return B::Guard(L, [L] {
        const Target target = TargetAt(L, 1);
        if (lua_type(L, 2) != LUA_TSTRING)
            return B::ReturnOk(L); // numbers and other keys: no value
        const std::string name = lua_tostring(L, 2);
        const bool onInstance = target.object != nullptr;
        if (const Korlex::FieldInfo* field = FindFieldNamed(target.klass, name);
            field != nullptr && (field->IsStatic() || onInstance))
        {
            void* address = FieldAddress(field, target.object);
            Korlex::Object* value = field->type->isValueType ? Korlex::Box(field->type, address)
                                                             : *static_cast<Korlex::Object**>(address);
            B::PushSuccessFlag(L, true);
            B::PushObject(L, value);
            return 2;
        }
        for (bool isStatic : {false, true})
        {
            if (!isStatic && !onInstance)
                continue;
            for (const Korlex::MethodInfo* getter : MethodsNamed(target.klass, "get_" + name, isStatic))
                if (getter->ParameterCount() == 0)
                    return CallMethod(L, getter, target.object, lua_gettop(L) + 1);
        }
        if (!MethodsNamed(target.klass, name, true).empty() || (onInstance && !MethodsNamed(target.klass, name, false).empty()))
        {
            B::PushSuccessFlag(L, true);
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushcclosure(L, &MethodClosure, 2);
            LuaBindingBase::WrapTop(L);
            return 2;
        }
        const std::string message = "no member '" + name + "' on " + B::FullName(target.klass);
        return B::ReturnLuaErrorMessage(L, message.c_str());
    });
}

int VarNewIndex(lua_State* L)
{
    return B::Guard(L, [L] {
        const Target target = TargetAt(L, 1);
        if (lua_type(L, 2) != LUA_TSTRING)
            return B::ReturnOk(L);
        const std::string name = lua_tostring(L, 2);
        const bool onInstance = target.object != nullptr;
        if (const Korlex::FieldInfo* field = FindFieldNamed(target.klass, name);
            field != nullptr && (field->IsStatic() || onInstance))
        {
            Korlex::Object* value = B::CheckConvert(L, 3, field->type);
            void* address = FieldAddress(field, target.object);
            if (field->type->isValueType)
                std::memcpy(address, Korlex::UnboxAddress(value), field->type->instanceSize - Korlex::kObjectHeaderSize);
            else
                *static_cast<Korlex::Object**>(address) = value;
            return B::ReturnOk(L);
        }
        for (bool isStatic : {false, true})
        {
            if (!isStatic && !onInstance)
                continue;
            for (const Korlex::MethodInfo* setter : MethodsNamed(target.klass, "set_" + name, isStatic))
                if (setter->ParameterCount() == 1)
                {
                    CallMethod(L, setter, target.object, 3);
                    return B::ReturnOk(L);
                }
        }
        if (!MethodsNamed(target.klass, name, true).empty() || !MethodsNamed(target.klass, name, false).empty())
            return B::ReturnLuaErrorMessage(L, ("a method cannot be assigned: " + name).c_str());
        const std::string message = "no member '" + name + "' on " + B::FullName(target.klass);
        return B::ReturnLuaErrorMessage(L, message.c_str());
    });
}
int VarToText(lua_State* L)
{
    std::string text = "object";
    if (Korlex::Exception* failure = Korlex::CatchManaged([&] { text = LuaRuntimeFunctions::ManagedToString(B::ObjectAt(L, 1)); }))
        (void)failure;
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}
} // namespace

void LuaVarObjectBinding::Register(lua_State* L)
{
    lua_createtable(L, 0, 3);
    B::PushWrapped(L, &VarIndex);
    lua_setfield(L, -2, "__index");
    B::PushWrapped(L, &VarNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &B::GcFunction);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &VarToText);
    lua_setfield(L, -2, "__tostring");
    lua_setfield(L, LUA_REGISTRYINDEX, Strings::kVarObjectMetatable);
}
} // namespace VelmoLua
