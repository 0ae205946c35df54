#pragma once
// Lua call profiler: a call-and-return hook on a Lua state counts the calls of each Lua function and
// adds up their times; functions are told apart by the file name of their chunk and the line where they
// are defined. Reports are plain text, the most expensive function first. Main thread only: the hook
// runs on the thread that runs the profiled state, and the containers below have no locks.
#include <cstdint>
#include <map>
#include <string>

struct lua_State;

// Microseconds of the wall clock since 1970. Replaceable so that tests can drive time.
typedef int64_t (*ProfilerClockFunc)();

// One per pending call (on the call stack) or per function (in the statistics).
struct ProfileEntry
{
    std::string file;            // the chunk's short source name after its last "/"
    int32_t line = 0;            // where the function is defined
    int64_t total_ms = 0;        // this call (pending) or all completed calls (statistics)
    int64_t start_ms = 0;        // when this call began
    int32_t count = 0;           // 1 while pending; completed calls in the statistics
    std::string key;             // file "_" line
    lua_State* thread = nullptr; // the Lua thread running a pending call
};

class LuaProfiler
{
  public:
    // Pending calls kept at most. Deeper than any real call chain; it bounds what coroutines that never
    // finish leave behind.
    static constexpr size_t kMaxPendingCalls = 100000;

    LuaProfiler() = default;
    ~LuaProfiler();
    LuaProfiler(const LuaProfiler&) = delete;
    LuaProfiler& operator=(const LuaProfiler&) = delete;

    void Start(lua_State* state);
    // Removes the hook and clears the statistics, the call stack and the user data.
    void Stop();
    // Writes the report to the path; nothing (and no log line) while no call has completed.
    void SaveProfile(const char* path);
    // Adds a pair for the report's head; the first value given for a key stays.
    void SaveWithUserData(const char* key, const char* value);
    int32_t ElapsedMs() const;
    std::string BuildReport() const;

    // Null restores the system clock. The statistics and the clock are shared by all profilers.
    static void SetClock(ProfilerClockFunc clock);
    static size_t PendingCount();
    static const ProfileEntry* FindStatistic(const std::string& key);

  private:
    int64_t start_ms = 0;
    lua_State* L = nullptr;
    std::map<std::string, std::string> user_data;
};

extern "C"
{
    LuaProfiler* qev_prof_create();
    // Stops the profiler if it runs and frees it.
    void qev_prof_destroy(LuaProfiler* profiler);
    void qev_prof_start(LuaProfiler* profiler, lua_State* L);
    void qev_prof_stop(LuaProfiler* profiler);
    void qev_prof_save(LuaProfiler* profiler, const char* path);
    void qev_prof_save_with_user_data(LuaProfiler* profiler, const char* key, const char* value);
    int32_t qev_prof_elapsed_ms(LuaProfiler* profiler);
}
