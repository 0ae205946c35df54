#pragma once
// The hidden counters of append and counter compute buffers while shaders use them. A counter must sit in
// a buffer bound to an atomic-counter binding point, so the device keeps one 1024-byte staging buffer of
// 256 four-byte slots: binding a buffer's counter at a byte offset moves it into that slot (writing back
// the counter of another buffer that held the slot into that buffer's own 4-byte storage first), and the
// explicit counter operations read and write it wherever it currently lives.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlesBufferPool.h"
#include "Runtime/GfxDevice/opengles/GlesCompute.h"

class GlesCounterStaging
{
  public:
    static constexpr int kSlotCount = 256;

    GlesCounterStaging(GlesBufferPool& pool, GlesBarrierTracker& barriers)
        : m_Pool(pool), m_Barriers(barriers)
    {
    }
    ~GlesCounterStaging();
    GlesCounterStaging(const GlesCounterStaging&) = delete;
    GlesCounterStaging& operator=(const GlesCounterStaging&) = delete;

    // Puts the buffer's counter in the slot of the byte offset (a multiple of 4 below 1024) and binds the
    // staging buffer at the atomic-counter binding point. False (nothing bound) for a buffer without a
    // counter, an offset outside the staging buffer or a negative binding.
    bool Bind(BufferGLES& buffer, int32_t binding, int32_t offset);
    // The counter's value, wherever it lives.
    void SetValue(BufferGLES& buffer, uint32_t value);
    // Copies the counter's 4 bytes into the destination's storage at the byte offset; false when either
    // side cannot take part.
    bool CopyCount(BufferGLES& source, BufferGLES& destination, uint64_t offset);
    // A buffer going away leaves its slot (its counter is not written back).
    void Forget(BufferGLES& buffer);
    const BufferGLES* GetSlot(int slot) const
    {
        return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : nullptr;
    }
    DataBufferGLES* GetStagingBuffer() { return m_Staging; }

  private:
    // Makes sure counter writes of earlier shader runs are visible before bytes are copied.
    void SyncCounters();

    GlesBufferPool& m_Pool;
    GlesBarrierTracker& m_Barriers;
    DataBufferGLES* m_Staging = nullptr;
    BufferGLES* m_Slots[kSlotCount] = {};
};
