#pragma once
// The read cursor of the streamed transfers: walks the blocks of a CacheReaderBase within the byte
// range of one object. Reads of a few bytes that stay inside the locked block are a test, a copy and
// an increment, inlined at the call site; block changes, bound checks and messages live in the slow
// paths.
//
// Across blocks: absolute position = cursor - block begin + block index * block size. The first block
// of a range shows no bytes past the range end; later blocks show their whole extent (the slow paths'
// bound checks cover the range). The first out-of-bounds read, or a block whose bytes could not be
// read, logs the corrupt-file message and puts the cursor in its failed state: from then on every read
// yields zeros and moves do nothing. The caller learns of it from HasFailed and from the position End
// returns.
#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheReaderBase;
class ResourceImage;

struct CachedBlockReader
{
    static constexpr int kResourceImageCount = 3;

    CachedBlockReader() { Reset(); }

    // Unbound: no reader, no block, not failed, no resource images.
    void Reset();
    // Binds the cursor to the size bytes that start at position, locks the first block and moves
    // there.
    void InitRead(CacheReaderBase& reader, uint64_t position, uint64_t size);
    // The resource images of the file being read, carried for the transfer routines.
    void SetResourceImages(ResourceImage* const images[kResourceImageCount]);
    ResourceImage* GetResourceImage(int index) const { return m_ResourceImages[index]; }

    // n bytes at the cursor.
    void Read(void* destination, size_t n)
    {
        if (m_BlockEnd - m_Cursor >= static_cast<ptrdiff_t>(n))
        {
            if (n != 0) // an empty read may come with no destination
                std::memcpy(destination, m_Cursor, n);
            m_Cursor += n;
            return;
        }
        ReadBeyondBlock(destination, n);
    }
    // One value of 1 to 8 bytes at the cursor, as stored (no byte swapping).
    template <class T> void ReadValue(T& value) { Read(&value, sizeof(T)); }
    uint8_t ReadByte()
    {
        uint8_t value;
        Read(&value, 1);
        return value;
    }
    // n bytes at the cursor across blocks, zeros when they are out of bounds.
    void ReadSlow(void* destination, size_t n);

    // Values at an absolute stream position; the cursor moves there and past the value.
    uint8_t ReadUInt8At(uint64_t position) { return ReadAt<uint8_t>(position); }
    int16_t ReadInt16At(uint64_t position) { return ReadAt<int16_t>(position); }
    uint16_t ReadUInt16At(uint64_t position) { return ReadAt<uint16_t>(position); }
    int32_t ReadInt32At(uint64_t position) { return ReadAt<int32_t>(position); }
    uint32_t ReadUInt32At(uint64_t position) { return ReadAt<uint32_t>(position); }
    int64_t ReadInt64At(uint64_t position) { return ReadAt<int64_t>(position); }
    float ReadFloatAt(uint64_t position) { return ReadAt<float>(position); }

    void Skip(uint64_t n)
    {
        if (n <= static_cast<uint64_t>(PTRDIFF_MAX) && m_BlockEnd - m_Cursor >= static_cast<ptrdiff_t>(n))
            m_Cursor += n;
        else
            SetPosition(n <= UINT64_MAX - GetPosition() ? GetPosition() + n : UINT64_MAX);
    }
    // Raises the cursor's offset inside the block to the next multiple of 4. Block sizes are multiples
    // of 4, so this also aligns the absolute position. No bound check.
    void Align()
    {
        uintptr_t offset = static_cast<uintptr_t>(m_Cursor - m_BlockBegin);
        m_Cursor += ((offset + 3) & ~uintptr_t(3)) - offset;
    }
    void SetPosition(uint64_t position);
    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cursor - m_BlockBegin) + static_cast<uint64_t>(m_Block) * m_BlockSize;
    }
    // Checks the position reached, unlocks the block and unbinds; returns the position (the caller
    // compares it with the end of the object).
    uint64_t End();

    bool HasFailed() const { return m_Failed; }
    CacheReaderBase* GetReader() const { return m_Reader; }
    uint64_t GetRangeBegin() const { return m_RangeBegin; }
    uint64_t GetRangeEnd() const { return m_RangeEnd; }
    uint64_t GetBlockSize() const { return m_BlockSize; }

  private:
    template <class T> T ReadAt(uint64_t position)
    {
        SetPosition(position);
        T value;
        Read(&value, sizeof(T));
        return value;
    }
    void ReadBeyondBlock(void* destination, size_t n);
    // False (and the cursor failed) when [position, position + n) is not readable.
    bool CheckBounds(uint64_t position, uint64_t n);
    // Unlocks the current block and locks another; false when its bytes could not be read.
    bool MoveToBlock(int32_t block);
    void Fail(const char* reason);

    uint8_t* m_Cursor;
    uint8_t* m_BlockBegin;
    uint8_t* m_BlockEnd;
    CacheReaderBase* m_Reader;
    int32_t m_Block;
    uint64_t m_BlockSize;
    uint64_t m_RangeBegin;
    uint64_t m_RangeEnd;
    bool m_Failed;
    ResourceImage* m_ResourceImages[kResourceImageCount];
};
