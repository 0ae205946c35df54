#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "network/lualib/Tests/LuaTestState.h"
#include "network/profiler/LuaProfiler.h"
#include "network/tools/GameTool.h"

namespace LuaProfilerTestsLocal
{
// The profiler's clock reads the Lua global clock_ms of the state under test: scripts move time by
// assigning to it, which is no function call and so leaves the hook's counts alone.
lua_State* gProfilerTestState = nullptr;
std::vector<std::string> gProfilerLog;

int64_t ProfilerTestClockUs()
{
    lua_getglobal(gProfilerTestState, "clock_ms");
    int64_t ms = lua_tointeger(gProfilerTestState, -1);
    lua_pop(gProfilerTestState, 1);
    return ms * 1000 + 999; // sub-millisecond parts are dropped
}

void CollectProfilerLog(const char* text)
{
    gProfilerLog.push_back(text);
}

class LuaProfilerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gProfilerTestState = L;
        LuaProfiler::SetClock(&ProfilerTestClockUs);
        ASSERT_EQ("", L.Run("clock_ms = 1000"));
        qev_tool_set_logger(&CollectProfilerLog);
        gProfilerLog.clear();
        m_profiler = qev_prof_create();
    }

    void TearDown() override
    {
        qev_prof_destroy(m_profiler);
        qev_tool_set_logger(nullptr);
        LuaProfiler::SetClock(nullptr);
        gProfilerTestState = nullptr;
    }

    // Runs a chunk under the given chunk name ("@path" names a file).
    void RunChunk(const std::string& source, const char* chunkName)
    {
        ASSERT_EQ(LUA_OK, luaL_loadbuffer(L, source.data(), source.size(), chunkName)) << lua_tostring(L, -1);
        ASSERT_EQ(LUA_OK, lua_pcall(L, 0, 0, 0)) << lua_tostring(L, -1);
    }

    // Moves the clock from outside Lua, so that no chunk is profiled for it.
    void AdvanceClock(lua_Integer ms)
    {
        lua_getglobal(L, "clock_ms");
        lua_Integer now = lua_tointeger(L, -1);
        lua_pop(L, 1);
        lua_pushinteger(L, now + ms);
        lua_setglobal(L, "clock_ms");
    }

    std::string TempPath(const char* name) const { return ::testing::TempDir() + "qev_profiler_" + name; }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static int32_t CountOf(const char* key)
    {
        const ProfileEntry* entry = LuaProfiler::FindStatistic(key);
        return entry != nullptr ? entry->count : 0;
    }

    LuaTestState L;
    LuaProfiler* m_profiler = nullptr;
};
} // namespace LuaProfilerTestsLocal
using LuaProfilerTestsLocal::gProfilerLog;
using LuaProfilerTestsLocal::LuaProfilerTest;

TEST_F(LuaProfilerTest, ReportListsUserDataFrameTimeAndFunctionsByTotalTime)
{
    qev_prof_start(m_profiler, L);
    qev_prof_save_with_user_data(m_profiler, "b", "2");
    qev_prof_save_with_user_data(m_profiler, "a", "1");
    qev_prof_save_with_user_data(m_profiler, "a", "replaced?");
    // f is defined at line 12 of scripts/game/main.lua and takes 5, 7 and 9 ms.
    RunChunk(std::string(11, '\n') + "local function f(ms)\n"
                                     "  clock_ms = clock_ms + ms\n"
                                     "end\n"
                                     "f(5) f(7) f(9)\n"
                                     "clock_ms = clock_ms + 4\n",
             "@scripts/game/main.lua");
    AdvanceClock(100); // after the chunk: frame time only

    const std::string path = TempPath("report.txt");
    std::remove(path.c_str());
    qev_prof_save(m_profiler, path.c_str());
    const std::string expected =
        "UserData:\r\n"
        "a:1\r\n"
        "b:2\r\n"
        "Frame Time: 125 ms\r\n"
        "file_name                        [line ] : call_cout | total_time | avag_time\r\n"
        "main.lua                         [0    ]: 1         | 25         | 25.00\r\n"
        "main.lua                         [12   ]: 3         | 21         | 7.00\r\n";
    EXPECT_EQ(expected, ReadFile(path));
    ASSERT_EQ(1u, gProfilerLog.size());
    EXPECT_EQ("SaveProfile: 125 " + path, gProfilerLog[0]);
    EXPECT_EQ(125, qev_prof_elapsed_ms(m_profiler));

    // Saving keeps the statistics; stopping clears them, and a save then writes nothing.
    qev_prof_save(m_profiler, path.c_str());
    EXPECT_EQ(expected, ReadFile(path));
    qev_prof_stop(m_profiler);
    std::remove(path.c_str());
    qev_prof_save(m_profiler, path.c_str());
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_EQ(2u, gProfilerLog.size());
    EXPECT_EQ(nullptr, lua_gethook(L));
}

