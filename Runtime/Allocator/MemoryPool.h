#pragma once
// A pool of fixed-size elements carved from large blocks, for subsystems that create and drop many
// small records. Allocation and release pop and push a free list whose links live in the free elements
// themselves; blocks go back to the memory manager only on DeallocateAll or destruction. The pool takes
// no lock: its owner serialises access. In the address-sanitizer build, free elements (and the bytes of
// an element past the size asked for) are marked unaddressable, so an overrun is caught as on the heap.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Containers/dynamic_array.h"

class MemoryPool
{
  public:
    // The thread-safe flag and the name are the callers' records and are not kept. The element size is
    // raised to at least 8 (room for the free-list link) and the block size rounded up to a multiple of
    // 4096.
    MemoryPool(MemLabelId label, bool threadSafe, const char* name, int elementSize, int blockSize,
               int alignment);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // One element when size fits the element size, else an error and null. Elements are not cleared.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(static_cast<size_t>(m_ElementSize)); }
    // Puts the element back; it is the next one handed out. Null is ignored.
    void Deallocate(void* element);
    // Frees every block: every element handed out before becomes invalid.
    void DeallocateAll();

    // When false the pool adds no blocks: allocation fails once the free list runs out.
    void SetAllowGrowth(bool allow) { m_AllowGrowth = allow; }
    bool GetAllowGrowth() const { return m_AllowGrowth; }

    int GetElementSize() const { return m_ElementSize; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetElementsPerBlock() const { return m_ElementsPerBlock; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

  private:
    void AddBlock();

    int32_t m_ElementSize;
    int32_t m_BlockSize;
    int32_t m_ElementsPerBlock;
    dynamic_array<void*> m_Blocks;
    void* m_FreeHead;
    bool m_AllowGrowth;
    int32_t m_Alignment;
    MemLabelId m_Label;
    // In the address-sanitizer build free elements and unused block bytes are marked unaddressable. The
    // sanitizer tracks 8-byte granules, so only pools whose elements fill whole granules are marked.
    bool m_MarkFreeElements;
};

// Appends the pool to the list of pools that memory diagnostics see. The list exists between the
// runtime initialisation and cleanup passes (outside them nothing is recorded); a pool leaves it when
// destroyed.
void RegisterMemoryPool(MemoryPool* pool);
// The registered pools (null outside the runtime initialisation and cleanup passes).
const dynamic_array<MemoryPool*>* GetRegisteredMemoryPools();
