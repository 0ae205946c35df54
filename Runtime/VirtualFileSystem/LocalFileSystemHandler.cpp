#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

namespace
{
// The state of an open local file, kept in the record's handler data.
struct LocalFile
{
    int descriptor;
};

int Descriptor(const FileRecord& file)
{
    const LocalFile* local = static_cast<const LocalFile*>(file.GetHandlerData());
    return local != nullptr ? local->descriptor : -1;
}


// Repeats a read or write call until size bytes are done, the end of the file is reached or an error
// other than an interruption happens. False on error; count holds the bytes done either way.
template <class Call> bool Repeat(uint64_t size, uint64_t& count, Call call)
{
    count = 0;
    while (count < size)
    {
        ssize_t done = call(count, static_cast<size_t>(std::min<uint64_t>(size - count, 0x40000000)));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        if (done == 0)
            break;
        count += static_cast<uint64_t>(done);
    }
    return true;
}

bool StatPath(const FileRecord& file, struct stat& info)
{
    return file.IsValid() && stat(file.GetPath(), &info) == 0;
}

core::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
    {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return core::string(home);
}

bool DeleteTree(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return false;
    bool ok = true;
    while (const dirent* item = readdir(directory))
    {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            ok = DeleteTree(path + "/" + name) && ok;
    }
    closedir(directory);
    return rmdir(path.c_str()) == 0 && ok;
}

void ListDirectory(const std::string& path, FileListing& listing, bool recursive, uint32_t flags)
{
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* item = readdir(directory))
    {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        std::string child = path == "/" ? "/" + name : path + "/" + name;
        struct stat info;
        bool isDirectory = lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (isDirectory || (flags & kFileEnumerateDirectoriesOnly) == 0)
            listing.push_back({core::string(child.c_str()), isDirectory});
        if (isDirectory && recursive)
            ListDirectory(child, listing, true, flags);
    }
}

// A file is in use when it cannot be opened or an exclusive lock on it cannot be taken at once.
bool IsFileInUse(const char* path)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return true;
    int result;
    do
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    bool inUse = result != 0;
    if (!inUse)
        flock(descriptor, LOCK_UN);
    close(descriptor);
    return inUse;
}
} // namespace

LocalFileSystemHandler::LocalFileSystemHandler()
{
    char buffer[FileRecord::kPathBufferSize];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length > 0)
        m_ApplicationPath.assign(buffer, static_cast<size_t>(length));
}

bool LocalFileSystemHandler::Open(FileRecord& file, FilePermission permission, uint32_t flags)
{
    if (!file.IsValid())
        return false;
    if (file.GetHandlerData() != nullptr)
        Close(file);
    int mode;
    switch (permission)
    {
        case kFileRead: mode = O_RDONLY; break;
        case kFileWrite: mode = O_WRONLY | O_CREAT | O_TRUNC; break;
        case kFileReadWrite: mode = O_RDWR | O_CREAT; break;
        case kFileAppend: mode = O_WRONLY | O_CREAT | O_APPEND; break;
        default: return file.Fail();
    }
    int descriptor;
    do
        descriptor = open(file.GetPath(), mode | O_CLOEXEC, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return file.Fail();
    struct stat info;
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode))
    {
        close(descriptor);
        return file.Fail();
    }
    LocalFile* local = VELMO_NEW(LocalFile, kMemFile)();
    local->descriptor = descriptor;
    file.SetHandlerData(local);
    file.SetError(kFileErrorNone);
    return true;
}

bool LocalFileSystemHandler::Close(FileRecord& file)
{
    LocalFile* local = static_cast<LocalFile*>(file.GetHandlerData());
    if (local == nullptr)
        return file.Fail();
    bool closed = close(local->descriptor) == 0;
    VELMO_DELETE(local, kMemFile);
    file.SetHandlerData(nullptr);
    return closed || file.Fail();
}

void LocalFileSystemHandler::Detach(FileRecord& file)
{
    if (file.GetHandlerData() != nullptr)
        Close(file);
}

bool LocalFileSystemHandler::Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    int descriptor = Descriptor(file);
    uint64_t count = 0;
    bool ok = descriptor >= 0 && offset <= static_cast<uint64_t>(INT64_MAX) &&
              Repeat(size, count, [&](uint64_t done, size_t n) {
                  return pread(descriptor, static_cast<char*>(buffer) + done, n, static_cast<off_t>(offset + done));
              });
    if (bytesRead != nullptr)
        *bytesRead = count;
    return ok || file.Fail();
}

bool LocalFileSystemHandler::Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    int descriptor = Descriptor(file);
    uint64_t count = 0;
    bool ok = descriptor >= 0 && Repeat(size, count, [&](uint64_t done, size_t n) {
                  return read(descriptor, static_cast<char*>(buffer) + done, n);
              });
    if (bytesRead != nullptr)
        *bytesRead = count;
    return ok || file.Fail();
}

