// Hand-written bindings of the engine types: the Vector3 value table (its values have no managed class
// description), a transform's position as a Vector3, and a game object's transform.
#include <cmath>
#include "Managed/Framework/Lua/ByteBufferBinding.h"
#include "Managed/Framework/Lua/LuaBinderLists.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Managed/Framework/Lua/LuaUtilityBinding.h"
#include "Managed/VelmoEngine/VelmoEngineCore.gen.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

using B = VelmoLua::LuaBindingBase;
using VelmoLua::LuaVector3;

namespace
{
Korlex::Class gVector3Class{.name = "Vector3",
                            .nameSpace = "VelmoEngine",
                            .parent = &Korlex::gValueTypeClass,
                            .flags = Korlex::kTypeSealed,
                            .elementType = Korlex::kElementValueType,
                            .isValueType = true,
                            .containsReferences = false,
                            .instanceSize = Korlex::kObjectHeaderSize + 12};

template <class Native> Native* NativeOf(Korlex::Object* wrapper)
{
    auto* native = static_cast<Native*>(ScriptingObjectGetNativePtr(wrapper));
    if (native == nullptr)
        Korlex::RaiseNullReference("the engine object has been destroyed");
    return native;
}

int Vector3New(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const int top = lua_gettop(L);
                        LuaVector3 v{};
                        if (top == 4)
                            v = {B::CheckFloat(L, 2), B::CheckFloat(L, 3), B::CheckFloat(L, 4)};
                        else if (top != 1)
                            return B::ReturnLuaErrorMessage(L, "Vector3() takes no argument or x, y, z");
                        B::PushSuccessFlag(L, true);
                        B::PushVector3(L, v);
                        return 2;
                    });
}

template <int Component> int Vector3Get(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const LuaVector3 v = B::CheckVector3(L, 1);
                        B::PushSuccessFlag(L, true);
                        B::PushFloat(L, (&v.x)[Component]);
                        return 2;
                    });
}

template <int Component> int Vector3Set(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        LuaVector3 v = B::CheckVector3(L, 1);
                        (&v.x)[Component] = B::CheckFloat(L, 2);
                        B::SetSelfValue(L, &v.x, 3);
                        return B::ReturnOk(L);
                    });
}

int Vector3Magnitude(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const LuaVector3 v = B::CheckVector3(L, 1);
                        B::PushSuccessFlag(L, true);
                        B::PushFloat(L, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
                        return 2;
                    });
}

template <int Sign> int Vector3AddOrSubtract(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const LuaVector3 a = B::CheckVector3(L, 1);
                        const LuaVector3 b = B::CheckVector3(L, 2);
                        B::PushSuccessFlag(L, true);
                        B::PushVector3(L, {a.x + Sign * b.x, a.y + Sign * b.y, a.z + Sign * b.z});
                        return 2;
                    });
}

// v * number or number * v.
int Vector3Multiply(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const bool vectorFirst = lua_type(L, 1) == LUA_TTABLE;
                        const LuaVector3 v = B::CheckVector3(L, vectorFirst ? 1 : 2);
                        const float f = B::CheckFloat(L, vectorFirst ? 2 : 1);
                        B::PushSuccessFlag(L, true);
                        B::PushVector3(L, {v.x * f, v.y * f, v.z * f});
                        return 2;
                    });
}

// Equal when the squared distance is below 1e-10, as the engine compares vectors.
int Vector3Equal(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const LuaVector3 a = B::CheckVector3(L, 1);
                        const LuaVector3 b = B::CheckVector3(L, 2);
                        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                        B::PushSuccessFlag(L, true);
                        B::PushSuccessFlag(L, dx * dx + dy * dy + dz * dz < 9.99999944e-11f);
                        return 2;
                    });
}

void RegisterVector3(lua_State* L)
{
    B::OpenTypeTable(L, "VelmoEngine.Vector3");
    B::AddMember(L, "op_Addition", &Vector3AddOrSubtract<1>, true);
    B::AddMember(L, "op_Subtraction", &Vector3AddOrSubtract<-1>, true);
    B::AddMember(L, "op_Multiply", &Vector3Multiply, true);
    B::AddMember(L, "op_Equality", &Vector3Equal, true);
    B::AddProperty(L, "x", &Vector3Get<0>, &Vector3Set<0>, true);
    B::AddProperty(L, "y", &Vector3Get<1>, &Vector3Set<1>, true);
    B::AddProperty(L, "z", &Vector3Get<2>, &Vector3Set<2>, true);
    B::AddProperty(L, "magnitude", &Vector3Magnitude, nullptr, true);
    B::CreateTypeMetatable(L, &Vector3New, &gVector3Class, nullptr);
}

// The host's own tables (timers, byte buffers, the utility table) and the value types.
const VelmoLua::RegistrationFunction kValueRegistrations[] = {&RegisterVector3, &VelmoLua::LuaTimer::Register,
                                                              &VelmoLua::ByteBufferBinding::Register,
                                                              &VelmoLua::LuaUtilityBinding::Register};
Korlex::Class gValueBinderList{.name = "HostBindings", .nameSpace = "VelmoGame.LuaBindings"};
} // namespace

int LuaGame_Transform_GetPosition(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        const Vector3f p =
                            NativeOf<::Transform>(B::CheckSelfAs<VelmoEngine::Transform>(L))->GetPosition();
                        B::PushSuccessFlag(L, true);
                        B::PushVector3(L, {p.x, p.y, p.z});
                        return 2;
                    });
}

int LuaGame_Transform_SetPosition(lua_State* L)
{
    return B::Guard(L,
                    [L]
                    {
                        ::Transform* transform =
                            NativeOf<::Transform>(B::CheckSelfAs<VelmoEngine::Transform>(L));
                        const LuaVector3 v = B::CheckVector3(L, 2);
                        transform->SetPosition(Vector3f(v.x, v.y, v.z));
                        return B::ReturnOk(L);
                    });
}

int LuaGame_GameObject_GetTransform(lua_State* L)
{
    return B::Guard(
        L,
        [L]
        {
            ::GameObject* gameObject = NativeOf<::GameObject>(B::CheckSelfAs<VelmoEngine::GameObject>(L));
            ::Transform* transform = gameObject->QueryComponent<::Transform>();
            B::PushSuccessFlag(L, true);
            B::PushObject(L, transform != nullptr ? GetOrCreateScriptingWrapper(transform) : nullptr);
            return 2;
        });
}

namespace VelmoGame
{
// The host's binder list: before the engine list, so that vectors have their metatable first.
void DefineValueBindings()
{
    Korlex::Image* image = Korlex::RegisterImage("VelmoGame.LuaBindings.dll");
    Korlex::RegisterClass(image, &gVector3Class);
    VelmoLua::LuaBindingBase::SetValueTableClass(VelmoLua::ValueTableKind::kVector3, &gVector3Class);
    VelmoLua::DefineBinderList(&gValueBinderList, image, -1, kValueRegistrations);
}
} // namespace VelmoGame
