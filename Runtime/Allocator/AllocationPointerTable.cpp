#include "Runtime/Allocator/AllocationPointerTable.h"
#include <cstring>
#include "Runtime/Allocator/LowLevelAllocator.h"

namespace
{
// Entries of a table of the level: every word but the trailing use count.
constexpr size_t PointerTableEntryCount(int level)
{
    return AllocationPointerTable::kTableWords[level] - 1;
}

constexpr uint32_t kPointerTableInitialOverflowRegions = 4;
// No address shifted right by 13 bits reaches this value.
constexpr uintptr_t kNoCachedPath = ~uintptr_t(0);

uint64_t& PointerTableUseCount(uint64_t* table, int level)
{
    return table[PointerTableEntryCount(level)];
}

constexpr int kPointerTableLeafLevel = AllocationPointerTable::kLevelCount - 1;

// The leaf counts its set bits; every other table counts the child tables it holds (empty or not), so
// a pointer registered or unregistered changes the leaf's count alone, also when the leaf empties or
// fills again: a parent's count changes only when a table is created or freed.
uint64_t& PointerTableLeafCount(uint64_t* const tables[AllocationPointerTable::kLevelCount])
{
    return PointerTableUseCount(tables[kPointerTableLeafLevel], kPointerTableLeafLevel);
}

// Whether a table or any table below it records a pointer.
bool PointerTableRecordsPointer(const uint64_t* table, int level)
{
    if (level == kPointerTableLeafLevel)
        return table[PointerTableEntryCount(level)] != 0;
    for (size_t i = 0; i < PointerTableEntryCount(level); ++i)
        if (table[i] != 0 && PointerTableRecordsPointer(reinterpret_cast<const uint64_t*>(table[i]), level + 1))
            return true;
    return false;
}
}

struct AllocationPointerTable::Path
{
    size_t index[kLevelCount]; // entry per level; for the leaf, the word
    uint64_t bit;

    explicit Path(uintptr_t address)
    {
        index[0] = (address >> 25) & 127;
        index[1] = (address >> 18) & 127;
        index[2] = (address >> 13) & 31;
        index[3] = (address >> 9) & 15;
        bit = uint64_t(1) << ((address >> 4) & 31);
    }
};

AllocationPointerTable::AllocationPointerTable()
    : m_CachedPathKey(kNoCachedPath),
      m_CachedRegion(nullptr),
      m_CachedTables(),
      m_LastRegion(nullptr),
      m_Regions(),
      m_OverflowRegions(nullptr),
      m_OverflowRegionCount(0),
      m_OverflowRegionCapacity(0),
      m_SpareTables(),
      m_SpareTableCount(),
      m_PendingReservations(0),
      m_LingeringAddress(0),
      m_HasLingeringPath(false),
      m_OverflowNoticePending(false),
      m_OverflowNoticeGiven(false),
      m_BookkeepingBytes(0)
{
}

AllocationPointerTable::~AllocationPointerTable()
{
    for (Region& region : m_Regions)
        if (region.root != nullptr)
            FreeSubtree(0, region.root);
    for (uint32_t i = 0; i < m_OverflowRegionCount; ++i)
        if (m_OverflowRegions[i].root != nullptr)
            FreeSubtree(0, m_OverflowRegions[i].root);
    FreeZeroedBlocks(m_OverflowRegions);
    for (int level = 0; level < kLevelCount; ++level)
    {
        while (uint64_t* table = m_SpareTables[level])
        {
            m_SpareTables[level] = reinterpret_cast<uint64_t*>(table[0]);
            FreeTable(level, table);
        }
    }
}

void AllocationPointerTable::FreeSubtree(int level, uint64_t* table)
{
    if (level + 1 < kLevelCount)
        for (size_t i = 0; i < PointerTableEntryCount(level); ++i)
            if (table[i] != 0)
                FreeSubtree(level + 1, reinterpret_cast<uint64_t*>(table[i]));
    FreeTable(level, table);
}

// Matching on the key alone, for every address: a region reserved for low addresses could otherwise
// be taken by another key and alias the two.
AllocationPointerTable::Region* AllocationPointerTable::FindRegion(uint32_t key) const
{
    if (m_LastRegion != nullptr && m_LastRegion->root != nullptr && m_LastRegion->key == key)
        return m_LastRegion;
    Region* found = nullptr;
    for (int i = 0; i < kFixedRegionCount && found == nullptr; ++i)
        if (m_Regions[i].root != nullptr && m_Regions[i].key == key)
            found = const_cast<Region*>(&m_Regions[i]);
    for (uint32_t i = 0; i < m_OverflowRegionCount && found == nullptr; ++i)
        if (m_OverflowRegions[i].root != nullptr && m_OverflowRegions[i].key == key)
            found = &m_OverflowRegions[i];
    if (found != nullptr)
        m_LastRegion = found;
    return found;
}

