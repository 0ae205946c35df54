#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include <cstring>

ArchiveFileDataSource::~ArchiveFileDataSource()
{
    m_File.Close();
}

bool ArchiveFileDataSource::Open(std::string_view path, uint64_t byteOffset)
{
    m_Path.assign(path);
    if (!m_Record.SetPath(path) || !m_File.Open(m_Record, kFileRead))
        return false;
    uint64_t fileSize = m_File.Size();
    if (byteOffset > fileSize)
    {
        m_File.Close();
        return false;
    }
    m_Base = byteOffset;
    m_Size = fileSize - byteOffset;
    return true;
}

bool ArchiveFileDataSource::Read(uint64_t offset, uint64_t size, void* buffer)
{
    if (offset > m_Size || size > m_Size - offset)
        return false;
    if (size == 0)
        return true;
    std::lock_guard<std::mutex> lock(m_Lock);
    uint64_t read = 0;
    return m_File.Read(m_Base + offset, size, buffer, &read) && read == size;
}

ArchiveMemoryDataSource::ArchiveMemoryDataSource(const void* bytes, size_t size, std::string_view name)
    : m_Bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size)
{
    m_Size = size;
    m_Path.assign(name);
}

bool ArchiveMemoryDataSource::Read(uint64_t offset, uint64_t size, void* buffer)
{
    if (offset > m_Size || size > m_Size - offset)
        return false;
    if (size != 0)
        std::memcpy(buffer, m_Bytes.data() + offset, static_cast<size_t>(size));
    return true;
}
