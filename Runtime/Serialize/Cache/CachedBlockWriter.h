#pragma once
// The write cursor of the streamed transfers: fills the blocks of a CacheWriterBase. Writes of a few
// bytes that end strictly before the block end are inlined at the call site; the fast path never
// fills the last byte of a block, so a write that ends exactly at the block end takes the slow path
// and leaves the cursor at the start of the next block.
#include <cstddef>
#include <cstdint>
#include <cstring>

class CacheWriterBase;

struct CachedBlockWriter
{
    CachedBlockWriter() = default;

    // Binds the cursor to the writer at position 0.
    void InitWrite(CacheWriterBase& writer);

    void Write(const void* source, size_t n)
    {
        if (m_BlockEnd - m_Cursor > static_cast<ptrdiff_t>(n))
        {
            if (n != 0) // an empty write may come with no source
                std::memcpy(m_Cursor, source, n);
            m_Cursor += n;
            return;
        }
        WriteBeyondBlock(source, n);
    }
    template <class T> void WriteValue(const T& value) { Write(&value, sizeof(T)); }
    void WriteByte(uint8_t value) { Write(&value, 1); }
    // n bytes (at most one block) across the block end.
    void WriteSlow(const void* source, size_t n);
    // Zero bytes up to the next multiple of 4 of the offset inside the block.
    void Align();

    void SetPosition(uint64_t position);
    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_Cursor - m_BlockBegin) + static_cast<uint64_t>(m_Block) * m_BlockSize;
    }
    // Unlocks the block and fixes the writer's size at the current position; the writer's result.
    bool CompleteWriting();

    CacheWriterBase* GetWriter() const { return m_Writer; }

  private:
    void WriteBeyondBlock(const void* source, size_t n);
    void MoveToBlock(int32_t block);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_Block = -1;
    CacheWriterBase* m_Writer = nullptr;
    // The writer's block size, taken once when the cursor is bound.
    uint64_t m_BlockSize = 0;
};
