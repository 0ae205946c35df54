// Delegate arguments: the operation codes, the per-function LuaDelegateFunction and the bridges.
#include <unordered_map>
#include <vector>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaDelegateBridge.h"
#include "Managed/Framework/Lua/LuaHostStrings.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/Exception.h"

namespace VelmoLua
{
namespace
{
constexpr const char kAddMarker[] = "+";

std::vector<LuaDelegateBridge::Shape>& Shapes()
{
    static std::vector<LuaDelegateBridge::Shape> shapes;
    return shapes;
}

std::unordered_map<const Korlex::Class*, const Korlex::MethodInfo*>& BridgeCache()
{
    static std::unordered_map<const Korlex::Class*, const Korlex::MethodInfo*> cache;
    return cache;
}

bool ShapeMatches(const LuaDelegateBridge::Shape& shape, const Korlex::MethodInfo* invoke)
{
    if (static_cast<size_t>(invoke->ParameterCount()) != shape.parameterCount)
        return false;
    const Korlex::Class* result = shape.returnClass != nullptr ? shape.returnClass() : nullptr;
    if (result != invoke->returnType && !(result == nullptr && invoke->returnType == &Korlex::gVoidClass))
        return false;
    for (size_t i = 0; i < shape.parameterCount; ++i)
    {
        const Korlex::Class* type = shape.parameterClasses[i]();
        if (type == nullptr || type != invoke->parameters[i].type || invoke->parameters[i].byRef)
            return false;
    }
    return true;
}
} // namespace

void LuaDelegateBridge::AddShape(const Shape& shape)
{
    Shapes().push_back(shape);
    BridgeCache().clear();
}

size_t LuaDelegateBridge::ShapeCount()
{
    return Shapes().size();
}

void LuaDelegateBridge::RegisterDefaults()
{
    Register<void>();
    Register<bool>();
    Register<int32_t>();
    Register<void, float>();
    Register<void, int32_t>();
    Register<void, Korlex::String*>();
    Register<void, Korlex::Object*>();
    Register<void, LuaVector3>();
    Register<bool, Korlex::String*>();
}

const Korlex::MethodInfo* LuaDelegateBridge::FindBridgeMethod(const Korlex::Class* delegateClass)
{
    auto cached = BridgeCache().find(delegateClass);
    if (cached != BridgeCache().end())
        return cached->second;
    const Korlex::MethodInfo* invoke =
        Korlex::FindMethod(delegateClass, "Invoke", -1, Korlex::kMethodSearchInstanceOnly);
    const Korlex::MethodInfo* found = nullptr;
    if (invoke != nullptr)
        for (Shape& shape : Shapes())
            if (ShapeMatches(shape, invoke))
            {
                for (size_t i = 0; i < shape.parameterCount; ++i)
                    shape.parameters[i].type = shape.parameterClasses[i]();
                shape.method->returnType = shape.returnClass != nullptr ? shape.returnClass() : nullptr;
                found = shape.method;
                break;
            }
    BridgeCache().emplace(delegateClass, found);
    return found;
}

Korlex::Delegate* LuaDelegateBridge::CreateDelegate(LuaDelegateFunction* function, Korlex::Class* delegateClass)
{
    function->L(); // owner thread and open state
    const Korlex::MethodInfo* bridge = FindBridgeMethod(delegateClass);
    if (bridge == nullptr)
        return nullptr;
    return Korlex::CreateDelegate(delegateClass, function, bridge);
}

int LuaBindingBase::CheckDelegateOp(lua_State* L, int index)
{
    index = lua_absindex(L, index);
    switch (lua_type(L, index))
    {
    case LUA_TFUNCTION:
        lua_pushvalue(L, index);
        return 0;
    case LUA_TNIL:
    case LUA_TNONE:
    case LUA_TUSERDATA:
        return 0;
    case LUA_TTABLE: {
        lua_rawgeti(L, index, 1);
        lua_pushstring(L, kAddMarker);
        const bool add = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        lua_rawgeti(L, index, 2);
        return add ? 1 : 2;
    }
    default:
        Fail("argument %d: a function, nil or {\"+\", function} expected for a delegate, got %s", index,
             luaL_typename(L, index));
    }
}

LuaDelegateFunction* LuaBindingBase::CheckDelegateFunction(lua_State* L, int index)
{
    LuaState* state = LuaState::Get(L);
    if (state == nullptr)
        Korlex::RaiseNullReference();
    index = lua_absindex(L, index);
    CheckType(L, index, LUA_TFUNCTION);
    PushRawGlobal(L, Strings::kFunctionRefTable);
    if (!lua_istable(L, -1))
        Fail("the function-reference table is missing");
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    if (lua_isinteger(L, -1))
    {
        const int32_t reference = static_cast<int32_t>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        Korlex::Object* known = state->FunctionRefs().Get(reference);
        if (known != nullptr && static_cast<LuaDelegateFunction*>(known)->GetReference() == reference)
        {
            lua_pop(L, 1);
            return static_cast<LuaDelegateFunction*>(known);
        }
    }
    else
        lua_pop(L, 1);
    LuaDelegateFunction* function = LuaDelegateFunction::New(L, index);
    lua_pushvalue(L, index);
    lua_pushinteger(L, function->GetReference());
    lua_rawset(L, -3);
    lua_pop(L, 1);
    state->FunctionRefs().Add(function->GetReference(), function);
    return function;
}

Korlex::Delegate* LuaBindingBase::CheckDelegate(lua_State* L, int index, Korlex::Class* delegateClass, int* op)
{
    index = lua_absindex(L, index);
    const int code = CheckDelegateOp(L, index);
    if (op != nullptr)
        *op = code;
    const int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE)
        return nullptr;
    if (type == LUA_TUSERDATA)
    {
        Korlex::Object* object = ObjectAt(L, index);
        if (object != nullptr && !Korlex::IsInstanceOf(object, delegateClass))
            Fail("argument %d: a delegate of type %s expected, got %s", index, FullName(delegateClass).c_str(),
                 FullName(object->GetClass()).c_str());
        return static_cast<Korlex::Delegate*>(object);
    }
    LuaDelegateFunction* function = CheckDelegateFunction(L, -1);
    lua_pop(L, 1);
    Korlex::Delegate* delegate = function->FindDelegate(delegateClass);
    if (delegate == nullptr)
    {
        delegate = LuaDelegateBridge::CreateDelegate(function, delegateClass);
        if (delegate == nullptr)
            Fail("argument %d: no Lua bridge exists for the delegate type %s", index, FullName(delegateClass).c_str());
        function->AddDelegate(delegate);
    }
    return delegate;
}
} // namespace VelmoLua
