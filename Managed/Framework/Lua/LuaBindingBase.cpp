// The call convention and type registration of LuaBindingBase.
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaObjectCache.h"
#include "Managed/Framework/Lua/LuaRuntimeFunctions.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/String.h"
#include "Platform/Korlex/SystemType.h"

namespace VelmoLua
{
namespace
{
// Operator events, the managed operator each forwards to, and whether it takes one operand.
struct OperatorEvent
{
    const char* event;
    const char* member;
    bool unary;
};
constexpr OperatorEvent kOperators[] = {
    {"__add", "op_Addition", false},       {"__sub", "op_Subtraction", false},
    {"__mul", "op_Multiply", false},       {"__div", "op_Division", false},
    {"__eq", "op_Equality", false},        {"__lt", "op_LessThan", false},
    {"__le", "op_LessThanOrEqual", false}, {"__unm", "op_UnaryNegation", true},
};
static_assert(std::size(kOperators) == 8, "eight operator events: seven binary, one unary");

// Finds the member in the metatable chain of argument 1 and calls it protected. A failing operator
// gives false and its message.
template <size_t K> int OperatorForwarder(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        const OperatorEvent& op = kOperators[K];
        if (!lua_getmetatable(L, 1))
            LuaBindingBase::Fail("%s", Strings::kNoMetatable);
        for (;;)
        {
            lua_getfield(L, -1, op.member);
            if (!lua_isnil(L, -1))
                break;
            lua_pop(L, 1);
            lua_getfield(L, -1, Strings::kBaseLink);
            lua_remove(L, -2);
            if (!lua_istable(L, -1))
                LuaBindingBase::Fail("%s%s", Strings::kOperatorMissing, op.member);
        }
        lua_remove(L, -2);
        lua_pushvalue(L, 1);
        if (!op.unary)
            lua_pushvalue(L, 2);
        if (lua_pcall(L, op.unary ? 1 : 2, 1, 0) != LUA_OK)
        {
            size_t length = 0;
            const char* message = lua_tolstring(L, -1, &length);
            std::string text = message != nullptr ? std::string(message, length) : std::string("operator failed");
            lua_pop(L, 1);
            return LuaBindingBase::ReturnLuaErrorMessage(L, text.c_str());
        }
        return LuaBindingBase::ReturnOkWithResults(L, 1);
    });
}

template <size_t... K> constexpr std::array<lua_CFunction, sizeof...(K)> MakeForwarders(std::index_sequence<K...>)
{
    return {&OperatorForwarder<K>...};
}
constexpr auto kOperatorForwarders = MakeForwarders(std::make_index_sequence<std::size(kOperators)>());

int DefaultConstructor(lua_State* L)
{
    return LuaBindingBase::ReturnLuaErrorMessage(L, Strings::kNoConstructor);
}

// __tostring of class tables (plain): the registry name of the type.
int ClassTableToString(lua_State* L)
{
    lua_getfield(L, 1, Strings::kClassTypeName);
    return 1;
}

// __tostring of objects and value tables (wrapped).
int ObjectToString(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        if (lua_type(L, 1) == LUA_TTABLE && !lua_getmetatable(L, 1))
            LuaBindingBase::Fail("%s", Strings::kNoMetatable);
        if (lua_type(L, 1) == LUA_TTABLE)
        {
            lua_getfield(L, -1, Strings::kTypeName);
            std::string text = std::string(lua_isstring(L, -1) ? lua_tostring(L, -1) : "table") + " (";
            const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, 1));
            for (lua_Integer i = 1; i <= count; ++i)
            {
                lua_rawgeti(L, 1, i);
                char number[64];
                std::snprintf(number, sizeof(number), "%s%.9g", i > 1 ? ", " : "", lua_tonumber(L, -1));
                text += number;
                lua_pop(L, 1);
            }
            text += ")";
            LuaBindingBase::PushSuccessFlag(L, true);
            lua_pushstring(L, text.c_str());
            return 2;
        }
        const std::string text = LuaRuntimeFunctions::ManagedToString(LuaBindingBase::CheckSelf(L));
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushlstring(L, text.data(), text.size());
        return 2;
    });
}

Korlex::Class* gValueTableClasses[static_cast<int>(ValueTableKind::kCount)] = {};
LuaBindingBase::LivenessTest gLivenessTest = nullptr;
} // namespace

// ---- convention ------------------------------------------------------------------------------------------

int LuaBindingBase::TranslateCaught(lua_State* L)
{
    Korlex::Exception* exception = Korlex::TranslateCurrentException();
    return ReturnLuaError(L, exception);
}

int LuaBindingBase::ReturnLuaError(lua_State* L, const Korlex::Exception* exception)
{
    std::string text = exception != nullptr ? Korlex::FormatExceptionText(exception) : std::string("error");
    lua_pushboolean(L, 0);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}

int LuaBindingBase::ReturnLuaErrorMessage(lua_State* L, const char* message)
{
    lua_pushboolean(L, 0);
    lua_pushstring(L, message);
    return 2;
}

