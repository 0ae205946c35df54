#pragma once
// How a downloaded file takes its place: the body is taken only when the announced length is the size
// the file list gives (and that size is sane), and it is written to a temporary file beside the target
// and moved over it only after its checksum matched the list's. A failed attempt leaves the current copy.
#include <cstddef>
#include <cstdint>
#include <string>

namespace VelmoGame
{
class DownloadedFile
{
  public:
    // Largest file the download manager takes.
    static constexpr int64_t kMaxFileSize = 512ll << 20;

    // Whether a body of the announced length may be received for a listed size: the two are equal and
    // the size is above 0 and at most the limit. `error` says why not.
    static bool AcceptsLength(int64_t announced, int32_t listedSize, std::string* error = nullptr);
    // Checks the bytes against the listed size and checksum (the list's decimal text), then writes them
    // beside the path (parent folders made) and renames them over it. False with `error` set, and the
    // current file untouched, when anything fails.
    static bool Commit(const std::string& path, const uint8_t* bytes, size_t size, int32_t listedSize,
                       const std::string& checksum, std::string* error = nullptr);
    // The temporary file of a path.
    static std::string TemporaryPath(const std::string& path) { return path + ".download"; }
};
} // namespace VelmoGame
