// Start-up: binder lists by order, progress reports and frames, completion and failures.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Managed/Framework/Lua/LuaBinderLists.h"
#include "Managed/Framework/Lua/LuaHost.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Platform/Korlex/ClassRegistry.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"

namespace LuaHostTests
{
namespace
{
std::vector<std::string> gRan;
void RegisterA(lua_State*)
{
    gRan.push_back("A");
}
void RegisterB(lua_State*)
{
    gRan.push_back("B");
}
void RegisterC(lua_State* L)
{
    gRan.push_back("C");
    lua_pushinteger(L, 3);
    lua_setglobal(L, "registeredC");
}
void Fails(lua_State*)
{
    Korlex::RaiseException(&Korlex::gExceptionClass, "registration failed");
}

struct TestList
{
    Korlex::Class klass;
    Korlex::Image* image;
};

// One image with one list of n entries (the same function) per size.
Korlex::Image* ListOfSize(int n)
{
    static std::map<int, Korlex::Image*> images;
    static std::vector<std::unique_ptr<Korlex::Class>> classes;
    static std::vector<std::unique_ptr<std::vector<VelmoLua::RegistrationFunction>>> functionLists;
    if (auto found = images.find(n); found != images.end())
        return found->second;
    const std::string imageName = "LuaHostBinders" + std::to_string(n) + ".dll";
    Korlex::Image* image = Korlex::RegisterImage(imageName);
    auto klass = std::make_unique<Korlex::Class>();
    klass->name = "BindingRegistryList";
    klass->nameSpace = "LuaHostTests";
    functionLists.push_back(std::make_unique<std::vector<VelmoLua::RegistrationFunction>>(n, &RegisterA));
    VelmoLua::DefineBinderList(klass.get(), image, 0, *functionLists.back());
    classes.push_back(std::move(klass));
    images[n] = image;
    return image;
}
} // namespace

class LuaHostStartTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gRan.clear();
        ASSERT_NE(VelmoLua::LuaHost::CreateMainState(), nullptr);
    }
    void TearDown() override
    {
        VelmoLua::LuaHost::SetBinderImage(nullptr);
        VelmoLua::LuaHost::DestroyMainState();
    }
    // Runs start-up with a progress callback; returns the reports and counts the frames waited.
    std::vector<int> Progress(int& frames, bool& completed)
    {
        std::vector<int> reports;
        completed = false;
        auto routine = VelmoLua::LuaHost::Init([&](int p) { reports.push_back(p); }, [&] { completed = true; });
        // Every step that ends before completion waits one frame; Init ran the first step.
        frames = routine->IsDone() ? 0 : 1;
        while (routine->Step())
            ++frames;
        return reports;
    }
};

TEST_F(LuaHostStartTest, ListsRunByOrderAndTheStateIsReadyAfterCompletion)
{
    static Korlex::Class late{.name = "LateList", .nameSpace = "LuaHostTests"};
    static Korlex::Class early{.name = "EarlyList", .nameSpace = "LuaHostTests"};
    static const VelmoLua::RegistrationFunction lateFunctions[] = {&RegisterC};
    static const VelmoLua::RegistrationFunction earlyFunctions[] = {&RegisterA, &RegisterB};
    static Korlex::Image* image = [] {
        Korlex::Image* made = Korlex::RegisterImage("LuaHostOrderedBinders.dll");
        VelmoLua::DefineBinderList(&late, made, 2, lateFunctions);
        VelmoLua::DefineBinderList(&early, made, 0, earlyFunctions);
        return made;
    }();
    VelmoLua::LuaHost::SetBinderImage(image);
    bool completed = false;
    auto routine = VelmoLua::LuaHost::Init(nullptr, [&] { completed = true; });
    EXPECT_TRUE(routine->IsDone()) << "without progress everything runs inside Init";
    EXPECT_TRUE(completed);
    EXPECT_EQ(gRan, (std::vector<std::string>{"A", "B", "C"}));
    lua_State* L = VelmoLua::LuaHost::MainState()->L();
    lua_getglobal(L, "registeredC");
    EXPECT_EQ(lua_tointeger(L, -1), 3);
    lua_pop(L, 1);
}

TEST_F(LuaHostStartTest, ProgressIsReportedInEvenStepsOneFrameEach)
{
    struct Row
    {
        int binders;
        std::vector<int> reports;
    };
    std::vector<int> all = {0, 2};
    for (int p = 4; p <= 98; p += 2)
        all.push_back(p);
    all.push_back(100);
    const Row rows[] = {
        {1, {0, 2, 100}},
        {10, {0, 2, 60, 70, 80, 90, 100}},
        {507, all},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.binders);
        gRan.clear();
        VelmoLua::LuaHost::SetBinderImage(ListOfSize(row.binders));
        int frames = 0;
        bool completed = false;
        EXPECT_EQ(Progress(frames, completed), row.reports);
        EXPECT_EQ(static_cast<int>(gRan.size()), row.binders);
        EXPECT_EQ(frames, static_cast<int>(row.reports.size()) - 3) << "one frame per report but 0, 2 and 100";
        EXPECT_TRUE(completed);
    }
}

TEST_F(LuaHostStartTest, EachFrameDrainsPostedReleasesAndAdvancesTimers)
{
    lua_State* L = VelmoLua::LuaHost::MainState()->L();
    VelmoLua::LuaTimer::Reset();
    VelmoLua::LuaTimer::Register(L);
    ASSERT_EQ(luaL_dostring(L, "fired = 0 VelmoFramework.LuaTimer.Start(0, function() fired = fired + 1 end) f = function() end"),
              LUA_OK);
    VelmoLua::LuaHost::MainState()->GetFunction("f")->Dispose();
    EXPECT_EQ(VelmoLua::LuaHost::MainState()->PendingCount(), 1u);
    VelmoLua::LuaHost::Frame(0.02f);
    EXPECT_EQ(VelmoLua::LuaHost::MainState()->PendingCount(), 0u);
    lua_getglobal(L, "fired");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    VelmoLua::LuaTimer::Reset();
}

TEST_F(LuaHostStartTest, AFailingBinderStopsStartUpBeforeCompletion)
{
    static Korlex::Class failing{.name = "FailingList", .nameSpace = "LuaHostTests"};
    static const VelmoLua::RegistrationFunction functions[] = {&RegisterA, &Fails, &RegisterB};
    static Korlex::Image* image = [] {
        Korlex::Image* made = Korlex::RegisterImage("LuaHostFailingBinders.dll");
        VelmoLua::DefineBinderList(&failing, made, 0, functions);
        return made;
    }();
    VelmoLua::LuaHost::SetBinderImage(image);
    bool completed = false;
    EXPECT_THROW(VelmoLua::LuaHost::Init(nullptr, [&] { completed = true; }), Korlex::ManagedThrow);
    EXPECT_FALSE(completed);
    EXPECT_EQ(gRan, std::vector<std::string>{"A"});
}
} // namespace LuaHostTests
