#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include <cstring>
#include <mutex>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveMessages.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

struct ArchiveFileSystem::OpenEntry
{
    ArchiveStorageReader* reader; // holds a reference
    size_t entry;
    uint64_t position;
};

namespace
{
// The path without its prefix and without trailing "/".
std::string_view RelativePath(std::string_view path)
{
    path.remove_prefix(kArchivePathPrefix.size());
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

std::string FullPath(std::string_view directory, std::string_view entry)
{
    std::string path(kArchivePathPrefix);
    path += directory;
    if (!entry.empty())
    {
        path += '/';
        path += entry;
    }
    return path;
}
} // namespace

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& mounted : m_Mounted)
        mounted.second->Release();
}

bool ArchiveFileSystem::Mount(ArchiveStorageReader& reader)
{
    {
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        if (m_Mounted.emplace(reader.GetDirectoryName(), &reader).second)
        {
            reader.AddRef();
            return true;
        }
    }
    ErrorString(FormatString(kArchiveMountPointTaken, GetArchiveMountPoint(reader).c_str()).c_str());
    return false;
}

void ArchiveFileSystem::Unmount(ArchiveStorageReader& reader)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    auto found = m_Mounted.find(reader.GetDirectoryName());
    if (found == m_Mounted.end() || found->second != &reader)
        return;
    m_Mounted.erase(found);
    // This may destroy the reader, which touches nothing of the file system.
    reader.Release();
}

bool ArchiveFileSystem::IsMounted(const ArchiveStorageReader& reader)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    auto found = m_Mounted.find(reader.GetDirectoryName());
    return found != m_Mounted.end() && found->second == &reader;
}

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    return std::strncmp(path, kArchivePathPrefix.data(), kArchivePathPrefix.size()) == 0;
}

ArchiveFileSystem::Location ArchiveFileSystem::LocateLocked(std::string_view path) const
{
    Location location;
    if (path.substr(0, kArchivePathPrefix.size()) != kArchivePathPrefix)
        return location;
    std::string_view relative = RelativePath(path);
    if (relative.empty())
    {
        location.root = true;
        return location;
    }
    size_t slash = relative.find('/');
    auto found = m_Mounted.find(relative.substr(0, slash));
    if (found == m_Mounted.end())
        return location;
    if (slash == std::string_view::npos)
    {
        location.reader = found->second;
        return location;
    }
    int entry = found->second->FindEntry(relative.substr(slash + 1));
    if (entry >= 0)
    {
        location.reader = found->second;
        location.entry = entry;
    }
    return location;
}

bool ArchiveFileSystem::Open(FileRecord& file, FilePermission permission, uint32_t flags)
{
    if (file.GetHandlerData() != nullptr)
        Close(file);
    if (permission != kFileRead)
        return file.Fail(kFileErrorNotSupported);
    OpenEntry* open;
    {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        Location location = LocateLocked(std::string_view(file.GetPath(), file.GetPathLength()));
        if (location.entry < 0)
            return file.Fail();
        location.reader->AddRef();
        open = VELMO_NEW(OpenEntry, kMemFile)(OpenEntry{location.reader, static_cast<size_t>(location.entry), 0});
    }
    file.SetHandlerData(open);
    file.SetError(kFileErrorNone);
    return true;
}

bool ArchiveFileSystem::Close(FileRecord& file)
{
    OpenEntry* open = static_cast<OpenEntry*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    open->reader->Release();
    VELMO_DELETE(open, kMemFile);
    file.SetHandlerData(nullptr);
    return true;
}

void ArchiveFileSystem::Detach(FileRecord& file)
{
    if (file.GetHandlerData() != nullptr)
        Close(file);
}

bool ArchiveFileSystem::Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    OpenEntry* open = static_cast<OpenEntry*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    return open->reader->ReadEntry(open->entry, offset, size, buffer, bytesRead) || file.Fail();
}

bool ArchiveFileSystem::Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    OpenEntry* open = static_cast<OpenEntry*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    uint64_t read = 0;
    bool ok = open->reader->ReadEntry(open->entry, open->position, size, buffer, &read);
    open->position += read;
    if (bytesRead != nullptr)
        *bytesRead = read;
    return ok || file.Fail();
}

bool ArchiveFileSystem::Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin)
{
    OpenEntry* open = static_cast<OpenEntry*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    int64_t length = static_cast<int64_t>(open->reader->GetEntry(open->entry).size);
    int64_t base;
    switch (origin)
    {
        case kFileSeekBegin: base = 0; break;
        case kFileSeekCurrent: base = static_cast<int64_t>(open->position); break;
        // The offset counts back from the end.
        case kFileSeekEnd:
            base = length;
            if (offset == INT64_MIN)
                return file.Fail();
            offset = -offset;
            break;
        default: return file.Fail();
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return file.Fail();
    open->position = static_cast<uint64_t>(target);
    return true;
}

uint64_t ArchiveFileSystem::Position(const FileRecord& file)
{
    const OpenEntry* open = static_cast<const OpenEntry*>(file.GetHandlerData());
    return open != nullptr ? open->position : 0;
}

uint64_t ArchiveFileSystem::Size(const FileRecord& file)
{
    if (const OpenEntry* open = static_cast<const OpenEntry*>(file.GetHandlerData()))
        return open->reader->GetEntry(open->entry).size;
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    Location location = LocateLocked(std::string_view(file.GetPath(), file.GetPathLength()));
    return location.entry >= 0 ? location.reader->GetEntry(location.entry).size : 0;
}

bool ArchiveFileSystem::Exists(const FileRecord& file)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    Location location = LocateLocked(std::string_view(file.GetPath(), file.GetPathLength()));
    return location.root || location.reader != nullptr;
}

bool ArchiveFileSystem::IsDirectory(const FileRecord& file)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    Location location = LocateLocked(std::string_view(file.GetPath(), file.GetPathLength()));
    return location.root || (location.reader != nullptr && location.entry < 0);
}

bool ArchiveFileSystem::Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    Location location = LocateLocked(std::string_view(file.GetPath(), file.GetPathLength()));
    if (!location.root && (location.reader == nullptr || location.entry >= 0))
        return false;
    auto listEntries = [&](const std::string& directory, const ArchiveStorageReader& reader) {
        if ((flags & kFileEnumerateDirectoriesOnly) != 0)
            return;
        for (uint32_t index : reader.GetLayout().entriesByName)
            listing.push_back({core::string(FullPath(directory, reader.GetEntry(index).name).c_str()), false});
    };
    if (!location.root)
    {
        listEntries(location.reader->GetDirectoryName(), *location.reader);
        return true;
    }
    for (const auto& mounted : m_Mounted)
    {
        listing.push_back({core::string(FullPath(mounted.first, std::string_view()).c_str()), true});
        if (recursive)
            listEntries(mounted.first, *mounted.second);
    }
    return true;
}

ArchiveFileSystem& GetArchiveFileSystem()
{
    static ArchiveFileSystem* sFileSystem = [] {
        ArchiveFileSystem* fileSystem = VELMO_NEW(ArchiveFileSystem, kMemFile)();
        GetFileSystem().MountHandler(fileSystem);
        return fileSystem;
    }();
    return *sFileSystem;
}
