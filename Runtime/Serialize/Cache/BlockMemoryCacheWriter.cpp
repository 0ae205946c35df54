#include "Runtime/Serialize/Cache/BlockMemoryCacheWriter.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    Resize(0);
}

void BlockMemoryCacheWriter::Resize(size_t n)
{
    for (size_t i = n; i < m_Blocks.size(); ++i)
        VELMO_FREE(m_Label, m_Blocks[i]);
    size_t old = m_Blocks.size();
    if (m_Blocks.capacity() < n)
        m_Blocks.reserve(std::max(n, m_Blocks.capacity() * 2));
    m_Blocks.resize_uninitialized(n);
    for (size_t i = old; i < n; ++i)
    {
        m_Blocks[i] = static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
        std::memset(m_Blocks[i], 0, kBlockSize);
    }
}

void BlockMemoryCacheWriter::LockBlock(int32_t block, uint8_t*& begin, uint8_t*& end)
{
    Resize(std::max(m_Blocks.size(), static_cast<size_t>(block) + 1));
    ++m_LockCount;
    begin = m_Blocks[block];
    end = begin + kBlockSize;
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_Size = size;
    Resize(static_cast<size_t>(size / kBlockSize) + 1);
    return true;
}
