#include "Managed/Framework/Lua/LuaTimer.h"
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "Managed/Framework/Lua/LuaBindingBase.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Framework/Lua/LuaState.h"
#include "Platform/Korlex/Exception.h"
#include "Platform/Korlex/GCHandle.h"
#include "Platform/Korlex/String.h"

namespace VelmoLua
{
namespace
{
struct TimerEntry
{
    int32_t id = 0;
    int64_t intervalMs = 0;
    lua_State* state = nullptr;
    LuaTimer::Callback callback;
    bool cancelled = false;
};

// (due tick, scheduling sequence) -> id: firing order.
using Schedule = std::map<std::pair<int64_t, uint64_t>, int32_t>;

struct TimerWorld
{
    int64_t nowMs = 0;
    int64_t tick = 0;          // ticks done
    int64_t accumulatorMs = 0; // clock time not yet ticked
    int64_t restUs = 0;        // sub-millisecond rest of Update's elapsed time, in microseconds
    int32_t lastId = 0;
    uint64_t sequence = 0;
    std::unordered_map<int32_t, std::unique_ptr<TimerEntry>> entries;
    std::unordered_map<int32_t, Schedule::iterator> scheduled;
    Schedule schedule;
};

TimerWorld& World()
{
    static TimerWorld world;
    return world;
}

void ScheduleAt(TimerEntry& entry, int64_t delayMs)
{
    TimerWorld& w = World();
    const int64_t dueTick = w.tick + std::max<int64_t>(0, delayMs) / LuaTimer::kTickMs + 1;
    w.scheduled[entry.id] = w.schedule.emplace(std::make_pair(dueTick, w.sequence++), entry.id).first;
}

void Unschedule(int32_t id)
{
    TimerWorld& w = World();
    auto found = w.scheduled.find(id);
    if (found == w.scheduled.end())
        return;
    w.schedule.erase(found->second);
    w.scheduled.erase(found);
}

// Calls the Lua function with the id under the state's error handler; the first result decides.
bool CallLuaTimer(const Korlex::StrongHandle& function, int32_t id)
{
    auto* reference = static_cast<LuaDelegateFunction*>(function.Get());
    if (reference == nullptr)
        return false;
    lua_State* L = reference->L();
    const int h = LuaBindingBase::PushErrorHandler(L);
    if (h == 0)
        return false;
    lua_pushinteger(L, id);
    bool keep = false;
    if (reference->CallInternal(1, h))
        keep = lua_gettop(L) > h && lua_toboolean(L, h + 1) != 0;
    lua_settop(L, h - 1);
    return keep;
}

int LuaStart(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        const int top = lua_gettop(L);
        if (top != 2 && top != 3)
            return LuaBindingBase::ReturnLuaErrorMessage(L, "LuaTimer.Start takes (delay, function) or (delay, interval, function)");
        const int64_t delay = LuaBindingBase::CheckInteger<int32_t>(L, 1);
        const int64_t interval = top == 3 ? LuaBindingBase::CheckInteger<int32_t>(L, 2) : 0;
        LuaDelegateFunction* function = LuaBindingBase::CheckDelegateFunction(L, top);
        // The handle lives in the callback; the function's registry slot keeps the Lua function.
        auto handle = std::make_shared<Korlex::StrongHandle>(function);
        const bool repeating = top == 3;
        const int32_t id = LuaTimer::Add(L, delay, interval, [handle, repeating](int32_t timerId) {
            const bool keep = CallLuaTimer(*handle, timerId);
            return repeating && keep;
        });
        LuaBindingBase::PushSuccessFlag(L, true);
        lua_pushinteger(L, id);
        return 2;
    });
}

int LuaStop(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaTimer::Stop(LuaBindingBase::CheckInteger<int32_t>(L, 1));
        return LuaBindingBase::ReturnOk(L);
    });
}

int LuaRemoveState(lua_State* L)
{
    return LuaBindingBase::Guard(L, [L] {
        LuaState* state = LuaState::Get(L);
        LuaTimer::RemoveState(state != nullptr ? state->RawHandle() : L);
        return LuaBindingBase::ReturnOk(L);
    });
}
} // namespace

