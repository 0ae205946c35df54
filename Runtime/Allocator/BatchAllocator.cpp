#include "Runtime/Allocator/BatchAllocator.h"
#include <cstring>
#include "Runtime/Allocator/AllocationUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

BatchAllocator::BatchAllocator() : m_TotalSize(0), m_ReservationCount(0), m_BatchAlignment(4), m_Reservations(), m_Failed(false)
{
}

int BatchAllocator::AllocateField(void* target, int parentIndex, size_t elementCount, size_t elementSize,
                                  size_t alignment, size_t copySize)
{
    if (alignment == 0)
        alignment = 1;
    bool badParent = parentIndex != -1 && (parentIndex < 0 || static_cast<size_t>(parentIndex) >= m_ReservationCount);
    bool overflow = (elementSize != 0 && elementCount > SIZE_MAX / elementSize) || !IsPowerOfTwoSize(alignment) ||
                    m_TotalSize > SIZE_MAX - alignment;
    size_t offset = overflow ? 0 : AlignUpSize(m_TotalSize, alignment);
    overflow = overflow || offset > SIZE_MAX - elementCount * elementSize;
    if (badParent || overflow || m_ReservationCount == kMaxReservations)
    {
        ErrorString(overflow ? "Overflow in memory allocator." : "BatchAllocator: invalid or too many reservations");
        m_Failed = true;
        return -1;
    }
    m_TotalSize = offset + elementCount * elementSize;
    m_BatchAlignment = ((alignment - 1) | (m_BatchAlignment - 1)) + 1;
    Reservation& reservation = m_Reservations[m_ReservationCount];
    reservation.target = reinterpret_cast<uintptr_t>(target);
    reservation.parentIndex = parentIndex;
    reservation.offset = offset;
    reservation.copySize = copySize;
    reservation.size = elementCount * elementSize;
    return static_cast<int>(m_ReservationCount++);
}

void BatchAllocator::AlignToCacheLine()
{
    if (m_TotalSize > SIZE_MAX - kCacheLineSize)
    {
        m_Failed = true;
        return;
    }
    m_TotalSize = AlignUpSize(m_TotalSize, kCacheLineSize);
    if (m_BatchAlignment < kCacheLineSize)
        m_BatchAlignment = kCacheLineSize;
}

void* BatchAllocator::Commit(MemLabelId label)
{
    if (m_Failed)
        return nullptr;
    char* block = static_cast<char*>(MallocWithLabel(m_TotalSize, m_BatchAlignment, label, kAllocateOptionNone, "", __LINE__));
    if (block == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_ReservationCount; ++i)
    {
        const Reservation& reservation = m_Reservations[i];
        char* address = reservation.parentIndex == -1
                            ? reinterpret_cast<char*>(reservation.target)
                            : block + m_Reservations[reservation.parentIndex].offset + reservation.target;
        if (reservation.copySize != 0)
        {
            void* previous;
            memcpy(&previous, address, sizeof(previous));
            memcpy(block + reservation.offset, previous, reservation.copySize);
        }
        void* array = block + reservation.offset;
        memcpy(address, &array, sizeof(array));
    }
    // The padding between arrays and after the last one is marked unaddressable for the address
    // sanitizer, so an array's overrun into it is caught; it stays marked until the block is freed.
    size_t arrayEnd = 0;
    for (size_t i = 0; i < m_ReservationCount; ++i)
    {
        const Reservation& reservation = m_Reservations[i];
        if (reservation.offset > arrayEnd)
            VELMO_POISON_MEMORY(block + arrayEnd, reservation.offset - arrayEnd);
        arrayEnd = reservation.offset + reservation.size;
    }
    if (m_TotalSize > arrayEnd)
        VELMO_POISON_MEMORY(block + arrayEnd, m_TotalSize - arrayEnd);
    return block;
}
