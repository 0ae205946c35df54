#include <gtest/gtest.h>
#include <sys/mman.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/AllocationPointerTable.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/Tests/AllocatorTestSupport.h"
#include "Runtime/Allocator/VelmoDefaultAllocator.h"

using namespace AllocatorTestSupport;

// System heap stand-in whose blocks start at a chosen distance (a multiple of 8) past a 64-byte
// boundary, records what it frees, always moves on reallocation and can be told to refuse.
struct ShiftingLowLevel
{
    static inline size_t s_Shift = 0;
    static inline bool s_Refuse = false;
    static inline std::vector<void*> s_Freed;

    static void* Malloc(size_t size)
    {
        if (s_Refuse)
            return nullptr;
        // Up to 63 bytes to the boundary, 64 for the record in front, then the shift.
        char* raw = static_cast<char*>(malloc(size + 64 + 64 + s_Shift));
        char* block = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + 64 + 63) & ~uintptr_t(63)) + s_Shift;
        memcpy(block - 16, &raw, sizeof(raw));
        memcpy(block - 8, &size, sizeof(size));
        return block;
    }
    static void* Realloc(void* ptr, size_t size)
    {
        if (s_Refuse)
            return nullptr;
        size_t oldSize;
        memcpy(&oldSize, static_cast<char*>(ptr) - 8, sizeof(oldSize));
        void* fresh = Malloc(size);
        memcpy(fresh, ptr, oldSize < size ? oldSize : size);
        Free(ptr);
        return fresh;
    }
    static void Free(void* ptr)
    {
        s_Freed.push_back(ptr);
        char* raw;
        memcpy(&raw, static_cast<char*>(ptr) - 16, sizeof(raw));
        free(raw);
    }
};

namespace
{
uint64_t DefaultHeaderOf(const void* ptr)
{
    uint64_t header;
    memcpy(&header, static_cast<const char*>(ptr) - 8, sizeof(header));
    return header;
}

}

class VelmoDefaultAllocatorLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShiftingLowLevel::s_Shift = 0;
        ShiftingLowLevel::s_Refuse = false;
        ShiftingLowLevel::s_Freed.clear();
    }
    VelmoDefaultAllocator<ShiftingLowLevel> m_Allocator{"TEST_DEFAULT"};
};

TEST_F(VelmoDefaultAllocatorLayout, GapAndHeader)
{
    struct Case
    {
        size_t shift;
        size_t alignment;
        size_t gap;
    };
    // Block start = 64-byte boundary + shift; user pointer = block + gap + 8.
    const Case cases[] = {{8, 16, 0}, {0, 16, 8}, {0, 32, 24}, {0, 64, 56}, {8, 64, 48}, {40, 32, 16}, {24, 32, 0}};
    for (const Case& c : cases)
    {
        ShiftingLowLevel::s_Shift = c.shift;
        char* user = static_cast<char*>(m_Allocator.Allocate(100, c.alignment));
        ASSERT_NE(nullptr, user);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(user) % c.alignment);
        EXPECT_EQ(c.gap, VelmoDefaultAllocator<ShiftingLowLevel>::GetGap(user)) << c.shift << "/" << c.alignment;
        EXPECT_EQ((uint64_t(100) << 1) | (c.gap > 0 ? 1 : 0), DefaultHeaderOf(user));
        char* block = user - 8 - c.gap;
        if (c.gap > 0)
        {
            uint32_t storedGap;
            memcpy(&storedGap, user - 12, sizeof(storedGap));
            EXPECT_EQ(c.gap, storedGap);
            for (size_t i = 0; i + 4 < c.gap; ++i)
                EXPECT_EQ(0xAA, static_cast<unsigned char>(block[i]));
        }
        EXPECT_EQ(100u, m_Allocator.GetPtrSize(user));
        m_Allocator.Deallocate(user);
        ASSERT_FALSE(ShiftingLowLevel::s_Freed.empty());
        EXPECT_EQ(block, ShiftingLowLevel::s_Freed.back()); // pointer - gap - 8
    }
}

