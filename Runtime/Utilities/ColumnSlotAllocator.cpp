#include "Runtime/Utilities/ColumnSlotAllocator.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Bitset.h"

namespace column_slot_allocator_detail
{
constexpr size_t kColumnAlignment = 16;

// Sets or clears a bit, keeping the counter in step.
inline void SetCountedBit(uint32_t* bits, int64_t* counter, uint32_t slot, bool value)
{
    const bool was = BitsetTest(bits, slot);
    if (was == value)
        return;
    if (value)
    {
        BitsetSetBit(bits, slot);
        ++*counter;
    }
    else
    {
        BitsetClearBit(bits, slot);
        --*counter;
    }
}

// Resizes a column's storage from oldBytes to newBytes; new bytes are zero.
inline void* ResizeColumnStorage(void* data, size_t oldBytes, size_t newBytes)
{
    char* resized = static_cast<char*>(VELMO_REALLOC_ALIGNED(kMemDefault, data, newBytes, kColumnAlignment));
    if (newBytes > oldBytes)
        std::memset(resized + oldBytes, 0, newBytes - oldBytes);
    return resized;
}

// Frees the storage of the column whose record points at data and moves the last record into its place.
template <class TRecord, class TData>
void RemoveColumnRecord(dynamic_array<TRecord>& columns, TData** TRecord::*member, TData** data)
{
    for (size_t i = 0; i < columns.size(); ++i)
    {
        if (columns[i].*member != data)
            continue;
        VELMO_FREE(kMemDefault, *data);
        *data = nullptr;
        columns[i] = columns.back();
        columns.pop_back();
        return;
    }
}
} // namespace column_slot_allocator_detail

ColumnSlotAllocator::ColumnSlotAllocator()
    : m_Capacity(0), m_HighWaterCount(0), m_SharedCounter(0), m_FreeSlots(kMemDynamicArray),
      m_BitColumns(kMemDynamicArray), m_ValueColumns(kMemDynamicArray)
{
}

ColumnSlotAllocator::~ColumnSlotAllocator()
{
    // Value columns still registered give their storage back; bit columns remove themselves first.
    for (const ValueColumnRecord& column : m_ValueColumns)
    {
        VELMO_FREE(kMemDefault, *column.data);
        *column.data = nullptr;
    }
}

void ColumnSlotAllocator::Grow()
{
    using namespace column_slot_allocator_detail;
    const int32_t oldCapacity = m_Capacity;
    m_Capacity = oldCapacity <= 0 ? 1 : oldCapacity * 2;
    const size_t oldWords = BitsetWordCount(static_cast<size_t>(oldCapacity > 0 ? oldCapacity : 0));
    const size_t newWords = BitsetWordCount(static_cast<size_t>(m_Capacity));
    for (const BitColumnRecord& column : m_BitColumns)
    {
        if (newWords != oldWords || *column.bits == nullptr)
            *column.bits = static_cast<uint32_t*>(
                ResizeColumnStorage(*column.bits, oldWords * sizeof(uint32_t), newWords * sizeof(uint32_t)));
    }
    for (const ValueColumnRecord& column : m_ValueColumns)
    {
        const size_t elementSize = static_cast<size_t>(column.elementSize);
        const size_t oldBytes = *column.data != nullptr ? static_cast<size_t>(oldCapacity) * elementSize : 0;
        *column.data =
            ResizeColumnStorage(*column.data, oldBytes, static_cast<size_t>(m_Capacity) * elementSize);
    }
}

uint32_t ColumnSlotAllocator::Allocate()
{
    using namespace column_slot_allocator_detail;
    uint32_t slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        slot = static_cast<uint32_t>(m_HighWaterCount);
        if (m_HighWaterCount >= m_Capacity)
            Grow();
        ++m_HighWaterCount;
    }
    // Fresh and released slots have their bits clear (new storage is zeroed, Release clears).
    for (const BitColumnRecord& column : m_BitColumns)
        SetCountedBit(*column.bits, column.counter, slot, column.defaultValue);
    for (const ValueColumnRecord& column : m_ValueColumns)
    {
        if (column.newSlotValue != nullptr)
            std::memcpy(static_cast<char*>(*column.data) + slot * static_cast<size_t>(column.elementSize),
                        column.newSlotValue, static_cast<size_t>(column.elementSize));
    }
    return slot;
}

