#pragma once
// Lays several arrays out in one labelled block. Each AllocateField reserves an array for a pointer;
// Commit makes one allocation and points every reserved pointer at its array. A pointer may itself
// live inside an earlier reserved array (its parent): it is then named by its byte offset there.
//
//   BatchAllocator batch;
//   int nodes = batch.AllocateField(&m_Nodes, -1, nodeCount, sizeof(Node), alignof(Node));
//   batch.AllocateField(reinterpret_cast<void*>(offsetof(Node, children)), nodes, n, sizeof(int), 4);
//   m_Block = batch.Commit(kMemDefault);   // later: FreeWithLabel(m_Block, kMemDefault)
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class BatchAllocator
{
public:
    static constexpr int kMaxReservations = 32;
    static constexpr size_t kCacheLineSize = 64;

    BatchAllocator();

    // Reserves elementCount * elementSize bytes at the given alignment (a power of two) for the
    // pointer at target (parentIndex -1), or for the pointer at byte offset target inside the array of
    // reservation parentIndex. copySize bytes are copied at Commit from where the pointer pointed
    // before. Returns the reservation's index, or -1 when the size overflows, the parent is unknown
    // or the reservations are used up (Commit then fails).
    int AllocateField(void* target, int parentIndex, size_t elementCount, size_t elementSize, size_t alignment,
                      size_t copySize = 0);
    void AlignToCacheLine();
    // One MallocWithLabel of the total size with the batch alignment; every reserved pointer is set.
    // Null (pointers untouched) after a failed AllocateField or when the allocation fails.
    void* Commit(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_BatchAlignment; }
    size_t GetReservationCount() const { return m_ReservationCount; }
    size_t GetOffset(int reservation) const { return m_Reservations[reservation].offset; }

private:
    struct Reservation
    {
        uintptr_t target;
        int32_t parentIndex;
        uint64_t offset;
        uint64_t copySize;
        uint64_t size;
    };

    size_t m_TotalSize;
    size_t m_ReservationCount;
    size_t m_BatchAlignment;
    Reservation m_Reservations[kMaxReservations];
    bool m_Failed;
};
