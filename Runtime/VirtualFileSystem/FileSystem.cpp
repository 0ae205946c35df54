#include "Runtime/VirtualFileSystem/FileSystem.h"
#include <algorithm>
#include <mutex>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"

FileSystem::FileSystem() : m_Local(VELMO_NEW(LocalFileSystemHandler, kMemFile)()) {}

FileSystem::~FileSystem()
{
    VELMO_DELETE(m_Local, kMemFile);
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (handler == nullptr || handler == m_Local ||
        std::find(m_Handlers.begin(), m_Handlers.end(), handler) != m_Handlers.end())
        return false;
    m_Handlers.push_back(handler);
    return true;
}

void FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    m_Handlers.erase(std::remove(m_Handlers.begin(), m_Handlers.end(), handler), m_Handlers.end());
}

FileSystemHandler* FileSystem::GetHandlerForPath(const char* path)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->HandlesPath(path))
            return *it;
    }
    return m_Local;
}

core::string FileSystem::ToAbsolute(std::string_view path)
{
    std::string text(path);
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->IsAbsolute(text.c_str()))
            return core::string(path);
    }
    if (m_Local->IsAbsolute(text.c_str()))
        return core::string(path);
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        if ((*it)->HandlesPath(text.c_str()))
            return (*it)->ToAbsolute(text.c_str());
    }
    return m_Local->ToAbsolute(text.c_str());
}

bool FileSystem::IsAbsolute(std::string_view path)
{
    std::string text(path);
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    for (FileSystemHandler* handler : m_Handlers)
    {
        if (handler->IsAbsolute(text.c_str()))
            return true;
    }
    return m_Local->IsAbsolute(text.c_str());
}

core::string FileSystem::SetCurrentDirectory(std::string_view path)
{
    if (path.size() > FileRecord::kMaxPathLength)
    {
        // Logged outside the lock: a log handler may ask the file system for something.
        std::string shown(path);
        ErrorString(FormatString(kPathTooLong, shown.c_str(), int(FileRecord::kMaxPathLength)).c_str());
        return GetCurrentDirectory();
    }
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    core::string previous = m_Local->GetCurrentDirectory();
    m_Local->SetCurrentDirectory(path);
    return previous;
}

core::string FileSystem::GetCurrentDirectory()
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return m_Local->GetCurrentDirectory();
}

namespace
{
FileSystem* gFileSystem = nullptr;
std::once_flag gFileSystemOnce;
} // namespace

void CreateEngineFileSystem()
{
    std::call_once(gFileSystemOnce, [] { gFileSystem = VELMO_NEW(FileSystem, kMemFile)(); });
}

FileSystem& GetFileSystem()
{
    CreateEngineFileSystem();
    return *gFileSystem;
}
