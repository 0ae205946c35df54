#include "Runtime/Serialize/Cache/MemoryCacheWriter.h"
#include <algorithm>

void MemoryCacheWriter::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    size_t blockEnd = (static_cast<size_t>(block) + 1) * kBlockSize;
    if (m_Data.size() < blockEnd)
    {
        if (m_Data.capacity() < blockEnd)
            m_Data.reserve(std::max(blockEnd, m_Data.capacity() * 2));
        m_Data.resize_initialized(blockEnd, 0);
    }
    ++m_LockCount;
    begin = m_Data.data() + static_cast<size_t>(block) * kBlockSize;
    end = begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_Data.resize_initialized(static_cast<size_t>(size), 0);
    return true;
}
