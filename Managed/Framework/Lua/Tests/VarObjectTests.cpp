// Arrays in scripts, the common object functions and reflective access to objects without a binding.
#include <gtest/gtest.h>
#include <string>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Managed/Framework/Lua/Tests/TestBindings.h"
#include "Platform/Korlex/Array.h"
#include "Platform/Korlex/Boxing.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/ICall.h"
#include "Platform/Korlex/String.h"
#include "Platform/Korlex/SystemType.h"

namespace LuaHostTests
{
namespace
{
// A class without a binding: fields count and name, a static field total, a property Double, overloads
// Add(int) and Add(string), a static Make, and an internal-call wrapper Secret that scripts never see.
class Bag : public Korlex::Object
{
  public:
    static Korlex::Class* StaticClass();
    int32_t count;
    Korlex::String* name;
    static int32_t total;
};
int32_t Bag::total = 7;

Korlex::Object* InvokeGetDouble(const Korlex::MethodInfo*, Korlex::Object* self, void* const*)
{
    return Korlex::Box<int32_t>(static_cast<Bag*>(self)->count * 2);
}
Korlex::Object* InvokeAddInt(const Korlex::MethodInfo*, Korlex::Object* self, void* const* args)
{
    auto* bag = static_cast<Bag*>(self);
    bag->count += *static_cast<int32_t*>(args[0]);
    return Korlex::Box<int32_t>(bag->count);
}
Korlex::Object* InvokeAddString(const Korlex::MethodInfo*, Korlex::Object* self, void* const* args)
{
    auto* bag = static_cast<Bag*>(self);
    bag->name = static_cast<Korlex::String*>(args[0]);
    return bag->name;
}
Korlex::Object* InvokeMake(const Korlex::MethodInfo*, Korlex::Object*, void* const*)
{
    auto* bag = Korlex::New<Bag>();
    bag->count = 100;
    return bag;
}
void SecretBody() {}

Korlex::Class gBagClass{.name = "Bag", .nameSpace = "LuaHostTests", .parent = &Korlex::gObjectClass,
                        .instanceSize = sizeof(Bag), .construct = &Korlex::ConstructAs<Bag>};
Korlex::FieldInfo kBagFields[] = {
    {.name = "count", .flags = Korlex::kFieldPublic, .type = &Korlex::gInt32Class, .declaringClass = &gBagClass},
    {.name = "name", .flags = Korlex::kFieldPublic, .type = &Korlex::gStringClass, .declaringClass = &gBagClass},
    {.name = "total", .flags = Korlex::kFieldPublic | Korlex::kFieldStatic, .type = &Korlex::gInt32Class,
     .staticAddress = &Bag::total, .declaringClass = &gBagClass},
};
const Korlex::ParameterInfo kBagIntParameter[] = {{.name = "n", .type = &Korlex::gInt32Class}};
const Korlex::ParameterInfo kBagStringParameter[] = {{.name = "s", .type = &Korlex::gStringClass}};
const Korlex::MethodInfo kBagMethods[] = {
    {.name = "get_Double", .declaringClass = &gBagClass, .flags = Korlex::kMethodPublic, .returnType = &Korlex::gInt32Class,
     .invoker = &InvokeGetDouble},
    {.name = "Add", .declaringClass = &gBagClass, .flags = Korlex::kMethodPublic, .returnType = &Korlex::gInt32Class,
     .parameters = kBagIntParameter, .invoker = &InvokeAddInt},
    {.name = "Add", .declaringClass = &gBagClass, .flags = Korlex::kMethodPublic, .returnType = &Korlex::gStringClass,
     .parameters = kBagStringParameter, .invoker = &InvokeAddString},
    {.name = "Make", .declaringClass = &gBagClass, .flags = Korlex::kMethodPublic | Korlex::kMethodStatic,
     .returnType = &gBagClass, .invoker = &InvokeMake},
    {.name = "Secret", .declaringClass = &gBagClass, .flags = Korlex::kMethodPublic, .invoker = &InvokeGetDouble},
};
} // namespace

Korlex::Class* Bag::StaticClass()
{
    return &gBagClass;
}

class VarObjectTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        static bool registered = [] {
            // The field offsets, measured on an object.
            Bag* sample = Korlex::New<Bag>();
            kBagFields[0].offset = static_cast<uint32_t>(reinterpret_cast<char*>(&sample->count) - reinterpret_cast<char*>(sample));
            kBagFields[1].offset = static_cast<uint32_t>(reinterpret_cast<char*>(&sample->name) - reinterpret_cast<char*>(sample));
            gBagClass.fields = kBagFields;
            gBagClass.methods = kBagMethods;
            Korlex::RegisterClass(Korlex::RegisterImage("LuaHostVarObjects.dll"), &gBagClass);
            Korlex::AddInternalCall("LuaHostTests.Bag::Secret", &SecretBody);
            return true;
        }();
        (void)registered;
        RegisterAnimal(L);
        auto* bag = Korlex::New<Bag>();
        bag->count = 3;
        VelmoLua::LuaBindingBase::PushObject(L, bag);
        lua_setglobal(L, "bag");
        VelmoLua::LuaBindingBase::PushObject(L, Korlex::GetSystemType(&gBagClass));
        lua_setglobal(L, "BagClass");
        Korlex::Array* numbers = Korlex::NewArray(&Korlex::gInt32Class, 3);
        for (int i = 0; i < 3; ++i)
            numbers->Data<int32_t>()[i] = (i + 1) * 10;
        VelmoLua::LuaBindingBase::PushObject(L, numbers);
        lua_setglobal(L, "numbers");
        VelmoLua::LuaBindingBase::PushObject(L, Korlex::NewArray(&Korlex::gStringClass, 1));
        lua_setglobal(L, "texts");
    }
};

