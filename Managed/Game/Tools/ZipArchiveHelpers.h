#pragma once
// Zip archives and bzip2 byte arrays of the game: packing a folder, a file or a list of paths into a zip
// file (deflate, level 6, the traditional password encryption when a password is given, UTF-8 names),
// unpacking an archive file or an archive in memory into a folder, random-access reading of an archive
// held in memory (script packages), and bzip2 compression of byte arrays (file lists).
//
// The packing and unpacking functions answer a boolean and log their failures through the engine's error
// log. Every reader of archive bytes checks declared sizes against a limit before it allocates.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VelmoGame
{
// (path, is directory) -> true when the path is to be left out of the archive.
using ZipFilter = std::function<bool(const std::string& path, bool isDirectory)>;

// An archive held in memory, opened for reading entries by name. Owns its bytes.
class ZipArchive
{
  public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names in archive order, as stored (UTF-8 when the archive says so).
    const std::vector<std::string>& EntryNames() const { return m_Names; }
    bool Contains(const std::string& name) const;

  private:
    friend class ZipArchiveHelpers;
    struct Stream;
    ZipArchive() = default;

    std::unique_ptr<Stream> m_Stream;
    void* m_Reader = nullptr;
    std::vector<std::string> m_Names;
};

class ZipArchiveHelpers
{
  public:
    // Largest entry ReadZipEntry accepts by default, and largest output of DecompressBzip2 by default.
    static constexpr uint64_t kDefaultEntryLimit = 64ull << 20;
    static constexpr size_t kDefaultBzip2Limit = 64u << 20;

    // Creates (or replaces) the archive with the folder's tree under the folder's own name. False when
    // the folder does not exist (an empty archive is still written) or when adding failed.
    static bool ZipDirectory(const std::string& directory, const std::string& archivePath,
                             const std::string& password, const ZipFilter& filter = {});
    // The same for one file, stored under its own name.
    static bool ZipFile(const std::string& file, const std::string& archivePath, const std::string& password);
    // Each path in order: a folder with its tree, a file by itself. The first path that is neither, or
    // whose adding fails, ends the archive (what was added stays) and the answer is false.
    static bool ZipPaths(const std::vector<std::string>& paths, const std::string& archivePath,
                         const std::string& password, const ZipFilter& filter = {});

    // Unpacks every entry into the output folder (created when missing, as are the entries' parent
    // folders). Entries with an empty name or a name that leads outside the folder are skipped. A file is
    // written beside its place and moved there only after its data checked out, so a wrong password or a
    // damaged entry leaves what was there. False on the first failure (logged).
    static bool Unzip(const std::string& archivePath, const std::string& outputDirectory,
                      const std::string& password);
    // The same for an archive in memory; false for null bytes or an empty output folder.
    static bool UnzipStream(const uint8_t* bytes, size_t size, const std::string& outputDirectory,
                            const std::string& password);

    // bzip2 of the bytes (block size 9).
    static std::vector<uint8_t> CompressBytes(const uint8_t* bytes, size_t size);
    // The bytes of one or more concatenated bzip2 streams; nullopt (logged) for damaged or truncated
    // input and for output above the limit.
    static std::optional<std::vector<uint8_t>> DecompressBzip2(const uint8_t* bytes, size_t size,
                                                               size_t outputLimit = kDefaultBzip2Limit);

    // Opens an archive in memory (the central directory is read at once); null with `error` set when the
    // bytes are not a readable archive.
    static std::unique_ptr<ZipArchive> OpenArchive(std::vector<uint8_t> bytes, std::string* error = nullptr);
    // The whole data of the named entry, decrypted with the password when not empty. nullopt with `error`
    // set for a missing name, a declared size above the limit, a wrong password, damaged or short data.
    static std::optional<std::vector<uint8_t>> ReadZipEntry(ZipArchive& archive, const std::string& name,
                                                            const std::string& password = {},
                                                            std::string* error = nullptr,
                                                            uint64_t sizeLimit = kDefaultEntryLimit);

    // Whether an entry name stays inside the folder it is unpacked into: not empty, not absolute (no
    // leading slash or backslash, no drive letter) and no ".." step that leads above the start.
    static bool IsSafeEntryName(const std::string& name);
};
} // namespace VelmoGame