TEST_F(LuaProfilerTest, NothingCompletedMeansNoFileAndNoLog)
{
    qev_prof_start(m_profiler, L);
    const std::string path = TempPath("empty.txt");
    std::remove(path.c_str());
    qev_prof_save(m_profiler, path.c_str());
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_TRUE(gProfilerLog.empty());

    // A path that cannot be opened loses the file but still logs.
    RunChunk("local function g() end g()", "=chunk");
    qev_prof_save(m_profiler, "/nonexistent-dir/report.txt");
    ASSERT_EQ(1u, gProfilerLog.size());
    EXPECT_EQ("SaveProfile: 0 /nonexistent-dir/report.txt", gProfilerLog[0]);
}

TEST_F(LuaProfilerTest, FunctionsAreKeyedByFileNameAndDefinitionLine)
{
    qev_prof_start(m_profiler, L);
    RunChunk("\nfunction fromA() end\nfromA()", "@a/x.lua");
    RunChunk("\nfunction fromB() end\nfromB() fromA()", "@b/deeper/x.lua");
    RunChunk("local function h() end h()", "=noslash");
    EXPECT_EQ(3, CountOf("x.lua_2")); // two functions, one entry
    EXPECT_EQ(2, CountOf("x.lua_0")); // both main chunks
    EXPECT_EQ(1, CountOf("noslash_1"));
    EXPECT_EQ(0u, LuaProfiler::PendingCount());
}

TEST_F(LuaProfilerTest, TailCallsEndTheCallerWithoutGrowingThePendingStack)
{
    // Reports the number of pending calls at its call (a C function: counted under "[C]_-1").
    lua_pushcfunction(L,
                      [](lua_State* S) -> int
                      {
                          lua_pushinteger(S, static_cast<lua_Integer>(LuaProfiler::PendingCount()));
                          return 1;
                      });
    lua_setglobal(L, "pending");
    qev_prof_start(m_profiler, L);
    RunChunk(R"(
local function loop(n)
  if n == 0 then deepest = pending() return 0 end
  clock_ms = clock_ms + 1
  return loop(n - 1)
end
local function outer()
  local r = loop(100000)
  return r
end
outer()
)",
             "@tail.lua");
    // chunk, outer, loop, pending: whatever the depth of the tail recursion.
    EXPECT_EQ(4, L.Number("deepest"));
    EXPECT_EQ(0u, LuaProfiler::PendingCount());
    EXPECT_EQ(100001, CountOf("tail.lua_2"));
    EXPECT_EQ(100000, LuaProfiler::FindStatistic("tail.lua_2")->total_ms);
    EXPECT_EQ(1, CountOf("tail.lua_7"));
    EXPECT_EQ(100000, LuaProfiler::FindStatistic("tail.lua_7")->total_ms);
    EXPECT_EQ(1, CountOf("tail.lua_0"));

    // Mixed: tail calls to Lua and C functions between ordinary calls and recursion.
    RunChunk(R"(
local function leaf(x) clock_ms = clock_ms + 2 return x end
local function viaC(x) return tostring(x) end
local function middle(x) local y = leaf(x) return leaf(y) end
local function top(n)
  if n > 0 then top(n - 1) end
  local v = middle(n)
  viaC(v)
  return middle(v)
end
top(3)
)",
             "@mixed.lua");
    EXPECT_EQ(0u, LuaProfiler::PendingCount());
    EXPECT_EQ(4, CountOf("mixed.lua_5"));  // top: one per level of its ordinary recursion
    EXPECT_EQ(8, CountOf("mixed.lua_4"));  // middle: called twice per level, once of them a tail call
    EXPECT_EQ(16, CountOf("mixed.lua_2")); // leaf: twice per middle
    EXPECT_EQ(4, CountOf("mixed.lua_3"));  // viaC: its tail call to tostring ends it like a return
    EXPECT_EQ(1, CountOf("mixed.lua_0"));
    // top's ordinary nesting keeps times inclusive: the outermost call spans all 32 ms of leaf; the
    // tail-called middle ends its caller, whose share is what ran before the tail call.
    EXPECT_EQ(32, LuaProfiler::FindStatistic("mixed.lua_2")->total_ms);
}