TEST_F(VarObjectTest, ArraysAreOneBasedWithLengthAndACopyAsTable)
{
    struct Row
    {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"return numbers[1] + numbers[3]", "40"},
        {"return #numbers .. ' ' .. numbers.Length", "3 3"},
        {"local t = numbers.ToTable; t[1] = 0; return numbers[1] .. ' ' .. #t", "10 3"},
        {"numbers[2] = 7 return numbers[2]", "7"},
        {"return tostring(numbers)", "Int32[3]"},
        {"return select(2, pcall(function() return numbers[4] end)):match('IndexOutOfRange') ~= nil", "true"},
        {"return select(2, pcall(function() return numbers[0] end)):match('start at 1') ~= nil", "true"},
        {"return select(2, pcall(function() return numbers[1.5] end)):match('no integer value') ~= nil", "true"},
        {"return select(2, pcall(function() return numbers['1'] end)):match('no member') ~= nil", "true"},
        {"return select(2, pcall(function() numbers[1] = 2.5 end)):match('no integer value') ~= nil", "true"},
        {"return select(2, pcall(function() texts[1] = 5 end)) == nil and texts[1]", "5"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.script), row.expected) << row.script;
}

TEST_F(VarObjectTest, CommonFunctionsServeEveryBoundObject)
{
    EXPECT_EQ(Eval("local a = LuaHostTests.Animal(1) return tostring(a:Equals(a)) .. ' ' .. tostring(a:Equals(LuaHostTests.Animal(1)))"),
              "true false");
    EXPECT_EQ(Eval("local a = LuaHostTests.Animal(1) return a:GetHashCode() == a:GetHashCode()"), "true");
    EXPECT_EQ(Eval("return LuaHostTests.Animal(1):ToString()"), "LuaHostTests.Animal");
    EXPECT_EQ(Eval("return tostring(LuaHostTests.Animal(1):GetType())"), "LuaHostTests.Animal");
    EXPECT_EQ(Eval("local a = LuaHostTests.Animal(1) a:Release() return select(2, pcall(function() return a.legs end)):match('not an object') ~= nil"),
              "true");
}

TEST_F(VarObjectTest, MembersResolveThroughTheClassRecords)
{
    struct Row
    {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"return bag.count", "3"},
        {"bag.count = 5 return bag.count", "5"},
        {"return bag.Double", "10"},
        {"return bag:Add(2)", "7"},
        {"return bag:Add('named') .. ' ' .. bag.name", "named named"},
        {"return BagClass.total", "7"},
        {"return BagClass.Make().count", "100"},
        {"return select(2, pcall(function() return bag.Secret end)):match('no member') ~= nil", "true"},
        {"return select(2, pcall(function() bag.Add = 1 end)):match('cannot be assigned') ~= nil", "true"},
        {"return select(2, pcall(function() bag.count = 'x' end)):match('number expected') ~= nil", "true"},
        {"return select(2, pcall(function() return BagClass.count end)):match('no member') ~= nil", "true"},
        {"return bag[1] == nil", "true"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.script), row.expected) << row.script;
    EXPECT_EQ(lua_gettop(L), 0);
}
} // namespace LuaHostTests
