#pragma once
// Thin owners of two native services for the scripts: the area-of-interest grid (markers seen by
// watchers, enter and leave callbacks in Lua during Update) and the Lua profiler of the main state.
// Each is made on first use and kept for the process. Main thread only.
#include <cstdint>
#include <string>
#include "Managed/Game/Startup/Singleton.h"
#include "Platform/Korlex/GCHandle.h"

class AoiGrid;
class LuaProfiler;

namespace VelmoLua
{
class LuaFunctionRef;
}

namespace VelmoGame
{
class AoiClient : public Singleton<AoiClient>
{
  public:
    AoiClient();
    ~AoiClient();
    void Update();
    // Keeps both functions, then raises a null-reference error when either is null (the native handlers
    // stay as they were).
    void SetHandlers(VelmoLua::LuaFunctionRef* onEnter, VelmoLua::LuaFunctionRef* onLeave);
    void SetGrid(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight);
    void Clear();
    int32_t AddMarker(int32_t x, int32_t y, int32_t mask, int32_t value);
    void MoveMarker(int32_t id, int32_t x, int32_t y);
    void RemoveMarker(int32_t id);
    int32_t AddWatcher(int32_t x, int32_t y, int32_t rangeX, int32_t rangeY, int32_t mask);
    void MoveWatcher(int32_t id, int32_t x, int32_t y);
    void RemoveWatcher(int32_t id);
    // The callback runs during the call; a null one raises a null-reference error.
    void QueryWatcher(int32_t id, VelmoLua::LuaFunctionRef* callback);

  private:
    AoiGrid* m_Handle = nullptr;
    Korlex::StrongHandle m_OnEnter;
    Korlex::StrongHandle m_OnLeave;
};

class ProfilerClient : public Singleton<ProfilerClient>
{
  public:
    ProfilerClient();
    ~ProfilerClient();
    void Start();
    void Stop();
    // Writes the report to the persistent root, named by the current frame count.
    void Save(int32_t frameCount);
    void AddUserData(const std::string& key, const std::string& text);
    int32_t ElapsedMs();
    static std::string SavePath(int32_t frameCount);

  private:
    LuaProfiler* m_Handle = nullptr;
};
} // namespace VelmoGame
