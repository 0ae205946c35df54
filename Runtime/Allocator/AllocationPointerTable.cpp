#include "Runtime/Allocator/AllocationPointerTable.h"
#include <cstring>
#include "Runtime/Allocator/LowLevelAllocator.h"

namespace
{
constexpr size_t kPointerTableEntries[AllocationPointerTable::kLevelCount] = {128, 128, 32, 16};
constexpr uint32_t kPointerTableInitialOverflowRegions = 4;

struct PointerTablePath
{
    size_t index[AllocationPointerTable::kLevelCount]; // entry per level; for the leaf, the word
    uint64_t bit;
};

PointerTablePath MakePointerTablePath(uintptr_t address)
{
    PointerTablePath path;
    path.index[0] = (address >> 25) & 127;
    path.index[1] = (address >> 18) & 127;
    path.index[2] = (address >> 13) & 31;
    path.index[3] = (address >> 9) & 15;
    path.bit = uint64_t(1) << ((address >> 4) & 31);
    return path;
}

uint64_t& PointerTableUseCount(uint64_t* table, int level)
{
    return table[kPointerTableEntries[level]];
}
}

AllocationPointerTable::AllocationPointerTable()
    : m_Regions(),
      m_OverflowRegions(nullptr),
      m_OverflowRegionCount(0),
      m_OverflowRegionCapacity(0),
      m_SpareTables(),
      m_SpareTableCount(),
      m_PendingReservations(0),
      m_OverflowNoticePending(false),
      m_OverflowNoticeGiven(false),
      m_BookkeepingBytes(0)
{
}

AllocationPointerTable::Region* AllocationPointerTable::FindRegion(uint32_t key) const
{
    // Matching on the key alone, for every address: a region reserved for low addresses could
    // otherwise be taken by another key and alias the two.
    for (int i = 0; i < kFixedRegionCount; ++i)
        if (m_Regions[i].root != nullptr && m_Regions[i].key == key)
            return const_cast<Region*>(&m_Regions[i]);
    for (uint32_t i = 0; i < m_OverflowRegionCount; ++i)
        if (m_OverflowRegions[i].root != nullptr && m_OverflowRegions[i].key == key)
            return &m_OverflowRegions[i];
    return nullptr;
}

bool AllocationPointerTable::GrowOverflowRegions(uint32_t minCapacity)
{
    if (m_OverflowRegionCapacity >= minCapacity)
        return true;
    uint32_t capacity = m_OverflowRegionCapacity == 0 ? kPointerTableInitialOverflowRegions : m_OverflowRegionCapacity;
    while (capacity < minCapacity)
        capacity *= 2;
    Region* regions = static_cast<Region*>(AllocateZeroedBlocks(capacity, sizeof(Region)));
    if (regions == nullptr)
        return false;
    if (m_OverflowRegionCount != 0)
        memcpy(regions, m_OverflowRegions, m_OverflowRegionCount * sizeof(Region));
    FreeZeroedBlocks(m_OverflowRegions);
    m_BookkeepingBytes.fetch_add((capacity - m_OverflowRegionCapacity) * sizeof(Region), std::memory_order_relaxed);
    m_OverflowRegions = regions;
    m_OverflowRegionCapacity = capacity;
    return true;
}

AllocationPointerTable::Region* AllocationPointerTable::ClaimFreeRegion(bool reserved)
{
    for (int i = 0; i < kFixedRegionCount; ++i)
        if (m_Regions[i].root == nullptr)
            return &m_Regions[i];
    for (uint32_t i = 0; i < m_OverflowRegionCount; ++i)
        if (m_OverflowRegions[i].root == nullptr)
            return &m_OverflowRegions[i];
    // A new overflow region. Room for the pending reservations is kept for them alone.
    uint32_t keep = reserved ? 0 : m_PendingReservations;
    if (m_OverflowRegionCount + keep >= m_OverflowRegionCapacity &&
        (reserved || !GrowOverflowRegions(m_OverflowRegionCount + keep + 1)))
        return nullptr;
    if (!m_OverflowNoticeGiven)
    {
        m_OverflowNoticeGiven = true;
        m_OverflowNoticePending = true;
    }
    Region* region = &m_OverflowRegions[m_OverflowRegionCount++];
    region->root = nullptr;
    return region;
}

uint64_t* AllocationPointerTable::NewTable(int level, bool reserved)
{
    if (reserved && m_SpareTables[level] != nullptr)
    {
        uint64_t* table = m_SpareTables[level];
        m_SpareTables[level] = reinterpret_cast<uint64_t*>(table[0]);
        table[0] = 0;
        --m_SpareTableCount[level];
        return table;
    }
    uint64_t* table = static_cast<uint64_t*>(AllocateZeroedBlocks(kTableWords[level], sizeof(uint64_t)));
    if (table != nullptr)
        m_BookkeepingBytes.fetch_add(kTableWords[level] * sizeof(uint64_t), std::memory_order_relaxed);
    return table;
}

