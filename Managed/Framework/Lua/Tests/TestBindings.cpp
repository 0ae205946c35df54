// Hand-written bindings of the test classes in the shape generated bindings take: a guarded body,
// receiver and readers, overload selection, call, true and the results.
#include "Managed/Framework/Lua/Tests/TestBindings.h"
#include <cmath>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Ref.h"

namespace LuaHostTests
{
using VelmoLua::LuaBindingBase;

namespace
{
Animal* NewAnimal(Korlex::Class* klass, int32_t legs)
{
    auto* animal = static_cast<Animal*>(Korlex::NewObject(klass));
    animal->legs = legs;
    return animal;
}

int AnimalCtor(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        const int top = lua_gettop(L);
        if (top == 1)
        {
            LuaBindingBase::PushSuccessFlag(L, true);
            LuaBindingBase::PushObject(L, NewAnimal(Animal::StaticClass(), 4));
            return 2;
        }
        if (top == 2)
        {
            const int32_t legs = LuaBindingBase::CheckInteger<int32_t>(L, 2);
            LuaBindingBase::PushSuccessFlag(L, true);
            LuaBindingBase::PushObject(L, NewAnimal(Animal::StaticClass(), legs));
            return 2;
        }
        return LuaBindingBase::ReturnLuaErrorMessage(L, "no constructor of Animal takes these arguments");
    });
}

int AnimalGetLegs(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Animal* self = LuaBindingBase::CheckSelfAs<Animal>(L);
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushInteger(L, self->legs);
        return 2;
    });
}

int AnimalSetLegs(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Animal* self = LuaBindingBase::CheckSelfAs<Animal>(L);
        self->legs = LuaBindingBase::CheckInteger<int32_t>(L, 2);
        return LuaBindingBase::ReturnOk(L);
    });
}

// Overloads by type: Describe(int) -> "int", Describe(float) -> "float", Describe(string) -> "string".
int AnimalDescribe(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::CheckSelfAs<Animal>(L);
        const int top = lua_gettop(L);
        const char* form = nullptr;
        if (LuaBindingBase::MatchTypes(L, top, 2, &Korlex::gInt32Class))
            form = "int";
        else if (LuaBindingBase::MatchTypes(L, top, 2, &Korlex::gSingleClass))
            form = "float";
        else if (LuaBindingBase::MatchTypes(L, top, 2, &Korlex::gStringClass))
            form = "string";
        else
            return LuaBindingBase::ReturnLuaErrorMessage(L, "no form of Describe takes these arguments");
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushstring(L, form);
        return 2;
    });
}

// A method with a boolean result and one out parameter: TryHalf(n) -> ok, n / 2.
int AnimalTryHalf(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::CheckSelfAs<Animal>(L);
        const int32_t n = LuaBindingBase::CheckInteger<int32_t>(L, 2);
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushSuccessFlag(L, n % 2 == 0);
        LuaBindingBase::PushInteger(L, n / 2);
        return 3;
    });
}

// Raises a managed exception after the success flag was pushed.
int AnimalExplode(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L]() -> int {
        LuaBindingBase::CheckSelfAs<Animal>(L);
        LuaBindingBase::PushSuccessFlag(L, true);
        Korlex::RaiseException(&Korlex::gInvalidOperationExceptionClass, "the animal exploded");
    });
}

// Calls back into Lua: a Lua error raised by the callee must unwind through the guard untouched.
int AnimalCallBack(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::CheckSelfAs<Animal>(L);
        LuaBindingBase::CheckType(L, 2, LUA_TFUNCTION);
        lua_pushvalue(L, 2);
        lua_call(L, 0, 1);
        return LuaBindingBase::ReturnOkWithResults(L, 1);
    });
}

int AnimalAdd(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        Animal* a = LuaBindingBase::CheckObject<Animal>(L, 1);
        Animal* b = LuaBindingBase::CheckObject<Animal>(L, 2);
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushObject(L, NewAnimal(Animal::StaticClass(), Korlex::CheckNull(a)->legs + Korlex::CheckNull(b)->legs));
        return 2;
    });
}

int AnimalLessThan(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L]() -> int {
        Korlex::RaiseException(&Korlex::gNotSupportedExceptionClass, "animals are not ordered");
    });
}

int DogCtor(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushObject(L, NewAnimal(Dog::StaticClass(), 4));
        return 2;
    });
}

int DogWag(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::CheckSelfAs<Dog>(L);
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushstring(L, "wag");
        return 2;
    });
}

