// Timers: fixed cases of the tick rule, a random run against a plain sorted-list scheduler, and the
// script interface.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <random>
#include <string>
#include <vector>
#include "Managed/Framework/Lua/LuaTimer.h"
#include "Platform/Korlex/Corlib.h"
#include "Platform/Korlex/Exception.h"
#include "Managed/Framework/Lua/Tests/LuaHostTestSupport.h"

namespace LuaHostTests
{
using VelmoLua::LuaTimer;

class TimerTest : public LuaHostTest
{
  protected:
    void SetUp() override
    {
        LuaHostTest::SetUp();
        LuaTimer::Reset();
        LuaTimer::Register(L);
        m_State->SetOnError([this](const std::string& text) { m_Errors.push_back(text); });
    }
    void TearDown() override
    {
        LuaTimer::Reset();
        LuaHostTest::TearDown();
    }
    std::vector<std::string> m_Errors;
};

TEST_F(TimerTest, TicksDecideWhenTimersFire)
{
    std::vector<int> fired;
    LuaTimer::AddOnce(nullptr, 0, [&](int32_t) { fired.push_back(0); });
    LuaTimer::Update(0.016f);
    EXPECT_TRUE(fired.empty()) << "no tick completed yet";
    LuaTimer::Update(0.016f);
    EXPECT_EQ(fired, std::vector<int>{0});

    fired.clear();
    LuaTimer::Reset();
    LuaTimer::AddOnce(nullptr, 100, [&](int32_t) { fired.push_back(100); });
    for (int tick = 1; tick <= 5; ++tick)
        LuaTimer::UpdateMs(20);
    EXPECT_TRUE(fired.empty());
    LuaTimer::UpdateMs(20);
    EXPECT_EQ(fired, std::vector<int>{100}) << "the 6th tick after adding";

    // One long update runs everything due in its ticks, in due order, after the clock moved.
    fired.clear();
    std::vector<int64_t> seenAt;
    for (int delay : {60, 20, 40})
        LuaTimer::AddOnce(nullptr, delay, [&, delay](int32_t) {
            fired.push_back(delay);
            seenAt.push_back(LuaTimer::NowMs());
        });
    const int64_t before = LuaTimer::NowMs();
    LuaTimer::Update(0.1f);
    EXPECT_EQ(fired, (std::vector<int>{20, 40, 60}));
    EXPECT_EQ(seenAt, (std::vector<int64_t>(3, before + 100)));
}

TEST_F(TimerTest, RepeatingTimersContinueWhileTheyReturnTrueAndFailuresStopOnlyThemselves)
{
    int repeats = 0;
    int32_t failing = LuaTimer::Add(nullptr, 0, 20, [](int32_t) -> bool {
        Korlex::RaiseException(&Korlex::gExceptionClass, "timer failure");
    });
    LuaTimer::Add(nullptr, 0, 20, [&](int32_t) { return ++repeats < 3; });
    for (int i = 0; i < 10; ++i)
        LuaTimer::UpdateMs(20);
    EXPECT_EQ(repeats, 3);
    EXPECT_FALSE(LuaTimer::Stop(failing)) << "the failing timer ended";
    EXPECT_EQ(LuaTimer::ActiveCount(), 0);
}

// Random adds, stops and updates against a scheduler that keeps a sorted list of (due tick, order).
TEST_F(TimerTest, RandomOperationsAgreeWithASortedListScheduler)
{
    struct Pending
    {
        int64_t dueTick;
        uint64_t order;
        int32_t id;
        int64_t interval;
        int remaining; // firings before it returns false
    };
    std::vector<Pending> model;
    uint64_t order = 0;
    int64_t tick = 0;
    int64_t rest = 0;
    std::vector<std::pair<int32_t, int64_t>> actual, expected;
    std::mt19937 random(12345);
    std::vector<int32_t> ids;
    std::map<int32_t, int> remainingById;
    for (int step = 0; step < 3000; ++step)
    {
        const int choice = static_cast<int>(random() % 10);
        if (choice < 4)
        {
            const int64_t delay = random() % 400;
            const int64_t interval = random() % 3 == 0 ? 0 : 1 + random() % 200;
            const int remaining = interval == 0 ? 1 : 1 + static_cast<int>(random() % 4);
            auto counter = std::make_shared<int>(remaining);
            const int32_t id = LuaTimer::Add(nullptr, delay, interval, [&actual, &tick, counter](int32_t timerId) {
                actual.emplace_back(timerId, tick);
                return --*counter > 0;
            });
            ids.push_back(id);
            model.push_back({tick + delay / 20 + 1, order++, id, interval, remaining});
        }
        else if (choice < 5 && !ids.empty())
        {
            const int32_t id = ids[random() % ids.size()];
            const bool known = std::any_of(model.begin(), model.end(), [&](const Pending& p) { return p.id == id; });
            EXPECT_EQ(LuaTimer::Stop(id), known);
            model.erase(std::remove_if(model.begin(), model.end(), [&](const Pending& p) { return p.id == id; }),
                        model.end());
        }
        else
        {
            const int64_t elapsed = random() % 90;
            rest += elapsed;
            tick += rest / 20;
            rest %= 20;
            LuaTimer::UpdateMs(elapsed);
            std::sort(model.begin(), model.end(),
                      [](const Pending& a, const Pending& b) { return std::tie(a.dueTick, a.order) < std::tie(b.dueTick, b.order); });
            std::vector<Pending> due;
            while (!model.empty() && model.front().dueTick <= tick)
            {
                due.push_back(model.front());
                model.erase(model.begin());
            }
            for (Pending& p : due)
            {
                expected.emplace_back(p.id, tick);
                if (--p.remaining > 0 && p.interval >= 1)
                    model.push_back({tick + p.interval / 20 + 1, order++, p.id, p.interval, p.remaining});
            }
        }
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(LuaTimer::ActiveCount(), static_cast<int32_t>(model.size()));
}

TEST_F(TimerTest, ScriptsStartAndStopTimers)
{
    ASSERT_EQ(Run(R"lua(
        T = VelmoFramework.LuaTimer
        log = {}
        once = T.Start(30, function(id) log[#log + 1] = 'once' .. id end)
        count = 0
        rep = T.Start(0, 20, function(id) count = count + 1; return count < 3 end)
        bad = T.Start(0, 20, function() error('broken timer') end)
        stopped = T.Start(0, function() log[#log + 1] = 'never' end)
        T.Stop(stopped)
    )lua"),
              "");
    for (int i = 0; i < 8; ++i)
        LuaTimer::UpdateMs(20);
    EXPECT_EQ(Eval("return table.concat(log, ',') == 'once' .. once and count"), "3");
    EXPECT_EQ(m_Errors.size(), 1u) << "a failing Lua timer is reported once and stops";
    EXPECT_EQ(LuaTimer::ActiveCount(), 0);
    EXPECT_NE(Run("T.Start(1)").find("takes (delay, function)"), std::string::npos);
    EXPECT_NE(Run("T.Start(2.5, function() end)").find("no integer value"), std::string::npos);
}

TEST_F(TimerTest, ClosingAStateRemovesOnlyItsTimers)
{
    auto other = VelmoLua::LuaState::Create();
    lua_State* otherL = other->L();
    LuaTimer::Register(otherL);
    ASSERT_EQ(luaL_dostring(otherL, "VelmoFramework.LuaTimer.Start(0, 20, function() return true end)"), LUA_OK);
    ASSERT_EQ(Run("VelmoFramework.LuaTimer.Start(0, 20, function() return true end)"), "");
    EXPECT_EQ(LuaTimer::ActiveCount(), 2);
    other->Close();
    EXPECT_EQ(LuaTimer::ActiveCount(), 1);
    LuaTimer::UpdateMs(40);
    EXPECT_EQ(LuaTimer::ActiveCount(), 1);
}
} // namespace LuaHostTests
