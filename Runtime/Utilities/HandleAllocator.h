#pragma once
// 32-bit resource handles: a 24-bit index and an 8-bit generation (handle = index | generation << 24).
// Releasing an index keeps its generation; the next allocation of the index raises it, so a handle that
// was released is recognised as stale. Index 0 is reserved and never handed out.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"

class HandleAllocator
{
  public:
    static constexpr uint32_t kIndexMask = 0xFFFFFF;
    static constexpr int kGenerationShift = 24;

    explicit HandleAllocator(MemLabelId label = kMemDefault);

    uint32_t Allocate();
    // The index of a new handle.
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Releasing a stale handle, index 0 or an index never handed out changes nothing (an error is logged).
    void Release(uint32_t handle);
    void ReleaseIndex(uint32_t index);
    bool IsValid(uint32_t handle) const;
    // Releases every index in use, in index order.
    void ReleaseAll();
    // Frees the table; the allocator is unusable until it is constructed again.
    void Destroy();

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetGeneration(uint32_t handle) { return handle >> kGenerationShift; }

  private:
    bool IsInUse(uint32_t index) const { return (m_Entries[index] & kIndexMask) == index; }
    void FreeIndex(uint32_t index);

    // An entry in use holds its own handle; a free entry holds the next free index and its last generation.
    dynamic_array<uint32_t, 4> m_Entries;
    uint32_t m_FreeHead;
};
