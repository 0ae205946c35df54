#include "PlatformDependent/rUdevoRuzuza/CrashReportFolder.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Reports larger than this are not read into memory.
constexpr size_t kMaxCrashReportSize = 16u << 20;

std::mutex gCachesMutex;
std::string gCachesFolder;

std::mutex gExceptionMutex;
bool gHasException = false;
std::string gException[3];

bool IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The report's path, or empty (logged) when the name is refused.
std::string ReportPath(std::string_view name)
{
    if (!IsPlainName(name))
    {
        std::string shown(name.substr(0, name.find('\0')));
        ErrorString(
            FormatString("CrashReporter: refused the report name \"%s\": it must be a file name inside "
                         "the report folder",
                         shown.c_str())
                .c_str());
        return std::string();
    }
    core::string folder = GetCrashReportsPath();
    return std::string(AppendPathName(folder.view(), name).c_str());
}

// Reads the report without following a symbolic link at its name; false for anything but a regular
// file within the size limit.
bool ReadReport(const std::string& path, std::string& bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= kMaxCrashReportSize;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size())
        {
            ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    close(fd);
    return ok;
}

// The crash reporter's decoder; this platform has none, so no report decodes.
bool DecodeCrashReport(const std::string& bytes, core::string& text, double& seconds)
{
    (void)bytes;
    (void)text;
    (void)seconds;
    return false;
}
} // namespace

core::string GetCachesFolder()
{
    {
        std::lock_guard<std::mutex> lock(gCachesMutex);
        if (!gCachesFolder.empty())
            return core::string(gCachesFolder.c_str());
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return core::string(cache);
    const char* home = std::getenv("HOME");
    return AppendPathName(home != nullptr && home[0] != '\0' ? home : ".", ".cache");
}

void SetCachesFolder(std::string_view path)
{
    std::lock_guard<std::mutex> lock(gCachesMutex);
    gCachesFolder = std::string(path);
}

core::string GetCrashReportsPath()
{
    core::string caches = GetCachesFolder();
    return AppendPathName(caches.view(), "CrashReports");
}

std::vector<core::string> GetCrashReportNames()
{
    std::vector<core::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(GetCrashReportsPath().c_str(), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        names.emplace_back(entries->path().filename().c_str());
    return names;
}

std::optional<core::string> GetCrashReportText(std::string_view name, double* timeStamp)
{
    std::string path = ReportPath(name);
    if (path.empty())
        return std::nullopt;
    std::string bytes;
    core::string text;
    double seconds = 0.0;
    if (!ReadReport(path, bytes) || !DecodeCrashReport(bytes, text, seconds))
    {
        PrintConsole("CrashReporter: failed to init crash report\n");
        return std::nullopt;
    }
    if (timeStamp != nullptr)
        *timeStamp = CrashReportTimeStampSeconds(seconds);
    return text;
}

bool RemoveCrashReport(std::string_view name)
{
    std::string path = ReportPath(name);
    if (path.empty())
        return false;
    // remove_all takes a symbolic link away without following it.
    std::error_code error;
    std::uintmax_t removed = std::filesystem::remove_all(path, error);
    return !error && removed != 0 && removed != static_cast<std::uintmax_t>(-1);
}

double CrashReportTimeStampSeconds(double seconds)
{
    return std::trunc(seconds);
}

void RecordUnhandledManagedException(const char* first, const char* second, const char* third)
{
    std::lock_guard<std::mutex> lock(gExceptionMutex);
    gHasException = true;
    const char* texts[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
        gException[i] = texts[i] != nullptr ? texts[i] : "";
}

bool GetLastUnhandledManagedException(std::string* first, std::string* second, std::string* third)
{
    std::lock_guard<std::mutex> lock(gExceptionMutex);
    std::string* out[3] = {first, second, third};
    for (int i = 0; i < 3; ++i)
    {
        if (out[i] != nullptr)
            *out[i] = gException[i];
    }
    return gHasException;
}