TEST_F(VelmoDefaultAllocatorLayout, ContainsOnlyLiveBlockStarts)
{
    char* a = static_cast<char*>(m_Allocator.Allocate(256, 16));
    char* b = static_cast<char*>(m_Allocator.Allocate(256, 16));
    EXPECT_TRUE(m_Allocator.Contains(a));
    EXPECT_TRUE(m_Allocator.Contains(b));
    EXPECT_FALSE(m_Allocator.Contains(a + 1));
    EXPECT_FALSE(m_Allocator.Contains(a + 16));
    EXPECT_FALSE(m_Allocator.Contains(a + 128));
    EXPECT_FALSE(m_Allocator.Contains(nullptr));
    m_Allocator.Deallocate(a);
    EXPECT_FALSE(m_Allocator.Contains(a));
    EXPECT_TRUE(m_Allocator.Contains(b));
    EXPECT_FALSE(m_Allocator.TryDeallocate(a));
    int onStack = 0;
    EXPECT_FALSE(m_Allocator.Contains(&onStack));
    EXPECT_TRUE(m_Allocator.TryDeallocate(b));
}

TEST_F(VelmoDefaultAllocatorLayout, StatisticsAndTableBookkeeping)
{
    EXPECT_EQ(0u, m_Allocator.GetBookkeepingBytes());
    void* a = m_Allocator.Allocate(1000, 16);
    EXPECT_EQ(1u, m_Allocator.GetAllocationCount());
    EXPECT_EQ(1000u, m_Allocator.GetUsedBytes());
    EXPECT_EQ(1023u, m_Allocator.GetReservedBytes());
    // The estimate plus the four tables of the first address: 1032 + 1032 + 264 + 136.
    EXPECT_EQ(23u + 2464u, m_Allocator.GetBookkeepingBytes());
    void* b = m_Allocator.Allocate(500, 16);
    EXPECT_EQ(1500u, m_Allocator.GetPeakUsedBytes());
    m_Allocator.Deallocate(a);
    m_Allocator.Deallocate(b);
    EXPECT_EQ(0u, m_Allocator.GetAllocationCount());
    EXPECT_EQ(0u, m_Allocator.GetUsedBytes());
    EXPECT_EQ(0u, m_Allocator.GetReservedBytes());
    EXPECT_EQ(1500u, m_Allocator.GetPeakUsedBytes());
    // The emptied path is kept for the next block; it goes when another path empties.
    EXPECT_EQ(2464u, m_Allocator.GetBookkeepingBytes());
    void* far = m_Allocator.Allocate(64, 16);
    void* farther = m_Allocator.Allocate(64, 16);
    m_Allocator.Deallocate(far);
    m_Allocator.Deallocate(farther);
    EXPECT_LE(m_Allocator.GetBookkeepingBytes(), 2464u);
}

// The system block of a reallocation may sit differently: the user's bytes move to the new gap.
TEST_F(VelmoDefaultAllocatorLayout, ReallocationMovesBytesToTheNewGap)
{
    struct Case
    {
        size_t oldShift;
        size_t oldAlignment;
        size_t newShift;
        size_t newAlignment;
        size_t oldSize;
        size_t newSize;
    };
    const Case cases[] = {
        {8, 16, 0, 16, 200, 300},  // gap 0 -> 8
        {0, 16, 8, 16, 200, 100},  // gap 8 -> 0, shrinking
        {0, 64, 8, 16, 300, 300},  // gap 56 -> 0: a smaller alignment must not cut the bytes short
        {8, 16, 0, 64, 77, 500},   // gap 0 -> 56
        {40, 32, 16, 32, 64, 64},  // gap 16 -> 8
    };
    for (const Case& c : cases)
    {
        ShiftingLowLevel::s_Shift = c.oldShift;
        char* ptr = static_cast<char*>(m_Allocator.Allocate(c.oldSize, c.oldAlignment));
        FillBytes(ptr, c.oldSize, 9);
        ShiftingLowLevel::s_Shift = c.newShift;
        char* moved = static_cast<char*>(m_Allocator.Reallocate(ptr, c.newSize, c.newAlignment));
        ASSERT_NE(nullptr, moved);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % c.newAlignment);
        EXPECT_TRUE(HasBytes(moved, c.oldSize < c.newSize ? c.oldSize : c.newSize, 9)) << c.oldShift << "->" << c.newShift;
        EXPECT_EQ(c.newSize, m_Allocator.GetPtrSize(moved));
        EXPECT_TRUE(m_Allocator.Contains(moved));
        EXPECT_FALSE(m_Allocator.Contains(ptr));
        EXPECT_EQ(c.newSize, m_Allocator.GetUsedBytes());
        m_Allocator.Deallocate(moved);
    }
}

