#include "Managed/Game/Tools/FileHelper.h"
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include "Managed/Game/GameContract.gen.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace VelmoGame
{
namespace
{
struct PathOverrides
{
    std::string data;
    std::string persistent;
};

PathOverrides& Overrides()
{
    static PathOverrides overrides;
    return overrides;
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

std::string FileHelper::Normalize(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string FileHelper::CombinePath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return Normalize(b);
    const char last = a.back();
    return Normalize(last == '/' || last == '\\' ? a + b : a + "/" + b);
}

bool FileHelper::Exists(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::vector<uint8_t>> FileHelper::LoadSync(const std::string& pathOrUrl, std::string* error)
{
    const std::string prefix = Contract::Config::kLocalFilePrefix;
    const std::string path =
        pathOrUrl.compare(0, prefix.size(), prefix) == 0 ? pathOrUrl.substr(prefix.size()) : pathOrUrl;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    struct stat status
    {
    };
    if (file == nullptr || ::fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
    {
        if (error != nullptr)
            *error = path + ": " + (file == nullptr ? std::strerror(errno) : "not a regular file");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    {
        if (error != nullptr)
            *error = path + ": short read";
        return std::nullopt;
    }
    return bytes;
}

std::string StoragePaths::DataPath()
{
    if (!Overrides().data.empty())
        return Overrides().data;
    return FileHelper::Normalize(GetFileSystem().GetCurrentDirectory().c_str());
}

std::string StoragePaths::StreamingAssetsPath()
{
    return FileHelper::CombinePath(DataPath(), "StreamingAssets");
}

std::string StoragePaths::PersistentPath()
{
    if (!Overrides().persistent.empty())
        return Overrides().persistent;
    return FileHelper::CombinePath(DataPath(), "Persistent");
}

std::string StoragePaths::PersistentRoot()
{
    return PersistentPath() + "/";
}

void StoragePaths::SetDataPath(const std::string& path)
{
    Overrides().data = path;
}

void StoragePaths::SetPersistentPath(const std::string& path)
{
    Overrides().persistent = path;
}
} // namespace VelmoGame
