#include "PlatformDependent/rUdevoRuzuza/AssetCatalogFileSystemHandler.h"
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

struct AssetCatalogFileSystemHandler::Blob
{
    int descriptor;
    uint64_t length;
    uint64_t position;
};

namespace
{
// Every component must be a real name: no empty component (a doubled or trailing "/"), no "." or "..".
bool IsSafeName(std::string_view name)
{
    if (name.empty())
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Opens the name beneath the directory; no component (symbolic links included) may resolve outside it.
int OpenBeneath(int directory, const std::string& name)
{
    open_how how;
    std::memset(&how, 0, sizeof(how));
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, directory, name.c_str(), &how, sizeof(how));
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    // Kernels before 5.6: refuse every symbolic link on the way instead.
    int current = fcntl(directory, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    while (current >= 0)
    {
        size_t end = name.find('/', start);
        bool last = end == std::string::npos;
        std::string component = name.substr(start, last ? std::string::npos : end - start);
        int next = openat(current, component.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (last ? 0 : O_DIRECTORY));
        close(current);
        current = next;
        if (last)
            break;
        start = end + 1;
    }
    return current;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, std::string_view directory)
    : m_Prefix(prefix != nullptr ? prefix : "")
{
    std::string path(directory);
    m_Directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_Directory < 0)
        ErrorString(FormatString("Asset catalog: cannot open the blob directory \"%s\": %s", path.c_str(),
                                 std::strerror(errno))
                        .c_str());
}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler()
{
    if (m_Directory >= 0)
        close(m_Directory);
}

std::string_view AssetCatalogFileSystemHandler::ResolveName(const char* path) const
{
    size_t i = 0;
    while (i < m_Prefix.size() && path[i] != '\0' && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return std::string_view(path + i);
}

int AssetCatalogFileSystemHandler::OpenBlob(std::string_view name, uint64_t* length) const
{
    if (m_Directory < 0)
        return -1;
    if (!IsSafeName(name))
    {
        if (!name.empty())
            ErrorString(
                FormatString("Asset catalog: refused the blob name \"%.*s\"", int(name.size()), name.data())
                    .c_str());
        return -1;
    }
    int fd = OpenBeneath(m_Directory, std::string(name));
    if (fd < 0)
    {
        if (errno == EXDEV || errno == ELOOP)
            ErrorString(FormatString("Asset catalog: the blob name \"%.*s\" leads outside its directory",
                                     int(name.size()), name.data())
                            .c_str());
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
    {
        close(fd);
        return -1;
    }
    *length = static_cast<uint64_t>(info.st_size);
    return fd;
}

bool AssetCatalogFileSystemHandler::Open(FileRecord& file, FilePermission permission, uint32_t)
{
    if (permission != kFileRead)
        return false;
    uint64_t length = 0;
    int fd = OpenBlob(ResolveName(file.GetPath()), &length);
    if (fd < 0)
        return false;
    if (file.GetHandlerData() != nullptr)
        Close(file);
    Blob* blob = VELMO_NEW(Blob, kMemFile)();
    blob->descriptor = fd;
    blob->length = length;
    blob->position = 0;
    file.SetHandler(this);
    file.SetHandlerData(blob);
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer,
                                         uint64_t* bytesRead)
{
    Blob* blob = static_cast<Blob*>(file.GetHandlerData());
    if (blob == nullptr)
        return false;
    uint64_t count = offset > blob->length ? 0 : std::min(size, blob->length - offset);
    uint64_t done = 0;
    while (done < count)
    {
        ssize_t got = pread(blob->descriptor, static_cast<char*>(buffer) + done,
                            static_cast<size_t>(std::min<uint64_t>(count - done, 1u << 30)),
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the file shrank underneath: report what was there
        done += static_cast<uint64_t>(got);
    }
    if (bytesRead != nullptr)
        *bytesRead = done;
    blob->position = offset + done;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    const Blob* blob = static_cast<const Blob*>(file.GetHandlerData());
    if (blob == nullptr)
        return false;
    return Read(file, blob->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Write(FileRecord&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileRecord&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileRecord& file)
{
    Blob* blob = static_cast<Blob*>(file.GetHandlerData());
    if (blob == nullptr)
        return false;
    close(blob->descriptor);
    VELMO_DELETE(blob, kMemFile);
    file.SetError(kFileErrorNone);
    file.SetHandlerData(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin)
{
    Blob* blob = static_cast<Blob*>(file.GetHandlerData());
    if (blob == nullptr)
        return false;
    // Unsigned arithmetic throughout: a target that wraps lands beyond the end and fails.
    uint64_t target;
    switch (origin)
    {
    case kFileSeekBegin:
        target = static_cast<uint64_t>(offset);
        break;
    case kFileSeekCurrent:
        target = blob->position + static_cast<uint64_t>(offset);
        break;
    case kFileSeekEnd:
        target = blob->length - static_cast<uint64_t>(offset);
        break;
    default:
        blob->position = 0;
        return true;
    }
    if (target > blob->length)
        return false;
    blob->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(const FileRecord& file)
{
    const Blob* blob = static_cast<const Blob*>(file.GetHandlerData());
    return blob != nullptr ? blob->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(const FileRecord& file)
{
    if (const Blob* blob = static_cast<const Blob*>(file.GetHandlerData()))
        return blob->length;
    uint64_t length = 0;
    int fd = OpenBlob(ResolveName(file.GetPath()), &length);
    if (fd < 0)
        return 0;
    close(fd);
    return length;
}

bool AssetCatalogFileSystemHandler::Exists(const FileRecord& file)
{
    return Size(file) != 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Prefix, path != nullptr ? path : "");
}

void AssetCatalogFileSystemHandler::Attach(FileRecord& file)
{
    file.SetIOHandler(this);
}

void AssetCatalogFileSystemHandler::Detach(FileRecord& file)
{
    if (file.GetHandlerData() != nullptr)
        Close(file);
}
