// The video audio queue: whole frames in, whole frames out, a frame split at the end of the data when the
// capacity is not a multiple of the frame size.
#include "Modules/Audio/Public/AudioRingBuffer.h"
#include <algorithm>
#include <cstring>

uint32_t AudioRingBuffer::CapacityFor(uint32_t channels, uint32_t sampleRate)
{
    const uint64_t limit = 8ull * channels * sampleRate;
    if (limit < 2)
        return 0;
    uint64_t capacity = 1;
    // Capped at 2^31 bytes so that the free-running 32-bit positions still tell full from empty.
    while (capacity * 2 <= limit - 1 && capacity < (1ull << 31))
        capacity *= 2;
    return uint32_t(capacity);
}

AudioRingBuffer::AudioRingBuffer(uint32_t channels, uint32_t sampleRate)
    : m_Capacity(CapacityFor(channels, sampleRate)), m_Channels(channels)
{
    m_Data.assign(m_Capacity, 0);
}

uint32_t AudioRingBuffer::FilledBytes() const
{
    return m_Write.load(std::memory_order_acquire) - m_Read.load(std::memory_order_acquire);
}

uint32_t AudioRingBuffer::FreeBytes() const
{
    return m_Capacity - FilledBytes();
}

uint32_t AudioRingBuffer::FreeFrames() const
{
    return m_Channels == 0 ? 0 : FreeBytes() / (m_Channels * 4u);
}

void AudioRingBuffer::CopyIn(uint32_t position, const uint8_t* from, uint32_t bytes)
{
    const uint32_t index = position & (m_Capacity - 1);
    const uint32_t first = std::min(bytes, m_Capacity - index);
    std::memcpy(m_Data.data() + index, from, first);
    std::memcpy(m_Data.data(), from + first, bytes - first);
}

void AudioRingBuffer::CopyOut(uint32_t position, uint8_t* to, uint32_t bytes) const
{
    const uint32_t index = position & (m_Capacity - 1);
    const uint32_t first = std::min(bytes, m_Capacity - index);
    std::memcpy(to, m_Data.data() + index, first);
    std::memcpy(to + first, m_Data.data(), bytes - first);
}

uint32_t AudioRingBuffer::Write(const float* src, uint32_t frames)
{
    if (m_Channels == 0 || m_Capacity == 0 || src == nullptr)
        return 0;
    const uint32_t frameBytes = m_Channels * 4u;
    const uint64_t want = uint64_t(frames) * frameBytes;
    const uint32_t room = FreeBytes();
    const uint32_t bytes = uint32_t(std::min<uint64_t>(want, room) / frameBytes * frameBytes);
    if (bytes == 0)
        return 0;
    const uint32_t position = m_Write.load(std::memory_order_relaxed);
    CopyIn(position, reinterpret_cast<const uint8_t*>(src), bytes);
    m_Write.fetch_add(bytes, std::memory_order_seq_cst);
    return bytes / 4u;
}

uint32_t AudioRingBuffer::Read(float* dst, uint32_t samples)
{
    if (m_Channels == 0 || m_Capacity == 0 || dst == nullptr)
        return 0;
    const uint32_t frameBytes = m_Channels * 4u;
    const uint64_t want = uint64_t(samples) * 4u;
    const uint32_t bytes = uint32_t(std::min<uint64_t>(want, FilledBytes()) / frameBytes * frameBytes);
    if (bytes == 0)
        return 0;
    CopyOut(m_Read.load(std::memory_order_relaxed), reinterpret_cast<uint8_t*>(dst), bytes);
    m_Read.fetch_add(bytes, std::memory_order_seq_cst);
    return bytes / 4u;
}

uint32_t AudioRingBuffer::Skip(uint32_t frames)
{
    if (m_Channels == 0)
        return 0;
    const uint32_t frameBytes = m_Channels * 4u;
    const uint32_t skipped = std::min<uint32_t>(frames, FilledBytes() / frameBytes);
    m_Read.fetch_add(skipped * frameBytes, std::memory_order_seq_cst);
    return skipped;
}
