#pragma once
// The lock-free sample queue that carries a video's decoded audio to the mixer: one writer (the video side)
// and one reader (the kit's mixer thread). Samples are 32-bit floats interleaved by channel.
//
// The capacity is a power of two in bytes, the positions are free-running byte counters (wrapping at 2^32)
// and the index is position AND (capacity − 1). Each side changes only its own position, with an atomic add
// and a full barrier, and reads the other's without a lock.
//
// Both positions always advance by whole frames, and a frame that does not fit before the end of the data
// continues at its start: with a channel count that is not a power of two the capacity is no multiple of
// the frame size, and advancing by the bytes up to the end would leave both sides off a frame boundary.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class AudioRingBuffer
{
  public:
    // Capacity: the largest power of two not above 8 × channels × sampleRate − 1 bytes (one to two seconds).
    AudioRingBuffer(uint32_t channels, uint32_t sampleRate);
    static uint32_t CapacityFor(uint32_t channels, uint32_t sampleRate);

    uint32_t GetCapacityBytes() const { return m_Capacity; }
    uint32_t GetChannels() const { return m_Channels; }
    uint32_t FilledBytes() const;
    uint32_t FreeBytes() const;
    uint32_t FreeFrames() const;
    // Writer: up to `frames` frames from src; the samples written (whole frames).
    uint32_t Write(const float* src, uint32_t frames);
    // Reader: up to `samples` samples into dst, whole frames only; the samples read.
    uint32_t Read(float* dst, uint32_t samples);
    // Reader: passes over up to `frames` frames without copying them; the frames skipped.
    uint32_t Skip(uint32_t frames);
    uint32_t GetReadPosition() const { return m_Read.load(std::memory_order_acquire); }
    uint32_t GetWritePosition() const { return m_Write.load(std::memory_order_acquire); }

  private:
    void CopyIn(uint32_t position, const uint8_t* from, uint32_t bytes);
    void CopyOut(uint32_t position, uint8_t* to, uint32_t bytes) const;

    std::vector<uint8_t> m_Data;
    uint32_t m_Capacity = 0;
    uint32_t m_Channels = 0;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
};
