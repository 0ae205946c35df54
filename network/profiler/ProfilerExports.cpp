// C exports of the Lua profiler; the handle is the profiler made by qev_prof_create.
#include "network/profiler/LuaProfiler.h"

extern "C" LuaProfiler* qev_prof_create()
{
    return new LuaProfiler();
}

extern "C" void qev_prof_destroy(LuaProfiler* profiler)
{
    delete profiler;
}

extern "C" void qev_prof_start(LuaProfiler* profiler, lua_State* L)
{
    if (profiler != nullptr)
        profiler->Start(L);
}

extern "C" void qev_prof_stop(LuaProfiler* profiler)
{
    if (profiler != nullptr)
        profiler->Stop();
}

extern "C" void qev_prof_save(LuaProfiler* profiler, const char* path)
{
    if (profiler != nullptr)
        profiler->SaveProfile(path);
}

extern "C" void qev_prof_save_with_user_data(LuaProfiler* profiler, const char* key, const char* value)
{
    if (profiler != nullptr)
        profiler->SaveWithUserData(key, value);
}

extern "C" int32_t qev_prof_elapsed_ms(LuaProfiler* profiler)
{
    return profiler != nullptr ? profiler->ElapsedMs() : 0;
}
