#include "Runtime/Serialize/SerializedFile/MemoryFileReader.h"
#include <algorithm>
#include <cstring>

MemoryFileReader::MemoryFileReader(const uint8_t* data, size_t size, const char* path, uint64_t blockSize)
    : m_Bytes(kMemSerialization), m_Path(path), m_BlockSize(blockSize != 0 ? blockSize : 4096)
{
    m_Bytes.assign(data, data + size);
}

bool MemoryFileReader::ReadDirect(void* destination, uint64_t position, size_t size)
{
    if (position > m_Bytes.size() || size > m_Bytes.size() - position)
    {
        memset(destination, 0, size);
        return false;
    }
    if (size != 0)
        memcpy(destination, m_Bytes.data() + position, size);
    return true;
}

bool MemoryFileReader::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    const uint64_t start = static_cast<uint64_t>(block < 0 ? 0 : block) * m_BlockSize;
    begin = m_Bytes.data() + std::min<uint64_t>(start, m_Bytes.size());
    end = m_Bytes.data() + std::min<uint64_t>(start + m_BlockSize, m_Bytes.size());
    return true;
}
