#include "Managed/Game/Tools/FileHelper.h"
#include <sys/stat.h>
#include <cstdio>
#include <memory>
#include "Managed/Game/GameContract.gen.h"
#include "Modules/VelmoWebRequest/Public/VelmoWebRequest.h"
#include "Runtime/Misc/ApplicationServices.h"

namespace VelmoGame
{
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
    // A path becomes a file URL (its '%', '#', '?' and blanks escaped); the request's worker reads it and
    // this thread sleeps until it is done.
    const std::string prefix = Contract::Config::kLocalFilePrefix;
    std::string url = pathOrUrl;
    if (pathOrUrl.compare(0, prefix.size(), prefix) != 0)
    {
        url = prefix;
        for (char c : pathOrUrl)
        {
            if (c == '%' || c == '#' || c == '?' || c == ' ')
            {
                char escape[4];
                std::snprintf(escape, sizeof(escape), "%%%02X", static_cast<unsigned char>(c));
                url += escape;
            }
            else
                url += c;
        }
    }
    std::shared_ptr<VelmoWeb::VelmoWebRequest> request = VelmoWeb::VelmoWebRequest::Get(url);
    request->Send();
    request->WaitForCompletion();
    if (request->IsNetworkError())
    {
        if (error != nullptr)
            *error = pathOrUrl + ": " + request->ErrorText();
        return std::nullopt;
    }
    const std::string& data = request->DownloadHandler().Data();
    return std::vector<uint8_t>(data.begin(), data.end());
}

std::string StoragePaths::DataPath()
{
    return ApplicationServices::GetDataPath();
}

std::string StoragePaths::StreamingAssetsPath()
{
    return ApplicationServices::GetStreamingAssetsPath();
}

std::string StoragePaths::StreamingRoot()
{
    return StreamingAssetsPath() + "/";
}

std::string StoragePaths::PersistentPath()
{
    return ApplicationServices::GetPersistentDataPath();
}

std::string StoragePaths::PersistentRoot()
{
    return PersistentPath() + "/";
}

void StoragePaths::SetDataPath(const std::string& path)
{
    ApplicationServices::SetDataPath(path);
}

void StoragePaths::SetPersistentPath(const std::string& path)
{
    ApplicationServices::SetPersistentDataPath(path);
}
} // namespace VelmoGame
