#include "network/profiler/LuaProfiler.h"
#include "network/tools/GameTool.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <lua.h>
#include <sys/time.h>
#include <unordered_map>
#include <vector>

namespace
{
int64_t ProfilerSystemClockUs()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000000 + now.tv_usec;
}

ProfilerClockFunc gProfilerClock = &ProfilerSystemClockUs;
// Shared by all profilers: one statistics entry per function with completed calls, and the pending
// calls, innermost last (the calls of several Lua threads interleave here).
std::unordered_map<std::string, ProfileEntry> gProfilerStatistics;
std::vector<ProfileEntry> gProfilerCallStack;
int gProfilersRunning = 0;
bool gProfilerOverflowLogged = false;

int64_t ProfilerNowMs()
{
    return gProfilerClock() / 1000;
}

std::string ProfilerShortFile(const char* shortSource)
{
    const char* slash = strrchr(shortSource, '/');
    return slash != nullptr ? slash + 1 : shortSource;
}

std::string ProfilerKey(const std::string& file, int line)
{
    char key[LUA_IDSIZE + 16];
    snprintf(key, sizeof(key), "%s_%d", file.c_str(), line);
    return key;
}

// Innermost pending call of the thread at or below position `from`; -1 when there is none.
long ProfilerFindPending(lua_State* thread, long from, const std::string* key)
{
    for (long i = from; i >= 0; --i)
    {
        const ProfileEntry& entry = gProfilerCallStack[i];
        if (entry.thread == thread && (key == nullptr || entry.key == *key))
            return i;
    }
    return -1;
}

// Ends the pending call at position `index`, adds it to the statistics, and drops the pending calls of
// the same thread above it: frames that a Lua error unwound without a return event.
void ProfilerCompleteCall(long index, int64_t now)
{
    ProfileEntry entry = std::move(gProfilerCallStack[index]);
    entry.total_ms = now - entry.start_ms;
    lua_State* thread = entry.thread;
    // The moved-from slot at `index` still names the thread, so it goes with the others.
    auto keep = std::remove_if(gProfilerCallStack.begin() + index, gProfilerCallStack.end(),
                               [thread](const ProfileEntry& e) { return e.thread == thread; });
    gProfilerCallStack.erase(keep, gProfilerCallStack.end());

    auto found = gProfilerStatistics.find(entry.key);
    if (found != gProfilerStatistics.end())
    {
        found->second.count += entry.count;
        found->second.total_ms += entry.total_ms;
    }
    else
    {
        entry.thread = nullptr;
        gProfilerStatistics.emplace(entry.key, std::move(entry));
    }
}

void ProfilerPushCall(lua_State* thread, std::string file, int line, std::string key, int64_t now)
{
    if (gProfilerCallStack.size() >= LuaProfiler::kMaxPendingCalls)
    {
        if (!gProfilerOverflowLogged)
            GameTool::Log("LuaProfiler: more than %zu pending calls; deeper calls are not counted",
                          LuaProfiler::kMaxPendingCalls);
        gProfilerOverflowLogged = true;
        return;
    }
    ProfileEntry entry;
    entry.file = std::move(file);
    entry.line = line;
    entry.start_ms = now;
    entry.count = 1;
    entry.key = std::move(key);
    entry.thread = thread;
    gProfilerCallStack.push_back(std::move(entry));
}

void ProfilerHook(lua_State* L, lua_Debug* ar)
{
    if (gProfilersRunning == 0)
    {
        // A coroutine created while profiling keeps the hook after the profiler stopped.
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    if (ar->event != LUA_HOOKCALL && ar->event != LUA_HOOKRET && ar->event != LUA_HOOKTAILCALL)
        return;
    if (lua_getinfo(L, "S", ar) == 0)
        return;
    std::string file = ProfilerShortFile(ar->short_src);
    std::string key = ProfilerKey(file, ar->linedefined);
    int64_t now = ProfilerNowMs();
    if (ar->event == LUA_HOOKCALL)
    {
        ProfilerPushCall(L, std::move(file), ar->linedefined, std::move(key), now);
        return;
    }
    long innermost = ProfilerFindPending(L, static_cast<long>(gProfilerCallStack.size()) - 1, nullptr);
    if (ar->event == LUA_HOOKTAILCALL)
    {
        // The caller's frame is replaced by the callee's and gets no return event of its own: the
        // caller's call ends here, as if it returned. While the hook runs, level 1 is the caller.
        lua_Debug caller;
        if (innermost >= 0 && lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "S", &caller) != 0)
        {
            std::string callerKey = ProfilerKey(ProfilerShortFile(caller.short_src), caller.linedefined);
            long match = ProfilerFindPending(L, innermost, &callerKey);
            if (match >= 0)
                ProfilerCompleteCall(match, now);
        }
        ProfilerPushCall(L, std::move(file), ar->linedefined, std::move(key), now);
        return;
    }
    // Return: normally the innermost pending call of this thread. Otherwise the nearest one of the same
    // function further down, when frames above it were left by an error; otherwise the function was
    // entered before profiling began and is ignored.
    if (innermost < 0)
        return;
    long match = ProfilerFindPending(L, innermost, &key);
    if (match >= 0)
        ProfilerCompleteCall(match, now);
}

