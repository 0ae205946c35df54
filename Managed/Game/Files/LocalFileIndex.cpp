#include "Managed/Game/Files/LocalFileIndex.h"
#include "Managed/Framework/Lua/LuaLogger.h"
#include "Managed/Game/Files/FileList.h"
#include "Managed/Game/Tools/FileHelper.h"

namespace VelmoGame
{
namespace
{
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS downloaded_files (name TEXT PRIMARY KEY NOT NULL, "
    "path TEXT NOT NULL, checksum TEXT NOT NULL, root INTEGER NOT NULL)";
constexpr const char* kWriteRow =
    "INSERT OR REPLACE INTO downloaded_files (name, path, checksum, root) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kPathOfName = "SELECT path, root FROM downloaded_files WHERE name = ?1";
constexpr const char* kChecksumOfName = "SELECT checksum FROM downloaded_files WHERE name = ?1";
constexpr const char* kEmptyTable = "DELETE FROM downloaded_files";

std::string RootOf(int64_t rootFlag)
{
    return rootFlag <= 0 ? StoragePaths::StreamingRoot() : StoragePaths::PersistentRoot();
}
} // namespace

std::string LocalFileIndex::ListPath() const
{
    return StoragePaths::StreamingRoot() + kListName;
}

std::string LocalFileIndex::DatabasePath() const
{
    return StoragePaths::PersistentRoot() + kDatabaseName;
}

void LocalFileIndex::LoadShippedList()
{
    const std::optional<std::vector<uint8_t>> bytes = FileHelper::LoadSync(ListPath());
    if (!bytes || bytes->empty())
        return;
    const std::optional<std::vector<FileListEntry>> entries =
        FileList::ParseCompressed(bytes->data(), bytes->size());
    if (!entries)
        return;
    for (const FileListEntry& entry : *entries)
    {
        // A second load meets the names of the first: they keep their first values, as within one list.
        if (!m_ShippedPaths.emplace(entry.name, entry.relativePath).second)
        {
            VelmoLua::LuaLogger::LogWarning("LocalFileIndex: " + entry.name + " is already listed; skipped");
            continue;
        }
        m_ShippedChecksums.emplace(entry.name, entry.checksum);
    }
}

void LocalFileIndex::OpenDatabase()
{
    if (m_Db.IsOpen())
        return;
    if (!m_Db.Open(DatabasePath()))
        return;
    if (!m_Db.Execute(kCreateTable))
        VelmoLua::LuaLogger::LogError("LocalFileIndex: cannot create the table of downloaded files");
}

void LocalFileIndex::ClearDatabase()
{
    if (m_Db.IsOpen() && !m_Db.Execute(kEmptyTable))
        VelmoLua::LuaLogger::LogError("LocalFileIndex: cannot empty the table of downloaded files");
}

void LocalFileIndex::CloseDatabase()
{
    m_Db.Close();
}

std::string LocalFileIndex::Resolve(const std::string& name)
{
    if (const auto cached = m_Resolved.find(name); cached != m_Resolved.end())
        return cached->second;
    std::string path;
    if (const std::optional<LocalDb::Row> row = m_Db.QueryFirst(kPathOfName, {name}))
    {
        const std::string* relative = std::get_if<std::string>(&(*row)[0]);
        const int64_t* root = std::get_if<int64_t>(&(*row)[1]);
        if (relative != nullptr && root != nullptr)
            path = RootOf(*root) + *relative;
    }
    if (path.empty())
    {
        const auto shipped = m_ShippedPaths.find(name);
        if (shipped == m_ShippedPaths.end())
            return StoragePaths::StreamingRoot() + name;
        path = StoragePaths::StreamingRoot() + shipped->second;
    }
    m_Resolved[name] = path;
    return path;
}

std::optional<std::string> LocalFileIndex::GetChecksum(const std::string& name)
{
    if (const std::optional<LocalDb::Row> row = m_Db.QueryFirst(kChecksumOfName, {name}))
        if (const std::string* checksum = std::get_if<std::string>(&(*row)[0]))
            return *checksum;
    const auto shipped = m_ShippedChecksums.find(name);
    if (shipped == m_ShippedChecksums.end())
        return std::nullopt;
    return shipped->second;
}

bool LocalFileIndex::Record(const std::string& name, const std::string& relativePath,
                            const std::string& checksum, int32_t rootFlag)
{
    m_Resolved[name] = RootOf(rootFlag) + relativePath;
    if (!m_Db.IsOpen())
        return false;
    return m_Db.Execute(kWriteRow, {name, relativePath, checksum, int64_t{rootFlag}});
}
} // namespace VelmoGame