void AllocationPointerTable::FreeTable(int level, uint64_t* table)
{
    m_BookkeepingBytes.fetch_sub(kTableWords[level] * sizeof(uint64_t), std::memory_order_relaxed);
    FreeZeroedBlocks(table);
}

bool AllocationPointerTable::RegisterInternal(const void* ptr, bool reserved)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    PointerTablePath path = MakePointerTablePath(address);

    Region* region = FindRegion(key);
    uint64_t* tables[kLevelCount] = {};
    int firstMissing = 0;
    if (region != nullptr)
    {
        tables[0] = region->root;
        firstMissing = kLevelCount;
        for (int level = 1; level < kLevelCount; ++level)
        {
            tables[level] = reinterpret_cast<uint64_t*>(tables[level - 1][path.index[level - 1]]);
            if (tables[level] == nullptr)
            {
                firstMissing = level;
                break;
            }
        }
        if (firstMissing == kLevelCount && (tables[3][path.index[3]] & path.bit) != 0)
            return true; // already registered
    }

    // Allocate every missing table first so that a refusal changes nothing.
    for (int level = firstMissing; level < kLevelCount; ++level)
    {
        tables[level] = NewTable(level, reserved);
        if (tables[level] == nullptr)
        {
            for (int undo = firstMissing; undo < level; ++undo)
                FreeTable(undo, tables[undo]);
            return false;
        }
    }
    if (region == nullptr)
    {
        region = ClaimFreeRegion(reserved);
        if (region == nullptr)
        {
            for (int undo = 0; undo < kLevelCount; ++undo)
                FreeTable(undo, tables[undo]);
            return false;
        }
        region->key = key;
        region->root = tables[0];
    }
    for (int level = firstMissing == 0 ? 1 : firstMissing; level < kLevelCount; ++level)
        tables[level - 1][path.index[level - 1]] = reinterpret_cast<uint64_t>(tables[level]);

    tables[3][path.index[3]] |= path.bit;
    for (int level = 0; level < kLevelCount; ++level)
        ++PointerTableUseCount(tables[level], level);
    return true;
}

bool AllocationPointerTable::Register(const void* ptr)
{
    return RegisterInternal(ptr, false);
}

void AllocationPointerTable::RegisterReserved(const void* ptr)
{
    RegisterInternal(ptr, true);
}

bool AllocationPointerTable::Unregister(const void* ptr)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if ((address & 15) != 0)
        return false;
    Region* region = FindRegion(static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
    if (region == nullptr)
        return false;
    PointerTablePath path = MakePointerTablePath(address);
    uint64_t* tables[kLevelCount];
    tables[0] = region->root;
    for (int level = 1; level < kLevelCount; ++level)
    {
        tables[level] = reinterpret_cast<uint64_t*>(tables[level - 1][path.index[level - 1]]);
        if (tables[level] == nullptr)
            return false;
    }
    if ((tables[3][path.index[3]] & path.bit) == 0)
        return false;
    tables[3][path.index[3]] &= ~path.bit;
    for (int level = kLevelCount - 1; level >= 0; --level)
    {
        if (--PointerTableUseCount(tables[level], level) != 0)
            continue;
        FreeTable(level, tables[level]);
        if (level == 0)
            region->root = nullptr;
        else
            tables[level - 1][path.index[level - 1]] = 0;
    }
    return true;
}

bool AllocationPointerTable::Contains(const void* ptr) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    if (address == 0 || (address & 15) != 0)
        return false;
    const Region* region = FindRegion(static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
    if (region == nullptr)
        return false;
    PointerTablePath path = MakePointerTablePath(address);
    const uint64_t* table = region->root;
    for (int level = 0; level < kLevelCount - 1; ++level)
    {
        table = reinterpret_cast<const uint64_t*>(table[path.index[level]]);
        if (table == nullptr)
            return false;
    }
    return (table[path.index[3]] & path.bit) != 0;
}

bool AllocationPointerTable::Reserve()
{
    ++m_PendingReservations;
    for (int level = 0; level < kLevelCount; ++level)
    {
        while (m_SpareTableCount[level] < m_PendingReservations)
        {
            uint64_t* table = NewTable(level, false);
            if (table == nullptr)
            {
                --m_PendingReservations;
                return false;
            }
            table[0] = reinterpret_cast<uint64_t>(m_SpareTables[level]);
            m_SpareTables[level] = table;
            ++m_SpareTableCount[level];
        }
    }
    if (!GrowOverflowRegions(m_OverflowRegionCount + m_PendingReservations))
    {
        --m_PendingReservations;
        return false;
    }
    return true;
}

void AllocationPointerTable::ReleaseReservation()
{
    --m_PendingReservations;
}

int AllocationPointerTable::GetActiveRegionCount() const
{
    int count = 0;
    for (int i = 0; i < kFixedRegionCount; ++i)
        count += m_Regions[i].root != nullptr;
    for (uint32_t i = 0; i < m_OverflowRegionCount; ++i)
        count += m_OverflowRegions[i].root != nullptr;
    return count;
}

bool AllocationPointerTable::TakeOverflowNotice()
{
    bool pending = m_OverflowNoticePending;
    m_OverflowNoticePending = false;
    return pending;
}
