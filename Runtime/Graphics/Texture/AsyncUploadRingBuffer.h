#pragma once
// The asynchronous upload manager's ring of file data: blocks are allocated and released first in, first
// out. A block never straddles the end: a writer that does not fit at the end wraps to the start (when the
// reader has left room there), remembering where it wrapped so that the reader wraps there too.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

class AsyncUploadRingBuffer
{
  public:
    // size: a power of two.
    AsyncUploadRingBuffer(uint32_t size, MemLabelId label);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // n bytes at the write position, or null when they do not fit.
    uint8_t* Allocate(uint32_t n);
    // Gives back the oldest n bytes.
    void Release(uint32_t n);

    uint32_t GetSize() const { return m_Size; }
    uint32_t GetReadPosition() const { return m_ReadPos.load(); }
    uint32_t GetWritePosition() const { return m_WritePos.load(); }
    int GetWrapped() const { return m_Wrapped.load(); }
    uint32_t GetWrapMark() const { return m_WrapMark.load(); }
    uint8_t* GetData() { return m_Data; }

  private:
    uint8_t* m_Data;
    MemLabelId m_Label;
    uint32_t m_Size;
    std::atomic<uint32_t> m_ReadPos{0};
    std::atomic<uint32_t> m_WritePos{0};
    std::atomic<int> m_Wrapped{0};
    std::atomic<uint32_t> m_WrapMark{0};
};