int LuaBindingBase::ReturnOk(lua_State* L)
{
    lua_pushboolean(L, 1);
    return 1;
}

int LuaBindingBase::ReturnOkWithResults(lua_State* L, int n)
{
    lua_pushboolean(L, 1);
    lua_rotate(L, -(n + 1), 1);
    return n + 1;
}

void LuaBindingBase::Fail(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Korlex::Exception* exception = Korlex::CreateExceptionV(&Korlex::gExceptionClass, format, arguments);
    va_end(arguments);
    Korlex::Raise(exception);
}

void LuaBindingBase::Assert(bool condition, const char* message)
{
    if (!condition)
        Fail("%s", message);
}

Korlex::Object* LuaBindingBase::CheckSelf(lua_State* L)
{
    Korlex::Object* self = ObjectAt(L, 1);
    if (self == nullptr)
        Fail("%s", Strings::kNoSelf);
    return self;
}

void LuaBindingBase::CheckSelfOut(lua_State* L, Korlex::Object* value)
{
    LuaObjectCache* cache = LuaObjectCache::Get(L);
    if (cache == nullptr)
        Korlex::RaiseNullReference();
    cache->ReplaceObject(L, 1, value);
}

Korlex::Object* LuaBindingBase::ObjectAt(lua_State* L, int index)
{
    LuaObjectCache* cache = LuaObjectCache::Get(L);
    if (cache == nullptr)
        Korlex::RaiseNullReference();
    return cache->FindObject(L, index);
}

void LuaBindingBase::PushWrapped(lua_State* L, lua_CFunction function)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    state->PushWrapped(function);
}

void LuaBindingBase::WrapTop(lua_State* L)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    state->WrapTop();
}

int LuaBindingBase::PushErrorHandler(lua_State* L)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr || !state->IsOwnerThread())
    {
        LuaLogger::LogError(Strings::kWrongThread);
        return 0;
    }
    return state->PushErrorHandler();
}

// ---- registration ----------------------------------------------------------------------------------------

void LuaBindingBase::OpenTablePath(lua_State* L, std::string_view dottedName)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    size_t start = 0;
    for (;;)
    {
        const size_t dot = dottedName.find('.', start);
        const std::string_view part =
            dottedName.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
}

void LuaBindingBase::OpenTypeTable(lua_State* L, std::string_view dottedName)
{
    luaL_checkstack(L, 8, "registering a type");
    OpenTablePath(L, dottedName);
    lua_newtable(L);
    lua_newtable(L);
}

void LuaBindingBase::AddMember(lua_State* L, const char* name, lua_CFunction function, bool isInstance)
{
    if (function == nullptr)
        Korlex::RaiseNullReference();
    PushWrapped(L, function);
    lua_setfield(L, isInstance ? -2 : -3, name);
}

void LuaBindingBase::AddProperty(lua_State* L, const char* name, lua_CFunction getter, lua_CFunction setter,
                                 bool isInstance)
{
    lua_createtable(L, 2, 0);
    if (getter != nullptr)
    {
        PushWrapped(L, getter);
        lua_rawseti(L, -2, 1);
    }
    if (setter != nullptr)
    {
        PushWrapped(L, setter);
        lua_rawseti(L, -2, 2);
    }
    lua_setfield(L, isInstance ? -2 : -3, name);
}

void LuaBindingBase::PushCommonFunctions(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, Strings::kCommonFunctionsKey);
}

int LuaBindingBase::GcFunction(lua_State* L)
{
    auto* id = static_cast<int32_t*>(lua_touserdata(L, 1));
    if (id == nullptr || *id <= 0)
        return 0;
    if (LuaObjectCache* cache = LuaObjectCache::Get(L))
        cache->ReleaseId(*id);
    *id = 0;
    return 0;
}