void ProfilerClearShared()
{
    gProfilerCallStack.clear();
    gProfilerStatistics.clear();
    gProfilerOverflowLogged = false;
}
} // namespace

LuaProfiler::~LuaProfiler()
{
    Stop();
}

void LuaProfiler::Start(lua_State* state)
{
    if (state == nullptr)
        return;
    if (L == nullptr)
        ++gProfilersRunning;
    else if (L != state)
        lua_sethook(L, nullptr, 0, 0);
    L = state;
    start_ms = ProfilerNowMs();
    lua_sethook(L, &ProfilerHook, LUA_MASKCALL | LUA_MASKRET, 0);
}

void LuaProfiler::Stop()
{
    if (L == nullptr)
        return;
    lua_sethook(L, nullptr, 0, 0);
    --gProfilersRunning;
    L = nullptr;
    user_data.clear();
    ProfilerClearShared();
}

std::string LuaProfiler::BuildReport() const
{
    if (gProfilerStatistics.empty())
        return std::string();
    std::string text = "UserData:\r\n";
    for (const auto& [key, value] : user_data)
        text += key + ":" + value + "\r\n";
    char frameTime[128];
    snprintf(frameTime, sizeof(frameTime), "Frame Time: %lld ms\r\n",
             static_cast<long long>(ProfilerNowMs() - start_ms));
    text += frameTime;
    text += "file_name                        [line ] : call_cout | total_time | avag_time\r\n";

    std::vector<const ProfileEntry*> entries;
    entries.reserve(gProfilerStatistics.size());
    for (const auto& [key, entry] : gProfilerStatistics)
        entries.push_back(&entry);
    // Largest total first, compared in single precision; equal totals by key, to keep reports stable.
    std::sort(entries.begin(), entries.end(),
              [](const ProfileEntry* a, const ProfileEntry* b)
              {
                  float totalA = static_cast<float>(a->total_ms), totalB = static_cast<float>(b->total_ms);
                  return totalA != totalB ? totalA > totalB : a->key < b->key;
              });
    char line[1024];
    for (const ProfileEntry* entry : entries)
    {
        float average = static_cast<float>(entry->total_ms) / static_cast<float>(entry->count);
        snprintf(line, sizeof(line), "%-32s [%-5d]: %-9d | %-10lld | %.2f\r\n", entry->file.c_str(),
                 entry->line, entry->count, static_cast<long long>(entry->total_ms), average);
        text += line;
    }
    return text;
}

void LuaProfiler::SaveProfile(const char* path)
{
    std::string text = BuildReport();
    if (text.empty())
        return;
    if (path != nullptr)
    {
        if (FILE* file = fopen(path, "wb"))
        {
            fwrite(text.data(), 1, text.size(), file);
            fclose(file);
        }
    }
    GameTool::Log("SaveProfile: %lld %s", static_cast<long long>(ProfilerNowMs() - start_ms),
                  path ? path : "");
}

void LuaProfiler::SaveWithUserData(const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return;
    user_data.emplace(key, value); // keeps the first value of a key
}

int32_t LuaProfiler::ElapsedMs() const
{
    // Both times cut to 32 bits before subtracting; the difference wraps as 32-bit arithmetic does.
    uint32_t now = static_cast<uint32_t>(ProfilerNowMs());
    uint32_t start = static_cast<uint32_t>(start_ms);
    return static_cast<int32_t>(now - start);
}

void LuaProfiler::SetClock(ProfilerClockFunc clock)
{
    gProfilerClock = clock != nullptr ? clock : &ProfilerSystemClockUs;
}

size_t LuaProfiler::PendingCount()
{
    return gProfilerCallStack.size();
}

const ProfileEntry* LuaProfiler::FindStatistic(const std::string& key)
{
    auto found = gProfilerStatistics.find(key);
    return found != gProfilerStatistics.end() ? &found->second : nullptr;
}