// When the system refuses, the old block stays intact, registered and counted.
TEST_F(VelmoDefaultAllocatorLayout, RefusedReallocationKeepsTheOldBlockOwned)
{
    char* ptr = static_cast<char*>(m_Allocator.Allocate(128, 16));
    FillBytes(ptr, 128, 1);
    ShiftingLowLevel::s_Refuse = true;
    EXPECT_EQ(nullptr, m_Allocator.Reallocate(ptr, 4096, 16));
    EXPECT_EQ(nullptr, m_Allocator.Allocate(16, 16));
    ShiftingLowLevel::s_Refuse = false;
    EXPECT_TRUE(m_Allocator.Contains(ptr));
    EXPECT_TRUE(HasBytes(ptr, 128, 1));
    EXPECT_EQ(1u, m_Allocator.GetAllocationCount());
    EXPECT_EQ(128u, m_Allocator.GetUsedBytes());
    EXPECT_TRUE(m_Allocator.TryDeallocate(ptr));
    EXPECT_EQ(0u, m_Allocator.GetAllocationCount());
}

TEST(AllocationPointerTable, RegistersGranulesOfManyRegions)
{
    AllocationPointerTable table;
    // Addresses are only recorded, never dereferenced.
    const uintptr_t addresses[] = {0x10, 0x7ff0, 0x12345670, 0xFFFFFFF0, uintptr_t(1) << 32, (uintptr_t(7) << 32) | 0x40,
                                   uintptr_t(0x7f1234567890)};
    for (uintptr_t address : addresses)
        EXPECT_TRUE(table.Register(reinterpret_cast<void*>(address)));
    for (uintptr_t address : addresses)
    {
        EXPECT_TRUE(table.Contains(reinterpret_cast<void*>(address))) << std::hex << address;
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(address + 0x100))) << std::hex << address;
        EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(address ^ (uintptr_t(1) << 40))));
    }
    for (uintptr_t address : addresses)
        EXPECT_TRUE(table.Unregister(reinterpret_cast<void*>(address)));
    EXPECT_FALSE(table.Unregister(reinterpret_cast<void*>(addresses[0])));
    EXPECT_EQ(0, table.GetActiveRegionCount());
}

// Low addresses and a high key whose lower half matches must not share a region.
TEST(AllocationPointerTable, LowAddressesDoNotAliasAHighRegion)
{
    AllocationPointerTable table;
    ASSERT_TRUE(table.Register(reinterpret_cast<void*>((uintptr_t(0x5555) << 32) | 0x1000)));
    EXPECT_FALSE(table.Contains(reinterpret_cast<void*>(uintptr_t(0x1000))));
    ASSERT_TRUE(table.Register(reinterpret_cast<void*>(uintptr_t(0x2000))));
    EXPECT_FALSE(table.Contains(reinterpret_cast<void*>((uintptr_t(0x5555) << 32) | 0x2000)));
    EXPECT_EQ(2, table.GetActiveRegionCount());
}