void LuaBindingBase::CreateTypeMetatable(lua_State* L, lua_CFunction constructor, Korlex::Class* type,
                                         Korlex::Class* baseType)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    // T S I on the stack. Base links: the nearest registered base, else the common functions.
    bool linked = false;
    for (Korlex::Class* base = baseType;
         base != nullptr && base != &Korlex::gObjectClass && base != &Korlex::gValueTypeClass; base = base->parent)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, TypeRegistryName(base).c_str());
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -2, Strings::kBaseLink);
        lua_getfield(L, LUA_REGISTRYINDEX, FullName(base).c_str());
        lua_setfield(L, -3, Strings::kBaseLink);
        linked = true;
        break;
    }
    if (!linked)
    {
        PushCommonFunctions(L);
        lua_setfield(L, -2, Strings::kBaseLink);
    }

    // Instance metatable.
    const std::string& registryName = TypeRegistryName(type);
    const std::string fullName = FullName(type);
    lua_pushstring(L, type->name);
    lua_setfield(L, -2, Strings::kTypeName);
    state->PushMemberRead();
    lua_setfield(L, -2, "__index");
    state->PushMemberWrite();
    lua_setfield(L, -2, "__newindex");
    for (size_t i = 0; i < std::size(kOperators); ++i)
    {
        PushWrapped(L, kOperatorForwarders[i]);
        lua_setfield(L, -2, kOperators[i].event);
    }
    PushWrapped(L, &ObjectToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, &GcFunction);
    lua_setfield(L, -2, "__gc");
    if (IsValueTableType(type))
    {
        lua_pushvalue(L, -1);
        lua_setglobal(L, (fullName + Strings::kInstanceSuffix).c_str());
    }
    lua_setfield(L, LUA_REGISTRYINDEX, registryName.c_str());

    // Static metatable, S on top, T below.
    lua_pushstring(L, registryName.c_str());
    lua_setfield(L, -3, Strings::kClassTypeName);
    state->PushMemberRead();
    lua_setfield(L, -2, "__index");
    state->PushMemberWrite();
    lua_setfield(L, -2, "__newindex");
    PushWrapped(L, constructor != nullptr ? constructor : &DefaultConstructor);
    lua_setfield(L, -2, "__call");
    lua_pushcfunction(L, &ClassTableToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -3);
    lua_setfield(L, LUA_REGISTRYINDEX, fullName.c_str());
    lua_pop(L, 1);
}

void LuaBindingBase::OpenEnumTable(lua_State* L, std::string_view dottedName)
{
    OpenTablePath(L, dottedName);
}

void LuaBindingBase::AddEnumConstant(lua_State* L, int64_t value, const char* name)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

void LuaBindingBase::AddFunctionToTable(lua_State* L, lua_CFunction function, std::string_view dottedTable,
                                        const char* name)
{
    OpenTablePath(L, dottedTable);
    PushWrapped(L, function);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

std::string LuaBindingBase::FullName(const Korlex::Class* klass)
{
    return Korlex::GetFullClassName(klass);
}

const std::string& LuaBindingBase::TypeRegistryName(const Korlex::Class* klass)
{
    // Main thread only, like all registration; the map holds class records, not managed objects.
    static std::unordered_map<const Korlex::Class*, std::string> names;
    auto found = names.find(klass);
    if (found != names.end())
        return found->second;
    std::string name = FullName(klass) + ", " +
                       (klass->image != nullptr ? Korlex::GetImageFileName(klass->image) : "unregistered");
    return names.emplace(klass, std::move(name)).first->second;
}

bool LuaBindingBase::IsValueTableType(const Korlex::Class* klass)
{
    if (klass == nullptr || !klass->isValueType)
        return false;
    for (Korlex::Class* valueClass : gValueTableClasses)
        if (valueClass == klass)
            return true;
    return false;
}

void LuaBindingBase::SetValueTableClass(ValueTableKind kind, Korlex::Class* klass)
{
    gValueTableClasses[static_cast<int>(kind)] = klass;
}

Korlex::Class* LuaBindingBase::GetValueTableClass(ValueTableKind kind)
{
    return gValueTableClasses[static_cast<int>(kind)];
}

void LuaBindingBase::SetEngineObjectLivenessTest(LivenessTest test)
{
    gLivenessTest = test;
}

bool LuaBindingBase::IsAlive(Korlex::Object* object)
{
    return object != nullptr && (gLivenessTest == nullptr || gLivenessTest(object));
}

Korlex::Class* LuaBindingBase::FindType(const std::string& fullName)
{
    const size_t dot = fullName.rfind('.');
    if (dot == std::string::npos)
        return Korlex::FindClassInAnyImage("", fullName);
    return Korlex::FindClassInAnyImage(std::string_view(fullName).substr(0, dot), std::string_view(fullName).substr(dot + 1));
}

Korlex::Class* LuaBindingBase::CheckSystemType(lua_State* L, int index)
{
    switch (lua_type(L, index))
    {
    case LUA_TUSERDATA: {
        Korlex::Object* object = ObjectAt(L, index);
        if (object == nullptr || object->GetClass() != &Korlex::gTypeClass)
            Fail("argument %d: a type was expected, got %s", index,
                 object != nullptr ? FullName(object->GetClass()).c_str() : "nothing");
        return Korlex::ClassFromSystemType(static_cast<Korlex::Type*>(object));
    }
    case LUA_TTABLE: {
        lua_getfield(L, index, Strings::kClassTypeName);
        std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        // The registry name is "Namespace.Name, Image".
        return FindType(name.substr(0, name.find(',')));
    }
    case LUA_TSTRING:
        return FindType(lua_tostring(L, index));
    default:
        Fail("argument %d: a type, a type table or a type name was expected", index);
    }
}

void LuaBindingBase::PushEngineObject(lua_State* L, Korlex::Object* value)
{
    if (value == nullptr || (gLivenessTest != nullptr && !gLivenessTest(value)))
    {
        lua_pushnil(L);
        return;
    }
    PushCachedObject(L, value);
}
} // namespace VelmoLua