bool AllocationPointerTable::WalkPath(uintptr_t address, Region*& region, uint64_t* tables[kLevelCount]) const
{
    if ((address >> 13) == m_CachedPathKey)
    {
        region = m_CachedRegion;
        for (int level = 0; level < kLevelCount; ++level)
            tables[level] = m_CachedTables[level];
        return true;
    }
    region = FindRegion(static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
    if (region == nullptr)
        return false;
    Path path(address);
    tables[0] = region->root;
    for (int level = 1; level < kLevelCount; ++level)
    {
        tables[level] = reinterpret_cast<uint64_t*>(tables[level - 1][path.index[level - 1]]);
        if (tables[level] == nullptr)
            return false;
    }
    m_CachedPathKey = address >> 13;
    m_CachedRegion = region;
    for (int level = 0; level < kLevelCount; ++level)
        m_CachedTables[level] = tables[level];
    return true;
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
    m_LastRegion = nullptr; // it may have pointed into the old list
    m_CachedPathKey = kNoCachedPath;
    return true;
}

AllocationPointerTable::Region* AllocationPointerTable::ClaimFreeRegion(bool reserved)
{
    // An empty region kept for the lingering path is given up before an overflow region is added.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        for (int i = 0; i < kFixedRegionCount; ++i)
            if (m_Regions[i].root == nullptr)
                return &m_Regions[i];
        for (uint32_t i = 0; i < m_OverflowRegionCount; ++i)
            if (m_OverflowRegions[i].root == nullptr)
                return &m_OverflowRegions[i];
        if (!m_HasLingeringPath)
            break;
        PruneLingeringPath(nullptr);
    }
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
    m_CachedPathKey = kNoCachedPath;
    m_BookkeepingBytes.fetch_sub(kTableWords[level] * sizeof(uint64_t), std::memory_order_relaxed);
    FreeZeroedBlocks(table);
}

bool AllocationPointerTable::RegisterInternal(const void* ptr, bool reserved)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    Region* region;
    uint64_t* tables[kLevelCount];
    if (!WalkPath(address, region, tables))
        return RegisterWithNewTables(address, reserved);
    Path path(address);
    uint64_t& word = tables[3][path.index[3]];
    if ((word & path.bit) == 0)
    {
        word |= path.bit;
        ++PointerTableLeafCount(tables);
    }
    return true;
}

// Some table of the path is missing: every missing table is allocated first, so that a refusal
// changes nothing.
bool AllocationPointerTable::RegisterWithNewTables(uintptr_t address, bool reserved)
{
    uint32_t key = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    Path path(address);
    Region* region = FindRegion(key);
    uint64_t* tables[kLevelCount] = {};
    int firstMissing = 0;
    if (region != nullptr)
    {
        tables[0] = region->root;
        for (firstMissing = 1; firstMissing < kLevelCount; ++firstMissing)
        {
            tables[firstMissing] = reinterpret_cast<uint64_t*>(tables[firstMissing - 1][path.index[firstMissing - 1]]);
            if (tables[firstMissing] == nullptr)
                break;
        }
    }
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
    {
        tables[level - 1][path.index[level - 1]] = reinterpret_cast<uint64_t>(tables[level]);
        ++PointerTableUseCount(tables[level - 1], level - 1);
    }
    tables[3][path.index[3]] |= path.bit;
    ++PointerTableLeafCount(tables);
    return true;
}

void AllocationPointerTable::RegisterReserved(const void* ptr)
{
    RegisterInternal(ptr, true);
}

// Releases the empty tables of the lingering path, leaf first, except those shared with keep[].
void AllocationPointerTable::PruneLingeringPath(uint64_t* const keep[kLevelCount])
{
    if (!m_HasLingeringPath)
        return;
    m_HasLingeringPath = false;
    Region* region;
    uint64_t* tables[kLevelCount];
    if (!WalkPath(m_LingeringAddress, region, tables))
        return;
    Path path(m_LingeringAddress);
    for (int level = kLevelCount - 1; level >= 0; --level)
    {
        if (PointerTableUseCount(tables[level], level) != 0 || (keep != nullptr && keep[level] == tables[level]))
            return;
        FreeTable(level, tables[level]);
        if (level == 0)
        {
            region->root = nullptr;
        }
        else
        {
            tables[level - 1][path.index[level - 1]] = 0;
            --PointerTableUseCount(tables[level - 1], level - 1);
        }
    }
}

bool AllocationPointerTable::UnregisterWalking(const void* ptr)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    Region* region;
    uint64_t* tables[kLevelCount];
    if ((address & 15) != 0 || !WalkPath(address, region, tables))
        return false;
    Path path(address);
    uint64_t& word = tables[3][path.index[3]];
    if ((word & path.bit) == 0)
        return false;
    word &= ~path.bit;
    if (--PointerTableLeafCount(tables) == 0)
        OnLeafEmptied(address);
    return true;
}

// An emptied path stays in place as the lingering path until another path empties. The path of the
// address is the cached one (the walk above or the inline road just used it).
void AllocationPointerTable::OnLeafEmptied(uintptr_t address)
{
    if (m_HasLingeringPath && (m_LingeringAddress >> 13) == (address >> 13))
        return;
    Region* region;
    uint64_t* tables[kLevelCount];
    if (!WalkPath(address, region, tables))
        return;
    PruneLingeringPath(tables);
    m_LingeringAddress = address;
    m_HasLingeringPath = true;
}

bool AllocationPointerTable::Contains(const void* ptr) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    Region* region;
    uint64_t* tables[kLevelCount];
    if (address == 0 || (address & 15) != 0 || !WalkPath(address, region, tables))
        return false;
    Path path(address);
    return (tables[3][path.index[3]] & path.bit) != 0;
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
        count += m_Regions[i].root != nullptr && PointerTableRecordsPointer(m_Regions[i].root, 0);
    for (uint32_t i = 0; i < m_OverflowRegionCount; ++i)
        count += m_OverflowRegions[i].root != nullptr && PointerTableRecordsPointer(m_OverflowRegions[i].root, 0);
    return count;
}

bool AllocationPointerTable::TakeOverflowNotice()
{
    bool pending = m_OverflowNoticePending;
    m_OverflowNoticePending = false;
    return pending;
}
