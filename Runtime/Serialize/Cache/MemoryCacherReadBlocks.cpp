#include "Runtime/Serialize/Cache/MemoryCacherReadBlocks.h"
#include <algorithm>
#include <cstring>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, int32_t totalSize, uint64_t blockSize)
    : m_Blocks(blocks), m_TotalSize(totalSize > 0 ? static_cast<uint64_t>(totalSize) : 0), m_BlockSize(blockSize)
{
}

bool MemoryCacherReadBlocks::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    if (block < 0 || m_Blocks == nullptr || m_BlockSize == 0 || start >= m_TotalSize)
    {
        // Past the end: an empty block, never an entry beyond the array.
        begin = end = nullptr;
        return true;
    }
    begin = m_Blocks[block];
    end = begin + std::min(m_BlockSize, m_TotalSize - start);
    return true;
}

bool MemoryCacherReadBlocks::ReadDirect(void* destination, uint64_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_BlockSize == 0 || position > m_TotalSize || size > m_TotalSize - position)
    {
        if (size != 0)
            std::memset(out, 0, size);
        return false;
    }
    uint64_t offset = position % m_BlockSize;
    for (uint64_t block = position / m_BlockSize; size != 0; ++block, offset = 0)
    {
        uint8_t* begin;
        uint8_t* end;
        LockBlock(static_cast<int32_t>(block), begin, end);
        size_t take = static_cast<size_t>(std::min<uint64_t>(size, static_cast<uint64_t>(end - begin) - offset));
        std::memcpy(out, begin + offset, take);
        UnlockBlock(static_cast<int32_t>(block));
        out += take;
        size -= take;
    }
    return true;
}
