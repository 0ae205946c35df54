#include "Managed/Game/Download/DownloadedFile.h"
#include <cstdio>
#include <filesystem>
#include <system_error>
#include "Managed/Game/Files/FileList.h"

namespace VelmoGame
{
namespace
{
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}
} // namespace

bool DownloadedFile::AcceptsLength(int64_t announced, int32_t listedSize, std::string* error)
{
    if (listedSize <= 0 || listedSize > kMaxFileSize)
        return Fail(error, "the listed size " + std::to_string(listedSize) + " is not between 1 and " +
                               std::to_string(kMaxFileSize));
    if (announced != listedSize)
        return Fail(error, "the server announces " + std::to_string(announced) + " bytes, the list " +
                               std::to_string(listedSize));
    return true;
}

bool DownloadedFile::Commit(const std::string& path, const uint8_t* bytes, size_t size, int32_t listedSize,
                            const std::string& checksum, std::string* error)
{
    namespace fs = std::filesystem;
    if (!AcceptsLength(static_cast<int64_t>(size), listedSize, error))
        return false;
    const std::string actual = FileList::ChecksumText(bytes, size);
    if (actual != checksum)
        return Fail(error, "the checksum is " + actual + ", the list says " + checksum);
    std::error_code fsError;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, fsError);
    if (fsError)
        return Fail(error, parent.string() + ": " + fsError.message());
    const std::string temporary = TemporaryPath(path);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return Fail(error, "cannot create " + temporary);
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        fs::remove(temporary, fsError);
        return Fail(error, "cannot write " + temporary);
    }
    fs::rename(temporary, path, fsError);
    if (fsError)
    {
        const std::string text = "cannot replace " + path + ": " + fsError.message();
        fs::remove(temporary, fsError);
        return Fail(error, text);
    }
    return true;
}
} // namespace VelmoGame
