#pragma once
// The five-field file list: the shipped list of the read-only data folder and the remote list the download
// manager fetches are both this bzip2-compressed UTF-8 text, one file a line: name|relative path|size|
// checksum|priority. One reader serves both.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VelmoGame
{
struct FileListEntry
{
    std::string name;
    std::string relativePath;
    int32_t size = 0;
    // The checksum as written (a decimal unsigned integer); compared as text.
    std::string checksum;
    int32_t priority = 0;

    bool operator==(const FileListEntry&) const = default;
};

class FileList
{
  public:
    // Lines end at "\n", "\r" or "\r\n"; a last line without an end counts; empty lines are skipped. A line
    // without exactly five fields, or whose size or priority is not a decimal 32-bit integer, is skipped;
    // so is a name seen before (the first line of a name wins), with a warning.
    static std::vector<FileListEntry> ParseText(std::string_view text);
    // The bzip2-compressed list; nullopt (logged) when it does not decompress.
    static std::optional<std::vector<FileListEntry>> ParseCompressed(const uint8_t* bytes, size_t size);
    // The list's text for entries (the file-list maker writes it and compresses it).
    static std::string Format(const std::vector<FileListEntry>& entries);

    // The file-list maker: every regular file under the folder, in path order, named by its path relative
    // to the folder ('/' separated), with its size, checksum and the given priority. nullopt with `error`
    // set when the folder cannot be read, a file is larger than the size field holds, or a path holds a
    // separator or line end of the list.
    static std::optional<std::vector<FileListEntry>> Scan(const std::string& folder, int32_t priority,
                                                          std::string* error = nullptr);
    // Writes the entries' text, bzip2-compressed, to the path; false with `error` set when it cannot.
    static bool WriteCompressed(const std::vector<FileListEntry>& entries, const std::string& path,
                                std::string* error = nullptr);

    // The list's checksum of a file's bytes: the CRC-32 register after the bytes, started at all ones and
    // not inverted at the end (zlib's crc32 ^ 0xFFFFFFFF), and as the list writes it, in decimal.
    static uint32_t Checksum(const uint8_t* bytes, size_t size);
    static std::string ChecksumText(const uint8_t* bytes, size_t size);
};
} // namespace VelmoGame
