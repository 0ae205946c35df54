#pragma once
// Integer slots with parallel per-slot columns. Allocate hands out a slot (released slots first, last
// released first) and gives it every column's value for new slots; Release gives it every column's
// value for released slots. Columns grow together by doubling the capacity. Bit columns register
// themselves while they live (CountedBitColumn keeps the number of set bits, BitColumn counts into
// the owner's shared counter); value columns of any fixed element size are added by pointer to the
// caller's data pointer. Columns must be destroyed (or removed) before their owner.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

class ColumnSlotAllocator
{
  public:
    ColumnSlotAllocator();
    ~ColumnSlotAllocator();
    ColumnSlotAllocator(const ColumnSlotAllocator&) = delete;
    ColumnSlotAllocator& operator=(const ColumnSlotAllocator&) = delete;

    uint32_t Allocate();
    // A slot that was never handed out is refused with an error.
    void Release(uint32_t slot);

    // *data is the column's storage, managed from now on by the allocator (capacity x elementSize
    // bytes). New slots receive a copy of *newSlotValue, released slots of *releasedSlotValue (a null
    // value pointer leaves the bytes as they are). Slots already handed out receive the new-slot value.
    void AddValueColumn(int elementSize, void** data, const void* newSlotValue,
                        const void* releasedSlotValue);
    // Frees the column's storage and sets *data to null.
    void RemoveValueColumn(void** data);

    int GetCapacity() const { return m_Capacity; }
    int GetHighWaterCount() const { return m_HighWaterCount; }
    int64_t GetSharedCounter() const { return m_SharedCounter; }

  private:
    friend class CountedBitColumn;
    friend class BitColumn;

    struct BitColumnRecord
    {
        uint32_t** bits;
        int64_t* counter;
        bool defaultValue;
    };
    struct ValueColumnRecord
    {
        int32_t elementSize;
        void** data;
        const void* newSlotValue;
        const void* releasedSlotValue;
    };

    void AddBitColumn(uint32_t** bits, int64_t* counter, bool defaultValue);
    void RemoveBitColumn(uint32_t** bits);
    void Grow();
    bool IsReleased(uint32_t slot) const;

    int32_t m_Capacity;
    int32_t m_HighWaterCount;
    int64_t m_SharedCounter;
    dynamic_array<uint32_t> m_FreeSlots;
    dynamic_array<BitColumnRecord> m_BitColumns;
    dynamic_array<ValueColumnRecord> m_ValueColumns;
};

// A bit per slot with the number of bits set.
class CountedBitColumn
{
  public:
    explicit CountedBitColumn(ColumnSlotAllocator& owner, bool defaultValue = false);
    ~CountedBitColumn();
    CountedBitColumn(const CountedBitColumn&) = delete;
    CountedBitColumn& operator=(const CountedBitColumn&) = delete;

    bool Test(uint32_t slot) const;
    void Set(uint32_t slot, bool value);
    int64_t GetCount() const { return m_Count; }
    const uint32_t* GetBits() const { return m_Bits; }

  private:
    ColumnSlotAllocator* m_Owner;
    uint32_t* m_Bits;
    int64_t m_Count;
};

// A bit per slot; its set-bit changes go to the owner's shared counter.
class BitColumn
{
  public:
    explicit BitColumn(ColumnSlotAllocator& owner, bool defaultValue = false);
    ~BitColumn();
    BitColumn(const BitColumn&) = delete;
    BitColumn& operator=(const BitColumn&) = delete;

    bool Test(uint32_t slot) const;
    void Set(uint32_t slot, bool value);
    const uint32_t* GetBits() const { return m_Bits; }

  private:
    ColumnSlotAllocator* m_Owner;
    uint32_t* m_Bits;
};

// Sets count 32-bit values to all ones.
void FillWithAllOnes(int32_t* values, size_t count);