// More than five 4 GiB regions: registration continues in the overflow regions; the notice is given once.
TEST(AllocationPointerTable, SixthRegionGoesToTheOverflowList)
{
    AllocationPointerTable table;
    std::vector<uintptr_t> addresses;
    for (uintptr_t key = 1; key <= 40; ++key)
        addresses.push_back((key << 32) | (key * 0x1230));
    int notices = 0;
    for (uintptr_t address : addresses)
    {
        ASSERT_TRUE(table.Register(reinterpret_cast<void*>(address)));
        notices += table.TakeOverflowNotice();
        if (table.GetActiveRegionCount() <= AllocationPointerTable::kFixedRegionCount)
        {
            EXPECT_EQ(0, notices);
        }
    }
    EXPECT_EQ(1, notices);
    EXPECT_EQ(40, table.GetActiveRegionCount());
    for (uintptr_t address : addresses)
        EXPECT_TRUE(table.Contains(reinterpret_cast<void*>(address)));
    // Freed regions are reused, and a reservation still guarantees one more registration.
    for (size_t i = 0; i < addresses.size(); i += 2)
        EXPECT_TRUE(table.Unregister(reinterpret_cast<void*>(addresses[i])));
    EXPECT_EQ(20, table.GetActiveRegionCount());
    ASSERT_TRUE(table.Reserve());
    table.RegisterReserved(reinterpret_cast<void*>(uintptr_t(99) << 32));
    table.ReleaseReservation();
    EXPECT_TRUE(table.Contains(reinterpret_cast<void*>(uintptr_t(99) << 32)));
    for (size_t i = 1; i < addresses.size(); i += 2)
        EXPECT_TRUE(table.Unregister(reinterpret_cast<void*>(addresses[i])));
    EXPECT_TRUE(table.Unregister(reinterpret_cast<void*>(uintptr_t(99) << 32)));
    EXPECT_EQ(0, table.GetActiveRegionCount());
    EXPECT_FALSE(table.TakeOverflowNotice());
}

namespace
{
// Hands out real memory from mappings placed in distinct 4 GiB regions, one region per block.
struct SpreadLowLevel
{
    static constexpr int kRegions = 7;
    static inline char* s_Mappings[kRegions] = {};
    static inline int s_Next = 0;
    static constexpr size_t kMappingSize = 1 << 16;

    static bool MapRegions()
    {
        s_Next = 0;
        for (int i = 0; i < kRegions; ++i)
        {
            void* hint = reinterpret_cast<void*>((uintptr_t(0x3000) + uintptr_t(i) * 3) << 32);
            void* mapped = mmap(hint, kMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                return false;
            s_Mappings[i] = static_cast<char*>(mapped);
            for (int j = 0; j < i; ++j)
                if ((reinterpret_cast<uintptr_t>(s_Mappings[j]) >> 32) == (reinterpret_cast<uintptr_t>(mapped) >> 32))
                    return false;
        }
        return true;
    }
    static void UnmapRegions()
    {
        for (char*& mapping : s_Mappings)
            if (mapping != nullptr)
            {
                munmap(mapping, kMappingSize);
                mapping = nullptr;
            }
    }
    static void* Malloc(size_t size) { return size < kMappingSize && s_Next < kRegions ? s_Mappings[s_Next++] : nullptr; }
    static void* Realloc(void*, size_t) { return nullptr; }
    static void Free(void*) {}
};
}

TEST(VelmoDefaultAllocator, SixthRegionIsLoggedOnceAndStillServed)
{
    if (!SpreadLowLevel::MapRegions())
    {
        SpreadLowLevel::UnmapRegions();
        GTEST_SKIP() << "the kernel did not place the test mappings in distinct 4 GiB regions";
    }
    ScopedLogCapture capture;
    std::vector<void*> blocks;
    {
        VelmoDefaultAllocator<SpreadLowLevel> allocator("TEST_SPREAD");
        for (int i = 0; i < SpreadLowLevel::kRegions; ++i)
        {
            void* ptr = allocator.Allocate(64, 16);
            ASSERT_NE(nullptr, ptr) << i;
            blocks.push_back(ptr);
        }
        for (void* ptr : blocks)
            EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_EQ(1, capture.Count("Using memoryadresses from more that 16GB of memory"));
        for (void* ptr : blocks)
            EXPECT_TRUE(allocator.TryDeallocate(ptr));
        EXPECT_EQ(0u, allocator.GetAllocationCount());
    }
    SpreadLowLevel::UnmapRegions();
}