bool LocalFileSystemHandler::Write(FileRecord& file, uint64_t offset, uint64_t size, const void* data,
                                   uint64_t* bytesWritten)
{
    int descriptor = Descriptor(file);
    uint64_t count = 0;
    bool ok = descriptor >= 0 && offset <= static_cast<uint64_t>(INT64_MAX) &&
              Repeat(size, count, [&](uint64_t done, size_t n) {
                  return pwrite(descriptor, static_cast<const char*>(data) + done, n, static_cast<off_t>(offset + done));
              });
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return (ok && count == size) || file.Fail();
}

bool LocalFileSystemHandler::Write(FileRecord& file, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    int descriptor = Descriptor(file);
    uint64_t count = 0;
    bool ok = descriptor >= 0 && Repeat(size, count, [&](uint64_t done, size_t n) {
                  return write(descriptor, static_cast<const char*>(data) + done, n);
              });
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return (ok && count == size) || file.Fail();
}

bool LocalFileSystemHandler::Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin)
{
    int descriptor = Descriptor(file);
    if (descriptor < 0)
        return file.Fail();
    off_t target;
    int whence = SEEK_SET;
    switch (origin)
    {
        case kFileSeekBegin: target = offset; break;
        case kFileSeekCurrent: target = offset; whence = SEEK_CUR; break;
        case kFileSeekEnd:
        {
            struct stat info;
            if (fstat(descriptor, &info) != 0 || offset > info.st_size)
                return file.Fail();
            target = info.st_size - offset;
            break;
        }
        default: return file.Fail();
    }
    return lseek(descriptor, target, whence) >= 0 || file.Fail();
}

uint64_t LocalFileSystemHandler::Position(const FileRecord& file)
{
    int descriptor = Descriptor(file);
    off_t position = descriptor >= 0 ? lseek(descriptor, 0, SEEK_CUR) : -1;
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

bool LocalFileSystemHandler::Lock(FileRecord& file, FileLockMode mode)
{
    int descriptor = Descriptor(file);
    if (descriptor < 0)
        return file.Fail();
    int operation = mode == kFileUnlock ? LOCK_UN : (mode | LOCK_NB);
    int result;
    do
        result = flock(descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LocalFileSystemHandler::SetLength(const FileRecord& file, uint64_t length)
{
    return file.IsValid() && length <= static_cast<uint64_t>(INT64_MAX) &&
           truncate(file.GetPath(), static_cast<off_t>(length)) == 0;
}

uint64_t LocalFileSystemHandler::Size(const FileRecord& file)
{
    struct stat info;
    int descriptor = Descriptor(file);
    bool known = descriptor >= 0 ? fstat(descriptor, &info) == 0 : StatPath(file, info);
    return known && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
}

core::string LocalFileSystemHandler::ToAbsolute(const char* path)
{
    if (path[0] == '/')
        return core::string(path);
    if (path[0] == '~' && (path[1] == '\0' || path[1] == '/'))
        return AppendPathName(HomeFolder(), path + 1);
    if (m_CurrentDirectory.empty())
        return core::string(path);
    return AppendPathName(m_CurrentDirectory, path);
}

bool LocalFileSystemHandler::IsDirectory(const FileRecord& file)
{
    struct stat info;
    return StatPath(file, info) && S_ISDIR(info.st_mode);
}

bool LocalFileSystemHandler::CreateDirectory(const FileRecord& file)
{
    return file.IsValid() && mkdir(file.GetPath(), 0755) == 0;
}

bool LocalFileSystemHandler::Delete(const FileRecord& file, bool recursive)
{
    if (!file.IsValid())
        return false;
    struct stat info;
    if (lstat(file.GetPath(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(file.GetPath()) == 0;
    return recursive ? DeleteTree(file.GetPath()) : rmdir(file.GetPath()) == 0;
}

bool LocalFileSystemHandler::Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags)
{
    if (!IsDirectory(file))
        return false;
    std::string path(file.GetPath(), file.GetPathLength());
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    ListDirectory(path, listing, recursive, flags);
    return true;
}

bool LocalFileSystemHandler::Exists(const FileRecord& file)
{
    return file.IsValid() && access(file.GetPath(), F_OK) == 0;
}

bool LocalFileSystemHandler::CreateAsFile(const FileRecord& file)
{
    if (!file.IsValid())
        return false;
    int descriptor = open(file.GetPath(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

bool LocalFileSystemHandler::SetFlags(const FileRecord& file, uint32_t mask, uint32_t values)
{
    return file.IsValid();
}

bool LocalFileSystemHandler::IsInUse(const FileRecord& file)
{
    if (!file.IsValid())
        return false;
    if (!IsDirectory(file))
        return IsFileInUse(file.GetPath());
    FileListing listing;
    Enumerate(file, listing, true, kFileEnumerateAll);
    for (const FileListingEntry& entry : listing)
    {
        if (!entry.isDirectory && IsFileInUse(entry.path.c_str()))
            return true;
    }
    return false;
}
