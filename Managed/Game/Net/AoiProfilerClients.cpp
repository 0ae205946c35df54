#include "Managed/Game/Net/AoiProfilerClients.h"
#include <cstdio>
#include "Managed/Framework/Lua/LuaRef.h"
#include "Managed/Game/GameContract.gen.h"
#include "Managed/Game/Lua/LuaManager.h"
#include "Managed/Game/Tools/FileHelper.h"
#include "Platform/Korlex/Exception.h"
#include "network/aoi/AoiGrid.h"
#include "network/profiler/LuaProfiler.h"

namespace VelmoGame
{
AoiClient::AoiClient() : m_Handle(qev_aoi_create())
{
    qev_aoi_set_lua_state(m_Handle, LuaManager::MainState(), LuaManager::TracebackRef());
}

AoiClient::~AoiClient()
{
    qev_aoi_destroy(m_Handle);
}

void AoiClient::Update()
{
    qev_aoi_update(m_Handle);
}

void AoiClient::SetHandlers(VelmoLua::LuaFunctionRef* onEnter, VelmoLua::LuaFunctionRef* onLeave)
{
    m_OnEnter.Reset(onEnter);
    m_OnLeave.Reset(onLeave);
    if (onEnter == nullptr || onLeave == nullptr)
        Korlex::RaiseNullReference("AoiClient.SetHandlers needs two functions");
    qev_aoi_set_handlers(m_Handle, onEnter->GetReference(), onLeave->GetReference());
}

void AoiClient::SetGrid(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight)
{
    qev_aoi_set_grid(m_Handle, width, height, cellWidth, cellHeight);
}

void AoiClient::Clear()
{
    qev_aoi_clear(m_Handle);
}

int32_t AoiClient::AddMarker(int32_t x, int32_t y, int32_t mask, int32_t value)
{
    return qev_aoi_add_marker(m_Handle, x, y, mask, value);
}

void AoiClient::MoveMarker(int32_t id, int32_t x, int32_t y)
{
    qev_aoi_move_marker(m_Handle, id, x, y);
}

void AoiClient::RemoveMarker(int32_t id)
{
    qev_aoi_remove_marker(m_Handle, id);
}

int32_t AoiClient::AddWatcher(int32_t x, int32_t y, int32_t rangeX, int32_t rangeY, int32_t mask)
{
    return qev_aoi_add_watcher(m_Handle, x, y, rangeX, rangeY, mask);
}

void AoiClient::MoveWatcher(int32_t id, int32_t x, int32_t y)
{
    qev_aoi_move_watcher(m_Handle, id, x, y);
}

void AoiClient::RemoveWatcher(int32_t id)
{
    qev_aoi_remove_watcher(m_Handle, id);
}

void AoiClient::QueryWatcher(int32_t id, VelmoLua::LuaFunctionRef* callback)
{
    if (callback == nullptr)
        Korlex::RaiseNullReference("AoiClient.QueryWatcher needs a function");
    qev_aoi_query_watcher(m_Handle, id, callback->GetReference());
}

ProfilerClient::ProfilerClient() : m_Handle(qev_prof_create())
{
}

ProfilerClient::~ProfilerClient()
{
    if (m_Handle != nullptr)
        qev_prof_destroy(m_Handle);
}

void ProfilerClient::Start()
{
    if (m_Handle != nullptr)
        qev_prof_start(m_Handle, LuaManager::MainState());
}

void ProfilerClient::Stop()
{
    if (m_Handle != nullptr)
        qev_prof_stop(m_Handle);
}

std::string ProfilerClient::SavePath(int32_t frameCount)
{
    char path[1024];
    std::snprintf(path, sizeof(path), Contract::Tools::kProfilerSaveFormat,
                  StoragePaths::PersistentRoot().c_str(), frameCount);
    return path;
}

void ProfilerClient::Save(int32_t frameCount)
{
    if (m_Handle != nullptr)
        qev_prof_save(m_Handle, SavePath(frameCount).c_str());
}

void ProfilerClient::AddUserData(const std::string& key, const std::string& text)
{
    if (m_Handle != nullptr)
        qev_prof_save_with_user_data(m_Handle, key.c_str(), text.c_str());
}

int32_t ProfilerClient::ElapsedMs()
{
    return m_Handle != nullptr ? qev_prof_elapsed_ms(m_Handle) : 0;
}
} // namespace VelmoGame
