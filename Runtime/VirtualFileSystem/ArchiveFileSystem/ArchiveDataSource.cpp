#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveDataSource.h"
#include <cstring>

ArchiveFileDataSource::~ArchiveFileDataSource()
{
    m_File.Close();
}

bool ArchiveFileDataSource::Open(std::string_view path, uint64_t byteOffset)
{
    m_Path.assign(path);
    m_Base = byteOffset;
    if (!m_Record.SetPath(path) || !m_File.Open(m_Record, kFileRead))
        return false;
    uint64_t fileSize = m_File.Size();
    if (byteOffset > fileSize)
    {
        m_File.Close();
        return false;
    }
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

const uint8_t* ArchiveMemoryDataSource::View(uint64_t offset, uint64_t size)
{
    return offset <= m_Size && size <= m_Size - offset ? m_Bytes.data() + offset : nullptr;
}

bool ArchiveMemoryDataSource::Read(uint64_t offset, uint64_t size, void* buffer)
{
    const uint8_t* bytes = View(offset, size);
    if (bytes == nullptr)
        return false;
    if (size != 0)
        std::memcpy(buffer, bytes, static_cast<size_t>(size));
    return true;
}
