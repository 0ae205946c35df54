#include "Runtime/Serialize/Cache/CachedBlockWriter.h"
#include <algorithm>
#include "Runtime/Serialize/Cache/CacheWriterBase.h"

void CachedBlockWriter::InitWrite(CacheWriterBase& writer)
{
    m_Writer = &writer;
    m_BlockSize = writer.GetBlockSize();
    m_Block = -1;
    MoveToBlock(0);
}

void CachedBlockWriter::MoveToBlock(int32_t block)
{
    if (m_Block >= 0)
        m_Writer->UnlockBlock(m_Block);
    m_Block = block;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Writer->LockBlock(block, begin, end);
    m_BlockBegin = begin;
    m_BlockEnd = end;
    m_Cursor = begin;
}

void CachedBlockWriter::SetPosition(uint64_t position)
{
    uint64_t block = m_BlockSize != 0 ? position / m_BlockSize : 0;
    if (static_cast<int32_t>(block) != m_Block)
        MoveToBlock(static_cast<int32_t>(block));
    m_Cursor = m_BlockBegin + (position - block * m_BlockSize);
}

void CachedBlockWriter::WriteSlow(const void* source, size_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t position = GetPosition();
    size_t first = m_BlockEnd > m_Cursor ? std::min(n, static_cast<size_t>(m_BlockEnd - m_Cursor)) : 0;
    if (first != 0)
        std::memcpy(m_Cursor, in, first);
    SetPosition(position + n);
    if (n != first)
        std::memcpy(m_BlockBegin, in + first, n - first);
}

void CachedBlockWriter::WriteBeyondBlock(const void* source, size_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    size_t piece = m_BlockSize != 0 ? static_cast<size_t>(m_BlockSize) : n;
    while (n != 0)
    {
        size_t take = std::min(n, piece);
        WriteSlow(in, take);
        in += take;
        n -= take;
    }
}

void CachedBlockWriter::Align()
{
    while ((static_cast<uintptr_t>(m_Cursor - m_BlockBegin) & 3) != 0)
        WriteByte(0);
}

bool CachedBlockWriter::CompleteWriting()
{
    uint64_t position = GetPosition();
    if (m_Block >= 0)
        m_Writer->UnlockBlock(m_Block);
    m_Block = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    return m_Writer->CompleteWriting(position);
}
