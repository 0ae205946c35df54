#pragma once
// Where a resource file's current copy lies and which checksum it has. The shipped copies are listed in
// the compressed file list of the read-only data folder; files the download manager wrote into the
// writable folder are rows of a small database there, and a downloaded file wins over the shipped one.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include "Managed/Game/Files/LocalDb.h"
#include "Managed/Game/Startup/Singleton.h"

namespace VelmoGame
{
class LocalFileIndex : public Singleton<LocalFileIndex>
{
  public:
    static constexpr const char* kDatabaseName = "localfiles.db";
    static constexpr const char* kListName = "filelist.bz2";

    // Reads the shipped list (StreamingRoot + list name); a missing, empty or damaged list leaves what the
    // index held. A name listed twice keeps its first line (a warning is logged).
    void LoadShippedList();
    // Opens (creating when needed) the database in the writable folder; nothing when it is open.
    void OpenDatabase();
    void ClearDatabase();
    void CloseDatabase();
    bool IsDatabaseOpen() const { return m_Db.IsOpen(); }
    std::string ListPath() const;
    std::string DatabasePath() const;

    // The full path of the name's current copy: a database row (under the root its flag names), else the
    // shipped list's path under StreamingRoot, else StreamingRoot + name (not remembered).
    std::string Resolve(const std::string& name);
    // The database row's checksum, else the shipped list's, else nullopt.
    std::optional<std::string> GetChecksum(const std::string& name);
    // Remembers a downloaded (root flag above 0) or shipped copy of the name; its row replaces an earlier
    // one. The resolved path changes at once; false when no database is open or the write failed.
    bool Record(const std::string& name, const std::string& relativePath, const std::string& checksum,
                int32_t rootFlag);
    void ClearResolved() { m_Resolved.clear(); }

  private:
    friend class Singleton<LocalFileIndex>;
    LocalFileIndex() = default;

    LocalDb m_Db;
    std::unordered_map<std::string, std::string> m_Resolved;
    std::unordered_map<std::string, std::string> m_ShippedPaths;
    std::unordered_map<std::string, std::string> m_ShippedChecksums;
};
} // namespace VelmoGame
