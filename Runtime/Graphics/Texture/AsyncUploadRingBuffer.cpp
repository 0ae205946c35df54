#include "Runtime/Graphics/Texture/AsyncUploadRingBuffer.h"

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint32_t size, MemLabelId label)
    : m_Data(static_cast<uint8_t*>(VELMO_MALLOC_ALIGNED(label, size, 16))), m_Label(label),
      m_Size(m_Data != nullptr ? size : 0)
{
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_Data != nullptr)
        VELMO_FREE(m_Label, m_Data);
}

uint8_t* AsyncUploadRingBuffer::Allocate(uint32_t n)
{
    const uint32_t w = m_WritePos.load(), r = m_ReadPos.load();
    uint32_t place = w, freeBytes = 0;
    if (m_Wrapped.load() != 0)
        freeBytes = w < r ? r - w - 1 : 0;
    else if (w >= r)
    {
        const uint32_t reader = r == w ? m_Size : r;
        if (m_Size - w < n && reader >= n)
        {
            // The block does not fit at the end but does at the start: wrap.
            m_WrapMark.store(w);
            m_WritePos.store(0);
            m_Wrapped.fetch_add(1);
            place = 0;
            freeBytes = reader;
        }
        else
            freeBytes = m_Size - w;
    }
    if (freeBytes < n || m_Data == nullptr)
        return nullptr;
    m_WritePos.store(place + n);
    return m_Data + place;
}

void AsyncUploadRingBuffer::Release(uint32_t n)
{
    const uint32_t w = m_WritePos.load();
    uint32_t r = m_ReadPos.load();
    if (m_Wrapped.load() != 0 && r >= m_WrapMark.load() && w != 0)
    {
        r = 0;
        m_Wrapped.fetch_sub(1);
        m_ReadPos.store(r + (n < w ? n : w));
        return;
    }
    if (m_Wrapped.load() != 0)
    {
        const uint32_t mark = m_WrapMark.load();
        const uint32_t left = mark > r ? mark - r : 0;
        m_ReadPos.store(r + (n < left ? n : left));
    }
    else
    {
        const uint32_t left = w > r ? w - r : 0;
        m_ReadPos.store(r + (n < left ? n : left));
    }
}
