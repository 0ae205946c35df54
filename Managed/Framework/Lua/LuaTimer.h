#pragma once
// Millisecond timers for scripts and host code, process-wide, on a 64-bit integer millisecond clock that
// Update advances by the frame's elapsed time. Timers fire on 20 ms ticks: a timer of delay d added
// between ticks fires on the (d / 20 + 1)-th tick after it was added. All timers due in the ticks of one
// update run together after the clock moved by the whole update, in due order (ties in order of
// scheduling). A repeating timer is scheduled again at interval + now while its callback returns true.
// A callback that fails is logged and its timer ends; the other due timers still run.
//
// Scripts see the class table VelmoFramework.LuaTimer: Start(delay, f) (once), Start(delay, interval, f)
// (repeating while f returns a true first result; a Lua error stops it), Stop(id), RemoveState().
#include <cstdint>
#include <functional>
#include <lua.hpp>

namespace VelmoLua
{
class LuaTimer
{
  public:
    static constexpr int64_t kTickMs = 20;
    using Callback = std::function<bool(int32_t id)>;

    static void Register(lua_State* L);
    // Ids count from 1 and are never reused. L may be null for host timers.
    static int32_t Add(lua_State* L, int64_t delayMs, int64_t intervalMs, Callback callback);
    static int32_t AddOnce(lua_State* L, int64_t delayMs, std::function<void(int32_t id)> action);
    static bool Stop(int32_t id);
    // Cancels every timer of the state (its closing calls it).
    static void RemoveState(lua_State* L);
    static void Update(float elapsedSeconds);
    static void UpdateMs(int64_t elapsedMs);
    static int64_t NowMs();
    static int32_t ActiveCount();
    // Forgets every timer and resets the clock (tests).
    static void Reset();
};
} // namespace VelmoLua