TEST_F(LuaProfilerTest, ErrorsAndCoroutinesDoNotStrandTheCallsAroundThem)
{
    qev_prof_start(m_profiler, L);
    RunChunk(R"(
local function fails() error('no') end
local function guarded()
  for i = 1, 3 do pcall(fails) end
end
guarded()
local co = coroutine.create(function()
  local function inner() coroutine.yield(1) end
  inner()
end)
local function driver() coroutine.resume(co) end
driver()
driver()
local stuck = coroutine.create(function() local function never() coroutine.yield() end never() end)
coroutine.resume(stuck)
)",
             "@mixed.lua");
    EXPECT_EQ(1, CountOf("mixed.lua_3"));  // guarded
    EXPECT_EQ(2, CountOf("mixed.lua_11")); // driver
    EXPECT_EQ(1, CountOf("mixed.lua_8"));  // inner, finished by the second resume
    EXPECT_EQ(1, CountOf("mixed.lua_7"));  // the coroutine's body
    EXPECT_EQ(1, CountOf("mixed.lua_0"));
    // Only the coroutine that never finishes keeps pending calls: its body, never and yield.
    EXPECT_EQ(3u, LuaProfiler::PendingCount());

    // Once stopped, threads that kept the hook remove it at their next event and record nothing.
    ASSERT_EQ("", L.Run("lateCo = coroutine.create(function() local function f() end f() end)"));
    qev_prof_stop(m_profiler);
    EXPECT_EQ(0u, LuaProfiler::PendingCount());
    ASSERT_EQ("", L.Run("coroutine.resume(lateCo)"));
    EXPECT_EQ(0u, LuaProfiler::PendingCount());
    lua_getglobal(L, "lateCo");
    EXPECT_EQ(nullptr, lua_gethook(lua_tothread(L, -1)));
    lua_pop(L, 1);
}

TEST_F(LuaProfilerTest, ElapsedTimeWrapsLikeThirtyTwoBitValues)
{
    ASSERT_EQ("", L.Run("clock_ms = 4294967296 + 4294967290")); // 2^32 + (2^32 - 6)
    qev_prof_start(m_profiler, L);
    AdvanceClock(16);
    EXPECT_EQ(16, qev_prof_elapsed_ms(m_profiler));
    // Starting again restarts the clock but keeps what was counted.
    ASSERT_EQ("", L.Run("local function k() end k()"));
    qev_prof_start(m_profiler, L);
    EXPECT_EQ(0, qev_prof_elapsed_ms(m_profiler));
    EXPECT_EQ(1, CountOf("test_1"));
    EXPECT_EQ(0, qev_prof_elapsed_ms(nullptr));
}
