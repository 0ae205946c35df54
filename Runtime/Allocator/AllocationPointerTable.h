#pragma once
// One bit per 16-byte granule of the address space, for the blocks a heap allocator handed out, so
// that it can answer "is this pointer one of mine?" without touching the memory behind it.
//
// Addresses are grouped in 4 GiB regions keyed by their upper 32 bits. Inside a region bits 25-31
// select an entry of the root table, bits 18-24 one of the second level, bits 13-17 one of the third,
// bits 9-12 a 32-bit word of the leaf and bits 4-8 its bit. Every table keeps a use count (set bits
// of a leaf, child tables of the others, so that every update of a pointer touches the leaf alone) and
// is released once it is empty; the most recently emptied path is kept until another one empties, so
// that one block allocated and freed over and over costs no table traffic.
//
// Five regions are built in; a process whose heap spans more 4 GiB regions (glibc's thread arenas
// alone can take three) continues in a growable overflow list of regions, so a registration never
// fails for want of a region, only when the system refuses memory for a table.
//
// Not thread-safe: the owner serialises every call (HeapShardSet: under the shard's lock).
#include <atomic>
#include <cstddef>
#include <cstdint>

class AllocationPointerTable
{
public:
    static constexpr int kFixedRegionCount = 5;
    static constexpr int kLevelCount = 4;
    // Table sizes in 8-byte words: entries plus one use count.
    static constexpr size_t kTableWords[kLevelCount] = {129, 129, 33, 17};

    AllocationPointerTable();
    // Frees every table (blocks still outstanding are simply no longer recorded).
    ~AllocationPointerTable();
    AllocationPointerTable(const AllocationPointerTable&) = delete;
    AllocationPointerTable& operator=(const AllocationPointerTable&) = delete;

    // Sets the pointer's bit; false (and nothing changed) when a table could not be allocated.
    bool Register(const void* ptr)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        if (__builtin_expect((address >> 13) == m_CachedPathKey, 1))
        {
            // The path walked last (the common case: blocks of one thread lie close together).
            uint64_t* leaf = m_CachedTables[kLevelCount - 1];
            uint64_t& word = leaf[(address >> 9) & 15];
            uint64_t bit = uint64_t(1) << ((address >> 4) & 31);
            if ((word & bit) == 0)
            {
                word |= bit;
                ++leaf[kTableWords[kLevelCount - 1] - 1];
            }
            return true;
        }
        return RegisterInternal(ptr, false);
    }
    // Clears the pointer's bit; false when it was not registered.
    bool Unregister(const void* ptr)
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        if (__builtin_expect((address >> 13) == m_CachedPathKey && (address & 15) == 0, 1))
        {
            uint64_t* leaf = m_CachedTables[kLevelCount - 1];
            uint64_t& word = leaf[(address >> 9) & 15];
            uint64_t bit = uint64_t(1) << ((address >> 4) & 31);
            if ((word & bit) == 0)
                return false;
            word &= ~bit;
            // A leaf that empties decides about the lingering path.
            if (__builtin_expect(--leaf[kTableWords[kLevelCount - 1] - 1] == 0, 0))
                OnLeafEmptied(address);
            return true;
        }
        return UnregisterWalking(ptr);
    }
    bool Contains(const void* ptr) const;

    // A reservation guarantees that one later RegisterReserved cannot fail: it sets aside one spare
    // table of each level (and room for one more region) for every reservation in flight. Used
    // around a system reallocation, where the block must be registered again whatever happens.
    bool Reserve();
    void RegisterReserved(const void* ptr);
    void ReleaseReservation();

    // Bytes of tables (in use, kept or spare) and of the overflow region list.
    size_t GetBookkeepingBytes() const { return m_BookkeepingBytes.load(std::memory_order_relaxed); }
    // Regions that record at least one pointer.
    int GetActiveRegionCount() const;
    // True exactly once: after the first address whose region had to go to the overflow list.
    bool TakeOverflowNotice();

private:
    struct Region
    {
        uint32_t key;
        uint64_t* root;
    };

    struct Path;
    Region* FindRegion(uint32_t key) const;
    bool WalkPath(uintptr_t address, Region*& region, uint64_t* tables[kLevelCount]) const;
    Region* ClaimFreeRegion(bool reserved);
    bool GrowOverflowRegions(uint32_t minCapacity);
    uint64_t* NewTable(int level, bool reserved);
    void FreeTable(int level, uint64_t* table);
    void PruneLingeringPath(uint64_t* const keep[kLevelCount]);
    void FreeSubtree(int level, uint64_t* table);
    bool RegisterInternal(const void* ptr, bool reserved);
    bool UnregisterWalking(const void* ptr);
    void OnLeafEmptied(uintptr_t address);
    bool RegisterWithNewTables(uintptr_t address, bool reserved);

    // The tables of the most recent path walked (one leaf's 8 KiB); cleared when a table is freed or
    // the overflow regions move.
    mutable uintptr_t m_CachedPathKey;
    mutable Region* m_CachedRegion;
    mutable uint64_t* m_CachedTables[kLevelCount];
    mutable Region* m_LastRegion;
    Region m_Regions[kFixedRegionCount];
    Region* m_OverflowRegions;
    uint32_t m_OverflowRegionCount;
    uint32_t m_OverflowRegionCapacity;
    uint64_t* m_SpareTables[kLevelCount];
    uint32_t m_SpareTableCount[kLevelCount];
    uint32_t m_PendingReservations;
    uintptr_t m_LingeringAddress;
    bool m_HasLingeringPath;
    bool m_OverflowNoticePending;
    bool m_OverflowNoticeGiven;
    std::atomic<size_t> m_BookkeepingBytes;
};