void ColumnSlotAllocator::Release(uint32_t slot)
{
    using namespace column_slot_allocator_detail;
    if (slot >= static_cast<uint32_t>(m_HighWaterCount))
    {
        ErrorString("ColumnSlotAllocator: releasing a slot that was never allocated");
        return;
    }
    for (const BitColumnRecord& column : m_BitColumns)
        SetCountedBit(*column.bits, column.counter, slot, false);
    for (const ValueColumnRecord& column : m_ValueColumns)
    {
        if (column.releasedSlotValue != nullptr)
            std::memcpy(static_cast<char*>(*column.data) + slot * static_cast<size_t>(column.elementSize),
                        column.releasedSlotValue, static_cast<size_t>(column.elementSize));
    }
    m_FreeSlots.push_back(slot);
}

bool ColumnSlotAllocator::IsReleased(uint32_t slot) const
{
    for (uint32_t released : m_FreeSlots)
    {
        if (released == slot)
            return true;
    }
    return false;
}

void ColumnSlotAllocator::AddBitColumn(uint32_t** bits, int64_t* counter, bool defaultValue)
{
    using namespace column_slot_allocator_detail;
    *bits = nullptr;
    m_BitColumns.push_back(BitColumnRecord{bits, counter, defaultValue});
    if (m_Capacity <= 0)
        return;
    // Added after slots exist: storage now, and the slots in use take the default.
    const size_t words = BitsetWordCount(static_cast<size_t>(m_Capacity));
    *bits = static_cast<uint32_t*>(ResizeColumnStorage(nullptr, 0, words * sizeof(uint32_t)));
    if (!defaultValue)
        return;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(m_HighWaterCount); ++slot)
    {
        if (!IsReleased(slot))
            SetCountedBit(*bits, counter, slot, true);
    }
}

void ColumnSlotAllocator::RemoveBitColumn(uint32_t** bits)
{
    column_slot_allocator_detail::RemoveColumnRecord(m_BitColumns, &BitColumnRecord::bits, bits);
}

void ColumnSlotAllocator::AddValueColumn(int elementSize, void** data, const void* newSlotValue,
                                         const void* releasedSlotValue)
{
    using namespace column_slot_allocator_detail;
    if (elementSize <= 0 || data == nullptr)
    {
        ErrorString("ColumnSlotAllocator: a value column needs a positive element size and a data pointer");
        return;
    }
    *data = nullptr;
    m_ValueColumns.push_back(ValueColumnRecord{elementSize, data, newSlotValue, releasedSlotValue});
    if (m_Capacity <= 0)
        return;
    // Added after slots exist: storage now, and every slot handed out takes its value.
    const size_t size = static_cast<size_t>(elementSize);
    char* storage =
        static_cast<char*>(ResizeColumnStorage(nullptr, 0, static_cast<size_t>(m_Capacity) * size));
    *data = storage;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(m_HighWaterCount); ++slot)
    {
        const void* value = IsReleased(slot) ? releasedSlotValue : newSlotValue;
        if (value != nullptr)
            std::memcpy(storage + slot * size, value, size);
    }
}

void ColumnSlotAllocator::RemoveValueColumn(void** data)
{
    column_slot_allocator_detail::RemoveColumnRecord(m_ValueColumns, &ValueColumnRecord::data, data);
}

CountedBitColumn::CountedBitColumn(ColumnSlotAllocator& owner, bool defaultValue)
    : m_Owner(&owner), m_Bits(nullptr), m_Count(0)
{
    owner.AddBitColumn(&m_Bits, &m_Count, defaultValue);
}

CountedBitColumn::~CountedBitColumn()
{
    m_Owner->RemoveBitColumn(&m_Bits);
}

bool CountedBitColumn::Test(uint32_t slot) const
{
    return BitsetTest(m_Bits, slot);
}

void CountedBitColumn::Set(uint32_t slot, bool value)
{
    column_slot_allocator_detail::SetCountedBit(m_Bits, &m_Count, slot, value);
}

BitColumn::BitColumn(ColumnSlotAllocator& owner, bool defaultValue) : m_Owner(&owner), m_Bits(nullptr)
{
    owner.AddBitColumn(&m_Bits, &owner.m_SharedCounter, defaultValue);
}

BitColumn::~BitColumn()
{
    m_Owner->RemoveBitColumn(&m_Bits);
}

bool BitColumn::Test(uint32_t slot) const
{
    return BitsetTest(m_Bits, slot);
}

void BitColumn::Set(uint32_t slot, bool value)
{
    column_slot_allocator_detail::SetCountedBit(m_Bits, &m_Owner->m_SharedCounter, slot, value);
}

void FillWithAllOnes(int32_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = -1;
}
