#include "Runtime/VirtualFileSystem/MemoryFileSystemHandler.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

struct MemoryFileSystemHandler::OpenFile
{
    Bytes bytes;
    uint64_t position;
    FilePermission permission;
};

MemoryFileSystemHandler::MemoryFileSystemHandler(std::string_view prefix) : m_Prefix(prefix), m_Root(prefix)
{
    while (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
}

std::string MemoryFileSystemHandler::Key(const FileRecord& file)
{
    std::string key(file.GetPath(), file.GetPathLength());
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    return key;
}

bool MemoryFileSystemHandler::HandlesPath(const char* path)
{
    return !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool MemoryFileSystemHandler::IsDirectoryLocked(const std::string& key) const
{
    if (key == m_Root || m_Directories.count(key) != 0)
        return true;
    std::string below = key + "/";
    auto file = m_Files.lower_bound(below);
    if (file != m_Files.end() && file->first.compare(0, below.size(), below) == 0)
        return true;
    auto directory = m_Directories.lower_bound(below);
    return directory != m_Directories.end() && directory->compare(0, below.size(), below) == 0;
}

bool MemoryFileSystemHandler::ExistsLocked(const std::string& key) const
{
    return m_Files.count(key) != 0 || IsDirectoryLocked(key);
}

bool MemoryFileSystemHandler::ParentIsDirectoryLocked(const std::string& key) const
{
    size_t slash = key.rfind('/');
    return slash != std::string::npos && slash >= m_Root.size() && IsDirectoryLocked(key.substr(0, slash));
}

bool MemoryFileSystemHandler::Open(FileRecord& file, FilePermission permission, uint32_t flags)
{
    if (file.GetHandlerData() != nullptr)
        Close(file);
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_OpenCount;
    std::string key = Key(file);
    if (!file.IsValid() || !HandlesPath(key.c_str()) || IsDirectoryLocked(key))
        return file.Fail();
    auto found = m_Files.find(key);
    if (found == m_Files.end())
    {
        if (permission == kFileRead || !ParentIsDirectoryLocked(key))
            return file.Fail();
        found = m_Files.emplace(key, std::make_shared<std::vector<uint8_t>>()).first;
    }
    if (permission == kFileWrite)
        found->second->clear();
    OpenFile* open = VELMO_NEW(OpenFile, kMemFile)();
    open->bytes = found->second;
    open->position = permission == kFileAppend ? found->second->size() : 0;
    open->permission = permission;
    file.SetHandlerData(open);
    file.SetError(kFileErrorNone);
    return true;
}

bool MemoryFileSystemHandler::Close(FileRecord& file)
{
    OpenFile* open = static_cast<OpenFile*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        open->bytes.reset();
    }
    VELMO_DELETE(open, kMemFile);
    file.SetHandlerData(nullptr);
    return true;
}

void MemoryFileSystemHandler::Detach(FileRecord& file)
{
    if (file.GetHandlerData() != nullptr)
        Close(file);
}

bool MemoryFileSystemHandler::TransferAt(FileRecord& file, uint64_t offset, uint64_t size, void* read,
                                         const void* written, uint64_t* count, bool movePosition)
{
    if (count != nullptr)
        *count = 0;
    OpenFile* open = static_cast<OpenFile*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<uint8_t>& bytes = *open->bytes;
    uint64_t done = 0;
    if (read != nullptr)
    {
        if (open->permission != kFileRead && open->permission != kFileReadWrite)
            return file.Fail();
        done = offset < bytes.size() ? std::min<uint64_t>(size, bytes.size() - offset) : 0;
        if (done != 0)
            std::memcpy(read, bytes.data() + offset, static_cast<size_t>(done));
    }
    else
    {
        if (open->permission == kFileRead)
            return file.Fail();
        if (open->permission == kFileAppend)
            offset = bytes.size();
        if (size > UINT64_MAX - offset || offset + size > bytes.max_size())
            return file.Fail();
        if (bytes.size() < offset + size)
            bytes.resize(static_cast<size_t>(offset + size), 0);
        if (size != 0)
            std::memcpy(bytes.data() + offset, written, static_cast<size_t>(size));
        done = size;
    }
    if (movePosition)
        open->position = offset + done;
    if (count != nullptr)
        *count = done;
    return true;
}

bool MemoryFileSystemHandler::Read(FileRecord& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return TransferAt(file, offset, size, buffer, nullptr, bytesRead, false);
}

bool MemoryFileSystemHandler::Read(FileRecord& file, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return TransferAt(file, Position(file), size, buffer, nullptr, bytesRead, true);
}

bool MemoryFileSystemHandler::Write(FileRecord& file, uint64_t offset, uint64_t size, const void* data,
                                    uint64_t* bytesWritten)
{
    return TransferAt(file, offset, size, nullptr, data, bytesWritten, false);
}

bool MemoryFileSystemHandler::Write(FileRecord& file, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return TransferAt(file, Position(file), size, nullptr, data, bytesWritten, true);
}

bool MemoryFileSystemHandler::Seek(FileRecord& file, int64_t offset, FileSeekOrigin origin)
{
    OpenFile* open = static_cast<OpenFile*>(file.GetHandlerData());
    if (open == nullptr)
        return file.Fail();
    std::lock_guard<std::mutex> lock(m_Mutex);
    int64_t length = static_cast<int64_t>(open->bytes->size());
    int64_t target;
    switch (origin)
    {
        case kFileSeekBegin: target = offset; break;
        case kFileSeekCurrent: target = static_cast<int64_t>(open->position) + offset; break;
        case kFileSeekEnd: target = length - offset; break;
        default: return file.Fail();
    }
    if (target < 0)
        return file.Fail();
    open->position = static_cast<uint64_t>(target);
    return true;
}

uint64_t MemoryFileSystemHandler::Position(const FileRecord& file)
{
    const OpenFile* open = static_cast<const OpenFile*>(file.GetHandlerData());
    std::lock_guard<std::mutex> lock(m_Mutex);
    return open != nullptr ? open->position : 0;
}

bool MemoryFileSystemHandler::Lock(FileRecord& file, FileLockMode mode)
{
    return file.GetHandlerData() != nullptr || file.Fail();
}

bool MemoryFileSystemHandler::SetLength(const FileRecord& file, uint64_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Files.find(Key(file));
    if (found == m_Files.end())
        return false;
    found->second->resize(static_cast<size_t>(length), 0);
    return true;
}

uint64_t MemoryFileSystemHandler::Size(const FileRecord& file)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (const OpenFile* open = static_cast<const OpenFile*>(file.GetHandlerData()))
        return open->bytes->size();
    auto found = m_Files.find(Key(file));
    return found != m_Files.end() ? found->second->size() : 0;
}

