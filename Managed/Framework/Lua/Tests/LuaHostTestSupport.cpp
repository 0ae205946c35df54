#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaDelegateBridge.h"
#include "Platform/Korlex/Delegate.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"

namespace LuaHostTests
{
namespace
{
Korlex::Class gAnimalClass{.name = "Animal",
                           .nameSpace = "LuaHostTests",
                           .parent = &Korlex::gObjectClass,
                           .instanceSize = sizeof(Animal),
                           .construct = &Korlex::ConstructAs<Animal>};
Korlex::Class gDogClass{.name = "Dog",
                        .nameSpace = "LuaHostTests",
                        .parent = &gAnimalClass,
                        .flags = Korlex::kTypeSealed,
                        .instanceSize = sizeof(Dog),
                        .construct = &Korlex::ConstructAs<Dog>};
Korlex::Class gStoneClass{.name = "Stone",
                          .nameSpace = "LuaHostTests",
                          .parent = &Korlex::gObjectClass,
                          .instanceSize = sizeof(Stone),
                          .construct = &Korlex::ConstructAs<Stone>};
Korlex::Class gVector3Class{.name = "Vector3",
                            .nameSpace = "VelmoEngine",
                            .parent = &Korlex::gValueTypeClass,
                            .flags = Korlex::kTypeSealed,
                            .elementType = Korlex::kElementValueType,
                            .isValueType = true,
                            .containsReferences = false,
                            .instanceSize = Korlex::kObjectHeaderSize + 12};
Korlex::Class gColor32Class{.name = "Color32",
                            .nameSpace = "VelmoEngine",
                            .parent = &Korlex::gValueTypeClass,
                            .flags = Korlex::kTypeSealed,
                            .elementType = Korlex::kElementValueType,
                            .isValueType = true,
                            .containsReferences = false,
                            .instanceSize = Korlex::kObjectHeaderSize + 4};
Korlex::Class gColorKindClass{.name = "ColorKind",
                              .nameSpace = "LuaHostTests",
                              .parent = &Korlex::gEnumClass,
                              .flags = Korlex::kTypeSealed,
                              .elementType = Korlex::kElementValueType,
                              .isValueType = true,
                              .isEnum = true,
                              .containsReferences = false,
                              .instanceSize = Korlex::kObjectHeaderSize + 4,
                              .elementClass = &Korlex::gInt32Class};
Korlex::Class gNullableDefinition{.name = "Nullable`1",
                                  .nameSpace = "System",
                                  .parent = &Korlex::gValueTypeClass,
                                  .isValueType = true,
                                  .isGenericDefinition = true};
Korlex::Class gNullableFloatClass{.name = "Nullable`1",
                                  .nameSpace = "System",
                                  .parent = &Korlex::gValueTypeClass,
                                  .elementType = Korlex::kElementGenericInst,
                                  .isValueType = true,
                                  .containsReferences = false,
                                  .instanceSize = Korlex::kObjectHeaderSize + 8,
                                  .genericDefinition = &gNullableDefinition};

const Korlex::ParameterInfo kFloatParameter[] = {{.name = "value", .type = &Korlex::gSingleClass}};
const Korlex::ParameterInfo kStringParameter[] = {{.name = "text", .type = &Korlex::gStringClass}};
const Korlex::ParameterInfo kPairParameters[] = {{.name = "a", .type = &Korlex::gDoubleClass},
                                                 {.name = "b", .type = &Korlex::gDoubleClass}};
Korlex::Class gFloatActionClass{.name = "FloatAction", .nameSpace = "LuaHostTests", .parent = &Korlex::gMulticastDelegateClass,
                                .flags = Korlex::kTypeSealed, .instanceSize = sizeof(Korlex::Delegate)};
Korlex::Class gIntFuncClass{.name = "IntFunc", .nameSpace = "LuaHostTests", .parent = &Korlex::gMulticastDelegateClass,
                            .flags = Korlex::kTypeSealed, .instanceSize = sizeof(Korlex::Delegate)};
Korlex::Class gStringPredicateClass{.name = "StringPredicate", .nameSpace = "LuaHostTests",
                                    .parent = &Korlex::gMulticastDelegateClass, .flags = Korlex::kTypeSealed,
                                    .instanceSize = sizeof(Korlex::Delegate)};
Korlex::Class gOtherActionClass{.name = "OtherAction", .nameSpace = "LuaHostTests", .parent = &Korlex::gMulticastDelegateClass,
                                .flags = Korlex::kTypeSealed, .instanceSize = sizeof(Korlex::Delegate)};
Korlex::Class gPairActionClass{.name = "PairAction", .nameSpace = "LuaHostTests", .parent = &Korlex::gMulticastDelegateClass,
                               .flags = Korlex::kTypeSealed, .instanceSize = sizeof(Korlex::Delegate)};
const Korlex::MethodInfo kFloatActionMethods[] = {
    {.name = "Invoke", .declaringClass = &gFloatActionClass, .parameters = kFloatParameter}};
const Korlex::MethodInfo kIntFuncMethods[] = {
    {.name = "Invoke", .declaringClass = &gIntFuncClass, .returnType = &Korlex::gInt32Class}};
const Korlex::MethodInfo kStringPredicateMethods[] = {{.name = "Invoke", .declaringClass = &gStringPredicateClass,
                                                       .returnType = &Korlex::gBooleanClass,
                                                       .parameters = kStringParameter}};
const Korlex::MethodInfo kOtherActionMethods[] = {
    {.name = "Invoke", .declaringClass = &gOtherActionClass, .parameters = kFloatParameter}};
const Korlex::MethodInfo kPairActionMethods[] = {
    {.name = "Invoke", .declaringClass = &gPairActionClass, .parameters = kPairParameters}};
} // namespace

Korlex::Class* FloatActionClass()
{
    return &gFloatActionClass;
}
Korlex::Class* IntFuncClass()
{
    return &gIntFuncClass;
}
Korlex::Class* StringPredicateClass()
{
    return &gStringPredicateClass;
}
Korlex::Class* OtherActionClass()
{
    return &gOtherActionClass;
}
Korlex::Class* PairActionClass()
{
    return &gPairActionClass;
}

Korlex::Class* Animal::StaticClass()
{
    return &gAnimalClass;
}
Korlex::Class* Dog::StaticClass()
{
    return &gDogClass;
}
Korlex::Class* Stone::StaticClass()
{
    return &gStoneClass;
}
Korlex::Class* Vector3Class()
{
    return &gVector3Class;
}
Korlex::Class* Color32Class()
{
    return &gColor32Class;
}
Korlex::Class* ColorKindClass()
{
    return &gColorKindClass;
}
Korlex::Class* NullableFloatClass()
{
    return &gNullableFloatClass;
}

void RegisterTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Korlex::Image* image = Korlex::RegisterImage("LuaHostTests.dll");
    gFloatActionClass.methods = kFloatActionMethods;
    gIntFuncClass.methods = kIntFuncMethods;
    gStringPredicateClass.methods = kStringPredicateMethods;
    gOtherActionClass.methods = kOtherActionMethods;
    gPairActionClass.methods = kPairActionMethods;
    VelmoLua::LuaDelegateBridge::RegisterDefaults();
    for (Korlex::Class* klass : {&gFloatActionClass, &gIntFuncClass, &gStringPredicateClass, &gOtherActionClass, &gPairActionClass})
        Korlex::RegisterClass(image, klass);
    for (Korlex::Class* klass : {&gAnimalClass, &gDogClass, &gStoneClass, &gVector3Class, &gColor32Class, &gColorKindClass})
        Korlex::RegisterClass(image, klass);
    VelmoLua::LuaBindingBase::SetValueTableClass(VelmoLua::ValueTableKind::kVector3, &gVector3Class);
}

void LuaHostTest::SetUp()
{
    RegisterTestClasses();
    m_State = VelmoLua::LuaState::Create();
    ASSERT_NE(m_State, nullptr);
    L = m_State->L();
}

void LuaHostTest::TearDown()
{
    if (m_State != nullptr && !m_State->IsClosed())
        m_State->Close();
    m_State.reset();
}

std::string LuaHostTest::Run(const std::string& source)
{
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error)";
    lua_settop(L, top);
    return error;
}

std::string LuaHostTest::Eval(const std::string& source)
{
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        result = std::string("error: ") + (lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
    else
    {
        size_t length = 0;
        const char* text = luaL_tolstring(L, -1, &length);
        result.assign(text, length);
    }
    lua_settop(L, top);
    return result;
}
} // namespace LuaHostTests
