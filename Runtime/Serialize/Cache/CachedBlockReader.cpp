#include "Runtime/Serialize/Cache/CachedBlockReader.h"
#include <algorithm>
#include <climits>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Cache/CacheReaderBase.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/VirtualFileSystem/FileMessages.h"

void CachedBlockReader::Reset()
{
    m_Cursor = nullptr;
    m_BlockBegin = nullptr;
    m_BlockEnd = nullptr;
    m_Reader = nullptr;
    m_Block = -1;
    m_BlockSize = 0;
    m_RangeBegin = 0;
    m_RangeEnd = 0;
    m_Failed = false;
    for (ResourceImage*& image : m_ResourceImages)
        image = nullptr;
}

void CachedBlockReader::SetResourceImages(ResourceImage* const images[kResourceImageCount])
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = images != nullptr ? images[i] : nullptr;
}

void CachedBlockReader::InitRead(CacheReaderBase& reader, uint64_t position, uint64_t size)
{
    if (m_Reader != nullptr && m_Block >= 0)
        m_Reader->UnlockBlock(m_Block);
    m_Reader = &reader;
    m_BlockSize = reader.GetBlockSize();
    m_RangeBegin = position;
    m_RangeEnd = size > UINT64_MAX - position ? UINT64_MAX : position + size;
    m_Failed = false;
    m_Block = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;

    uint64_t block = m_BlockSize != 0 ? position / m_BlockSize : 0;
    if (block > static_cast<uint64_t>(INT32_MAX))
    {
        Fail(kFileCorruptOutOfBounds);
        return;
    }
    bool read = MoveToBlock(static_cast<int32_t>(block));
    // The first block shows no bytes past the range.
    uint64_t blockStart = block * m_BlockSize;
    if (m_RangeEnd - blockStart < static_cast<uint64_t>(m_BlockEnd - m_BlockBegin))
        m_BlockEnd = m_BlockBegin + (m_RangeEnd - blockStart);
    if (!read)
    {
        m_Cursor = m_BlockBegin + (position - blockStart);
        Fail(kFileCorruptReadFailed);
        return;
    }
    SetPosition(position);
}

bool CachedBlockReader::MoveToBlock(int32_t block)
{
    if (m_Block >= 0)
        m_Reader->UnlockBlock(m_Block);
    m_Block = block;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    bool read = m_Reader->LockBlock(block, begin, end);
    m_BlockBegin = begin;
    m_BlockEnd = end;
    m_Cursor = begin;
    return read;
}

void CachedBlockReader::Fail(const char* format)
{
    if (m_Reader != nullptr)
        ErrorString(FormatString(format, m_Reader->GetPath().c_str()).c_str());
    else
        ErrorString(kCursorNotBound);
    m_Failed = true;
    // No byte is left in the window, so every later read takes a slow path, which reads zeros.
    m_BlockEnd = m_Cursor;
}

bool CachedBlockReader::CheckBounds(uint64_t position, uint64_t n)
{
    if (m_Failed)
        return false;
    if (m_Reader == nullptr || m_Block < 0)
    {
        Fail(kCursorNotBound);
        return false;
    }
    uint64_t fileSize = m_Reader->GetFileSize();
    bool pastFile = n > fileSize || position > fileSize - n;
    bool pastRange = n > m_RangeEnd || position > m_RangeEnd - n;
    bool beforeRange = position < m_RangeBegin;
    int violations = int(pastFile) + int(pastRange) + int(beforeRange);
    if (violations == 0)
        return true;
    for (int i = 0; i < violations; ++i)
        Fail(kFileCorruptOutOfBounds);
    return false;
}

void CachedBlockReader::SetPosition(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    uint64_t block = m_BlockSize != 0 ? position / m_BlockSize : 0;
    if (block > static_cast<uint64_t>(INT32_MAX))
    {
        Fail(kFileCorruptOutOfBounds);
        return;
    }
    uint64_t offset = position - block * m_BlockSize;
    if (static_cast<int32_t>(block) != m_Block && !MoveToBlock(static_cast<int32_t>(block)))
    {
        m_Cursor = m_BlockBegin + offset;
        Fail(kFileCorruptReadFailed);
        return;
    }
    m_Cursor = m_BlockBegin + offset;
}

void CachedBlockReader::ReadSlow(void* destination, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = GetPosition();
    if (!CheckBounds(position, n) || n == 0)
    {
        if (n != 0)
            std::memset(out, 0, n);
        return;
    }
    size_t left = n;
    while (left != 0)
    {
        SetPosition(position);
        ptrdiff_t available = m_BlockEnd - m_Cursor;
        if (!m_Failed && available <= 0)
            Fail(kFileCorruptReadFailed); // the reader has fewer bytes than the file size promised
        if (m_Failed)
        {
            std::memset(out, 0, left);
            return;
        }
        size_t take = std::min(left, static_cast<size_t>(available));
        std::memcpy(out, m_Cursor, take);
        m_Cursor += take;
        out += take;
        left -= take;
        position += take;
    }
}

void CachedBlockReader::ReadBeyondBlock(void* destination, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = m_Block >= 0 ? GetPosition() : 0;
    if (!CheckBounds(position, n) || n == 0)
    {
        if (n != 0)
            std::memset(out, 0, n);
        return;
    }
    size_t left = n;
    // The rest of the current block.
    if (m_BlockSize != 0 && position % m_BlockSize != 0 && m_BlockEnd > m_Cursor)
    {
        size_t take = std::min(left, static_cast<size_t>(m_BlockEnd - m_Cursor));
        std::memcpy(out, m_Cursor, take);
        m_Cursor += take;
        out += take;
        left -= take;
        position += take;
    }
    // Whole blocks go from the source straight into the destination.
    if (m_BlockSize != 0 && left >= m_BlockSize)
    {
        uint64_t limit = std::min(m_Reader->GetFileSize(), position + left);
        uint64_t bytes = (limit - position) / m_BlockSize * m_BlockSize;
        if (bytes != 0)
        {
            if (!m_Reader->ReadDirect(out, position, bytes))
            {
                std::memset(out, 0, left);
                Fail(kFileCorruptReadFailed);
                return;
            }
            out += bytes;
            left -= bytes;
            position += bytes;
            SetPosition(position);
        }
    }
    // The remainder through the cache, at most one block at a time.
    while (left != 0)
    {
        size_t piece = m_BlockSize != 0 ? static_cast<size_t>(std::min<uint64_t>(left, m_BlockSize)) : left;
        ReadSlow(out, piece);
        out += piece;
        left -= piece;
    }
}

uint64_t CachedBlockReader::End()
{
    if (m_Reader == nullptr || m_Block < 0)
        return m_RangeBegin;
    uint64_t position = GetPosition();
    CheckBounds(position, 0);
    m_Reader->UnlockBlock(m_Block);
    m_Block = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    return position;
}
