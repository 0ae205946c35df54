#pragma once
// Start-up of the game's main Lua state: the registration of every binder (the registration functions
// of the bound types, found through the binder lists) spread over frames with progress reports, then the
// base library, the caller's completion callback and a stack check.
//
// Progress: 0, then 2, then each new even value of trunc(i / n * 98) + 2 after binder i (one frame each),
// then 100. Without a progress callback everything runs inside Init.
#include <cstdint>
#include <functional>
#include <memory>
#include <lua.hpp>
#include "Managed/Framework/Lua/LuaState.h"

namespace VelmoLua
{
// The main state: a LuaState that checks its stack height at the end of start-up.
class LuaHostState : public LuaState
{
  public:
    static std::unique_ptr<LuaHostState> Create();
    // Logs an error when the stack top moved since the last check (empty after start-up).
    void CheckStack();

  private:
    LuaHostState() = default;
    int m_LastStackTop = 0;
};

class LuaHostInit;

class LuaHost
{
  public:
    using Progress = std::function<void(int percent)>;
    using Completion = std::function<void()>;
    static constexpr uint32_t kOptionPreloadHook = 1u << 1;

    // Creates the main state (replacing, not closing, an earlier one); null when it cannot be prepared.
    static LuaHostState* CreateMainState();
    static LuaHostState* MainState();
    // Releases the main state (closing it).
    static void DestroyMainState();

    // Registers the runtime functions and starts the registration. With a progress callback the returned
    // routine has run its first step and takes one more step per Frame until it is done (callers may
    // also step it themselves); without one it has already finished. The completion callback must be set.
    static std::shared_ptr<LuaHostInit> Init(Progress progress, Completion completion, uint32_t options = 0);
    // Restricts binder discovery to one image (null: every image).
    static void SetBinderImage(const Korlex::Image* image);
    // The main state's per-frame work, for the behaviour that owns it: the next step of a pending
    // start-up, the callbacks posted from other threads (reference releases) and the timers advanced by
    // the frame's elapsed time.
    static void Frame(float elapsedSeconds);
    // Every binder at once (used by tools and tests).
    static void RunAllBinders(lua_State* L);
};

// The registration routine: Step runs until the next frame's wait; false once finished.
class LuaHostInit
{
  public:
    LuaHostInit(lua_State* L, LuaHost::Progress progress, std::function<void()> finish);
    bool Step();
    bool IsDone() const { return m_Done; }

  private:
    lua_State* m_L;
    LuaHost::Progress m_Progress;
    std::function<void()> m_Finish;
    Korlex::StrongHandle m_Binders; // object[] of registration callbacks
    int32_t m_Count = 0;
    int32_t m_Index = 0;
    int32_t m_LastReported = 0;
    bool m_Started = false;
    bool m_Done = false;
};
} // namespace VelmoLua