bool MemoryFileSystemHandler::IsDirectory(const FileRecord& file)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return file.IsValid() && IsDirectoryLocked(Key(file));
}

bool MemoryFileSystemHandler::CreateDirectory(const FileRecord& file)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string key = Key(file);
    if (!file.IsValid() || ExistsLocked(key) || !ParentIsDirectoryLocked(key))
        return false;
    m_Directories.insert(key);
    return true;
}

bool MemoryFileSystemHandler::Delete(const FileRecord& file, bool recursive)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string key = Key(file);
    if (m_Files.erase(key) != 0)
        return true;
    if (key == m_Root || !IsDirectoryLocked(key))
        return false;
    std::string below = key + "/";
    auto firstFile = m_Files.lower_bound(below);
    auto firstDirectory = m_Directories.lower_bound(below);
    bool empty = (firstFile == m_Files.end() || firstFile->first.compare(0, below.size(), below) != 0) &&
                 (firstDirectory == m_Directories.end() || firstDirectory->compare(0, below.size(), below) != 0);
    if (!empty && !recursive)
        return false;
    while (firstFile != m_Files.end() && firstFile->first.compare(0, below.size(), below) == 0)
        firstFile = m_Files.erase(firstFile);
    while (firstDirectory != m_Directories.end() && firstDirectory->compare(0, below.size(), below) == 0)
        firstDirectory = m_Directories.erase(firstDirectory);
    m_Directories.erase(key);
    return true;
}

bool MemoryFileSystemHandler::Enumerate(const FileRecord& file, FileListing& listing, bool recursive, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string key = Key(file);
    if (!file.IsValid() || !IsDirectoryLocked(key))
        return false;
    // Every path below the directory, files and directories (explicit or implied), in order.
    std::string below = key + "/";
    std::set<std::string> paths;
    auto add = [&](const std::string& path) {
        if (path.compare(0, below.size(), below) != 0)
            return;
        for (size_t slash = path.find('/', below.size()); slash != std::string::npos; slash = path.find('/', slash + 1))
            paths.insert(path.substr(0, slash));
        paths.insert(path);
    };
    for (const auto& entry : m_Files)
        add(entry.first);
    for (const std::string& directory : m_Directories)
        add(directory);
    for (const std::string& path : paths)
    {
        bool direct = path.find('/', below.size()) == std::string::npos;
        bool isDirectory = m_Files.count(path) == 0;
        if ((direct || recursive) && (isDirectory || (flags & kFileEnumerateDirectoriesOnly) == 0))
            listing.push_back({core::string(path.c_str()), isDirectory});
    }
    return true;
}

bool MemoryFileSystemHandler::Exists(const FileRecord& file)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return file.IsValid() && ExistsLocked(Key(file));
}

bool MemoryFileSystemHandler::CreateAsFile(const FileRecord& file)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string key = Key(file);
    if (!file.IsValid() || ExistsLocked(key) || !ParentIsDirectoryLocked(key))
        return false;
    m_Files.emplace(key, std::make_shared<std::vector<uint8_t>>());
    return true;
}

bool MemoryFileSystemHandler::SetFlags(const FileRecord& file, uint32_t mask, uint32_t values)
{
    return file.IsValid();
}

void MemoryFileSystemHandler::SetFile(std::string_view path, std::string_view bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Files[std::string(path)] = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
}
