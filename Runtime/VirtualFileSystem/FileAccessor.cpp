#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileRecord.h"

FileSystemHandler* FileAccessor::Handler() const
{
    return m_File != nullptr ? m_File->GetIOHandler() : nullptr;
}

bool FileAccessor::Open(FileRecord& file, FilePermission permission, uint32_t flags)
{
    Close();
    FileSystemHandler* handler = file.GetIOHandler();
    if (handler == nullptr || !handler->Open(file, permission, flags))
        return false;
    m_File = &file;
    return true;
}

bool FileAccessor::Close()
{
    if (m_File == nullptr)
        return true;
    FileSystemHandler* handler = Handler();
    FileRecord* file = m_File;
    m_File = nullptr;
    return handler->Close(*file);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->Read(*m_File, size, buffer, bytesRead);
}

bool FileAccessor::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->Read(*m_File, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->Write(*m_File, size, data, bytesWritten);
}

bool FileAccessor::Write(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->Write(*m_File, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(uint64_t position)
{
    return position <= static_cast<uint64_t>(INT64_MAX) && Seek(static_cast<int64_t>(position), kFileSeekBegin);
}

bool FileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->Seek(*m_File, offset, origin);
}

uint64_t FileAccessor::Position() const
{
    FileSystemHandler* handler = Handler();
    return handler != nullptr ? handler->Position(*m_File) : 0;
}

uint64_t FileAccessor::Size() const
{
    FileSystemHandler* handler = Handler();
    return handler != nullptr ? handler->Size(*m_File) : 0;
}

bool FileAccessor::Lock(FileLockMode mode)
{
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->Lock(*m_File, mode);
}

bool FileAccessor::IsLocked()
{
    FileSystemHandler* handler = Handler();
    return handler != nullptr && handler->IsInUse(*m_File);
}
