// Bindings made by the generator from a test manifest: base chain, sealed and static classes,
// constructors and overloads by count and by type, out results, properties and an enum.
#include <gtest/gtest.h>
#include <string>
#include "LuaProbe/LuaProbe.gen.h"
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Heap.h"
#include "Platform/Korlex/Ref.h"
#include "Platform/Korlex/String.h"

bool RegisterManagedClasses_LuaProbe();
void DefineLuaBinderList_ProbeBindings();

// The hand-written bodies of the probe classes.
namespace LuaProbe
{
namespace
{
int32_t gCount = 0;
}
Korlex::String* ProbeObject::get_name()
{
    return m_Name;
}
void ProbeObject::set_name(Korlex::String* value)
{
    m_Name = value;
}
int32_t ProbeObject::GetId()
{
    return 42;
}
void ProbeAnimal::ctor()
{
    m_Legs = 4;
    ++gCount;
}
void ProbeAnimal::CtorWithLegs(int32_t legs)
{
    m_Legs = legs;
    ++gCount;
}
int32_t ProbeAnimal::get_legs()
{
    return m_Legs;
}
void ProbeAnimal::set_legs(int32_t value)
{
    m_Legs = value;
}
Korlex::String* ProbeAnimal::DescribeInt(int32_t)
{
    return Korlex::NewStringFromUtf8("int");
}
Korlex::String* ProbeAnimal::DescribeFloat(float)
{
    return Korlex::NewStringFromUtf8("float");
}
Korlex::String* ProbeAnimal::DescribeText(Korlex::String* value)
{
    return Korlex::NewStringFromUtf8("text " + Korlex::ToUtf8(value));
}
int32_t ProbeAnimal::MoveBy(int32_t dx)
{
    return dx;
}
int32_t ProbeAnimal::MoveTo(int32_t x, int32_t y)
{
    return x * 100 + y;
}
bool ProbeAnimal::TryHalf(int32_t n, int32_t& half)
{
    half = n / 2;
    return n % 2 == 0;
}
int32_t ProbeAnimal::Count()
{
    return gCount;
}
ProbeAnimal* ProbeAnimal::op_Addition(ProbeAnimal* a, ProbeAnimal* b)
{
    auto* sum = Korlex::New<ProbeAnimal>();
    sum->m_Legs = Korlex::CheckNull(a)->m_Legs + Korlex::CheckNull(b)->m_Legs;
    return sum;
}
Korlex::String* ProbeDog::Wag()
{
    return Korlex::NewStringFromUtf8("wag");
}
int32_t ProbeTools::Add(int32_t a, int32_t b)
{
    return a + b;
}
Korlex::String* ProbeTools::get_version()
{
    return Korlex::NewStringFromUtf8("1.0");
}
} // namespace LuaProbe

namespace LuaHostTests
{
class GeneratedBindingTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        static bool defined = [] {
            RegisterManagedClasses_LuaProbe();
            DefineLuaBinderList_ProbeBindings();
            return true;
        }();
        (void)defined;
        VelmoLua::LuaHost::SetBinderImage(Korlex::FindImage("LuaProbeBindings.dll"));
        VelmoLua::LuaHost::RunAllBinders(L);
        VelmoLua::LuaHost::SetBinderImage(nullptr);
        ASSERT_EQ(lua_gettop(L), 0);
    }
};

TEST_F(GeneratedBindingTest, ScriptsUseTheGeneratedSurface)
{
    struct Row
    {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        {"return LuaProbe.ProbeAnimal().legs", "4"},
        {"return LuaProbe.ProbeAnimal(6).legs", "6"},
        {"local a = LuaProbe.ProbeAnimal() a.legs = 3 return a.legs", "3"},
        {"local a = LuaProbe.ProbeAnimal() a.name = 'rex' return a.name .. a:id()", "rex42"},
        {"return LuaProbe.ProbeAnimal():Describe(1)", "int"},
        {"return LuaProbe.ProbeAnimal():Describe(1.5)", "float"},
        {"return LuaProbe.ProbeAnimal():Describe('x')", "text x"},
        {"return LuaProbe.ProbeAnimal():Move(7)", "7"},
        {"return LuaProbe.ProbeAnimal():Move(1, 2)", "102"},
        {"return select('#', LuaProbe.ProbeAnimal():TryHalf(7))", "2"},
        {"local ok, half = LuaProbe.ProbeAnimal():TryHalf(8) return tostring(ok) .. half", "true4"},
        {"return LuaProbe.ProbeDog():Wag() .. LuaProbe.ProbeDog().legs .. LuaProbe.ProbeDog():id()", "wag042"},
        {"return Probe.Tools.Add(2, 3) .. Probe.Tools.version", "51.0"},
        {"return LuaProbe.Mood.Glad + LuaProbe.Mood.Cross", "-1"},
        {"return (LuaProbe.ProbeAnimal(2) + LuaProbe.ProbeAnimal(4)).legs", "6"},
        {"return select(2, pcall(function() return LuaProbe.ProbeAnimal():Describe(true) end))",
         "no form of LuaProbe.ProbeAnimal.Describe takes these arguments"},
        {"return select(2, pcall(LuaProbe.ProbeAnimal, 1, 2))", "no constructor of this type takes these arguments"},
        {"return select(2, pcall(function() local w = LuaProbe.ProbeDog().Wag return w(LuaProbe.ProbeAnimal()) end))"
         ":match('InvalidCast') ~= nil",
         "true"},
        {"return select(2, pcall(function() return Probe.Tools() end)):match('no constructor') ~= nil", "true"},
        {"return select(2, pcall(function() return LuaProbe.ProbeAnimal(2.5) end)):match('no integer value') ~= nil",
         "true"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Eval(row.script), row.expected) << row.script;
    EXPECT_EQ(Eval("return LuaProbe.ProbeAnimal.Count() > 0"), "true");
}
} // namespace LuaHostTests