int Vector3GetX(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        const VelmoLua::LuaVector3 v = LuaBindingBase::CheckVector3(L, 1);
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushFloat(L, v.x);
        return 2;
    });
}

int Vector3SetX(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        VelmoLua::LuaVector3 v = LuaBindingBase::CheckVector3(L, 1);
        v.x = LuaBindingBase::CheckFloat(L, 2);
        LuaBindingBase::SetSelfValue(L, &v.x, 3);
        return LuaBindingBase::ReturnOk(L);
    });
}

// Scale(f) changes the receiver in place (written back: every component, NaN included).
int Vector3Scale(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        VelmoLua::LuaVector3 v = LuaBindingBase::CheckVector3(L, 1);
        const float f = LuaBindingBase::CheckFloat(L, 2);
        v.x *= f;
        v.y *= f;
        v.z *= f;
        LuaBindingBase::SetSelfValue(L, &v.x, 3);
        return LuaBindingBase::ReturnOk(L);
    });
}

int Vector3Ctor(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        const int top = lua_gettop(L);
        VelmoLua::LuaVector3 v{};
        if (top == 4)
            v = {LuaBindingBase::CheckFloat(L, 2), LuaBindingBase::CheckFloat(L, 3), LuaBindingBase::CheckFloat(L, 4)};
        else if (top != 1)
            return LuaBindingBase::ReturnLuaErrorMessage(L, "no constructor of Vector3 takes these arguments");
        LuaBindingBase::PushSuccessFlag(L, true);
        LuaBindingBase::PushVector3(L, v);
        return 2;
    });
}

int StaticCount(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushinteger(L, lua_gettop(L) - 1);
        return 2;
    });
}
} // namespace

void RegisterAnimal(lua_State* L)
{
    LuaBindingBase::OpenTypeTable(L, "LuaHostTests.Animal");
    LuaBindingBase::AddMember(L, "Describe", &AnimalDescribe, true);
    LuaBindingBase::AddMember(L, "TryHalf", &AnimalTryHalf, true);
    LuaBindingBase::AddMember(L, "Explode", &AnimalExplode, true);
    LuaBindingBase::AddMember(L, "CallBack", &AnimalCallBack, true);
    LuaBindingBase::AddMember(L, "op_Addition", &AnimalAdd, true);
    LuaBindingBase::AddMember(L, "op_LessThan", &AnimalLessThan, true);
    LuaBindingBase::AddMember(L, "CountArguments", &StaticCount, false);
    LuaBindingBase::AddProperty(L, "legs", &AnimalGetLegs, &AnimalSetLegs, true);
    LuaBindingBase::AddProperty(L, "readOnlyLegs", &AnimalGetLegs, nullptr, true);
    LuaBindingBase::CreateTypeMetatable(L, &AnimalCtor, Animal::StaticClass(), &Korlex::gObjectClass);
}

void RegisterDog(lua_State* L)
{
    LuaBindingBase::OpenTypeTable(L, "LuaHostTests.Dog");
    LuaBindingBase::AddMember(L, "Wag", &DogWag, true);
    LuaBindingBase::CreateTypeMetatable(L, &DogCtor, Dog::StaticClass(), Animal::StaticClass());
}

void RegisterStone(lua_State* L)
{
    LuaBindingBase::OpenTypeTable(L, "LuaHostTests.Stone");
    LuaBindingBase::CreateTypeMetatable(L, nullptr, Stone::StaticClass(), &Korlex::gObjectClass);
}

void RegisterVector3(lua_State* L)
{
    LuaBindingBase::OpenTypeTable(L, "VelmoEngine.Vector3");
    LuaBindingBase::AddMember(L, "Scale", &Vector3Scale, true);
    LuaBindingBase::AddProperty(L, "x", &Vector3GetX, &Vector3SetX, true);
    LuaBindingBase::CreateTypeMetatable(L, &Vector3Ctor, Vector3Class(), &Korlex::gValueTypeClass);
}

void RegisterColorKind(lua_State* L)
{
    LuaBindingBase::OpenEnumTable(L, "LuaHostTests.ColorKind");
    LuaBindingBase::AddEnumConstant(L, 0, "Red");
    LuaBindingBase::AddEnumConstant(L, 1, "Green");
    LuaBindingBase::AddEnumConstant(L, 1, "Verde");
    lua_pop(L, 1);
}
} // namespace LuaHostTests