void LuaTimer::Register(lua_State* L)
{
    LuaBindingBase::OpenTypeTable(L, "VelmoFramework.LuaTimer");
    LuaBindingBase::AddMember(L, "Start", &LuaStart, false);
    LuaBindingBase::AddMember(L, "Stop", &LuaStop, false);
    LuaBindingBase::AddMember(L, "RemoveState", &LuaRemoveState, false);
    // No managed class stands behind the table: close it as a class of its own name.
    static Korlex::Class timerClass{.name = "LuaTimer", .nameSpace = "VelmoFramework"};
    LuaBindingBase::CreateTypeMetatable(L, nullptr, &timerClass, nullptr);
}

int32_t LuaTimer::Add(lua_State* L, int64_t delayMs, int64_t intervalMs, Callback callback)
{
    TimerWorld& w = World();
    auto entry = std::make_unique<TimerEntry>();
    entry->id = ++w.lastId;
    entry->intervalMs = intervalMs;
    entry->state = L != nullptr && LuaState::Get(L) != nullptr ? LuaState::Get(L)->RawHandle() : L;
    entry->callback = std::move(callback);
    TimerEntry& stored = *entry;
    w.entries.emplace(stored.id, std::move(entry));
    ScheduleAt(stored, delayMs);
    return stored.id;
}

int32_t LuaTimer::AddOnce(lua_State* L, int64_t delayMs, std::function<void(int32_t)> action)
{
    return Add(L, delayMs, 0, [action = std::move(action)](int32_t id) {
        action(id);
        return false;
    });
}

bool LuaTimer::Stop(int32_t id)
{
    TimerWorld& w = World();
    auto found = w.entries.find(id);
    if (found == w.entries.end())
        return false;
    found->second->cancelled = true;
    Unschedule(id);
    w.entries.erase(found);
    return true;
}

void LuaTimer::RemoveState(lua_State* L)
{
    TimerWorld& w = World();
    for (auto it = w.entries.begin(); it != w.entries.end();)
    {
        if (it->second->state == L)
        {
            it->second->cancelled = true;
            Unschedule(it->first);
            it = w.entries.erase(it);
        }
        else
            ++it;
    }
}

void LuaTimer::Update(float elapsedSeconds)
{
    if (!(elapsedSeconds > 0))
        return;
    TimerWorld& w = World();
    // Whole microseconds: a frame of 0.02 s (not exact in binary) is 20,000 us, one full tick.
    w.restUs += std::llround(static_cast<double>(elapsedSeconds) * 1e6);
    const int64_t ms = w.restUs / 1000;
    w.restUs %= 1000;
    UpdateMs(ms);
}

void LuaTimer::UpdateMs(int64_t elapsedMs)
{
    TimerWorld& w = World();
    if (elapsedMs <= 0)
        return;
    w.nowMs += elapsedMs;
    w.accumulatorMs += elapsedMs;
    const int64_t ticks = w.accumulatorMs / kTickMs;
    w.accumulatorMs %= kTickMs;
    w.tick += ticks;
    // Everything due by now, in firing order; entries added by callbacks wait for later ticks.
    std::vector<int32_t> ready;
    while (!w.schedule.empty() && w.schedule.begin()->first.first <= w.tick)
    {
        const int32_t id = w.schedule.begin()->second;
        w.scheduled.erase(id);
        w.schedule.erase(w.schedule.begin());
        ready.push_back(id);
    }
    for (int32_t id : ready)
    {
        auto found = w.entries.find(id);
        if (found == w.entries.end() || found->second->cancelled)
            continue;
        TimerEntry* entry = found->second.get();
        bool keep = false;
        // The callback is copied: it may stop its own timer (which destroys the entry).
        Callback callback = entry->callback;
        if (Korlex::Exception* failure = Korlex::CatchManaged([&] { keep = callback(id); }))
        {
            LuaLogger::LogError("a timer callback failed: " + Korlex::FormatExceptionText(failure));
            keep = false;
        }
        found = w.entries.find(id);
        if (found == w.entries.end())
            continue;
        if (keep && found->second->intervalMs >= 1 && !found->second->cancelled)
            ScheduleAt(*found->second, found->second->intervalMs);
        else
            w.entries.erase(found);
    }
}

int64_t LuaTimer::NowMs()
{
    return World().nowMs;
}

int32_t LuaTimer::ActiveCount()
{
    return static_cast<int32_t>(World().entries.size());
}

void LuaTimer::Reset()
{
    TimerWorld& w = World();
    w.entries.clear();
    w.scheduled.clear();
    w.schedule.clear();
    w.nowMs = 0;
    w.tick = 0;
    w.accumulatorMs = 0;
    w.restUs = 0;
}
} // namespace VelmoLua
