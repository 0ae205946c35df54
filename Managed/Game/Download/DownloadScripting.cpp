// The download manager's managed surface for scripts (Managed/Game/Download/DownloadManagerApi.toml).
#include <lua.hpp>
#include "Managed/Game/Download/DownloadManager.h"
#include "Managed/Game/LuaGame.gen.h"
#include "Platform/Korlex/String.h"

namespace VelmoGame::Scripting
{
namespace
{
std::string NameText(Korlex::String* text)
{
    return text != nullptr ? Korlex::ToUtf8(text) : std::string();
}

VelmoGame::DownloadManager& Downloads()
{
    return VelmoGame::DownloadManager::Instance();
}
} // namespace

void DownloadManagerApi::FetchVersion()
{
    Downloads().FetchVersion();
}
void DownloadManagerApi::FetchFileList()
{
    Downloads().FetchFileList();
}
void DownloadManagerApi::ParseFileList()
{
    Downloads().ParseFileList();
}
void DownloadManagerApi::StartBatch(int32_t level)
{
    Downloads().StartBatch(level);
}
void DownloadManagerApi::SetBatchConcurrency(int32_t count)
{
    Downloads().SetBatchConcurrency(count);
}
void DownloadManagerApi::AddPriority(Korlex::String* name, int32_t delta)
{
    Downloads().AddPriority(NameText(name), delta);
}
void DownloadManagerApi::AddPriorityByPrefix(Korlex::String* prefix, int32_t delta)
{
    Downloads().AddPriorityByPrefix(NameText(prefix), delta);
}
bool DownloadManagerApi::NeedsDownload(Korlex::String* name)
{
    return Downloads().NeedsDownload(NameText(name));
}
bool DownloadManagerApi::DownloadNow(Korlex::String* name)
{
    return Downloads().DownloadNow(NameText(name));
}
int64_t DownloadManagerApi::GetTotalSize()
{
    return Downloads().GetTotalSize();
}
int64_t DownloadManagerApi::GetSizeFromLevel(int32_t level)
{
    return Downloads().GetSizeFromLevel(level);
}
bool DownloadManagerApi::VersionDone()
{
    return Downloads().VersionDone();
}
bool DownloadManagerApi::VersionOk()
{
    return Downloads().VersionOk();
}
bool DownloadManagerApi::ListDone()
{
    return Downloads().ListDone();
}
bool DownloadManagerApi::ListOk()
{
    return Downloads().ListOk();
}
bool DownloadManagerApi::ParseDone()
{
    return Downloads().ParseDone();
}
bool DownloadManagerApi::ParseOk()
{
    return Downloads().ParseOk();
}
bool DownloadManagerApi::HasUpdates()
{
    return Downloads().HasUpdates();
}
int32_t DownloadManagerApi::RemoteVersion()
{
    return Downloads().RemoteVersion();
}
int64_t DownloadManagerApi::BytesReceived()
{
    return Downloads().BytesReceived();
}
int64_t DownloadManagerApi::BytesCompleted()
{
    return Downloads().BytesCompleted();
}
int64_t DownloadManagerApi::TotalBytes()
{
    return Downloads().TotalBytes();
}
int32_t DownloadManagerApi::FilesCompleted()
{
    return Downloads().FilesCompleted();
}
int32_t DownloadManagerApi::FileCount()
{
    return Downloads().FileCount();
}
} // namespace VelmoGame::Scripting

// DownloadManager:GetPendingNames() -> true, { names in order }.
int LuaGame_DownloadManager_GetPendingNames(lua_State* L)
{
    const std::vector<std::string> names = VelmoGame::DownloadManager::Instance().GetPendingNames();
    lua_pushboolean(L, 1);
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i)
    {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 2;
}
