#pragma once
// File paths and whole-file reads of the game, and the folders it stores under.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VelmoGame
{
class FileHelper
{
  public:
    // a + "/" + b (no separator added when a is empty or ends with one), every '\' replaced by '/'.
    static std::string CombinePath(const std::string& a, const std::string& b);
    static std::string Normalize(std::string path);
    // The whole file at a path or a "file://" URL, read by a web request that the calling thread waits
    // for; nullopt when it is missing or unreadable (`error` then says why).
    static std::optional<std::vector<uint8_t>> LoadSync(const std::string& pathOrUrl,
                                                        std::string* error = nullptr);
    static bool Exists(const std::string& path);
};

class StoragePaths
{
  public:
    // The player's data folder (the application data path): by default the file system's current folder,
    // which the player sets to its data folder at start-up.
    static std::string DataPath();
    // Loose files shipped with the game: <data path>/StreamingAssets.
    static std::string StreamingAssetsPath();
    // The streaming-assets path followed by '/'.
    static std::string StreamingRoot();
    // Where the game writes: <data path>/Persistent unless set.
    static std::string PersistentPath();
    // The persistent path followed by '/'.
    static std::string PersistentRoot();
    // Overrides for tools and tests (empty: back to the default).
    static void SetDataPath(const std::string& path);
    static void SetPersistentPath(const std::string& path);
};
} // namespace VelmoGame
