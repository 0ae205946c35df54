#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/CollisionCellCache.h"

namespace
{
struct CellCacheTestPayload
{
    float first[3];
    float second[3];
    int32_t a;
    int32_t b;
};

void InsertCellCachePayload(CollisionCellCache& cache, const float position[3], const float direction[3],
                            const CellCacheTestPayload& p, float cellSize = 1.0f)
{
    EXPECT_TRUE(cache.Insert(position, direction, p.first, p.second, p.a, p.b, cellSize));
}

bool LookupCellCachePayload(const CollisionCellCache& cache, const float position[3],
                            const float direction[3], CellCacheTestPayload& p, float cellSize = 1.0f)
{
    return cache.Lookup(position, direction, p.first, p.second, p.a, p.b, cellSize);
}
} // namespace

TEST(CollisionCellCache, KeyIsCityHashOfTheCellXorDirectionCode)
{
    const float position[3] = {2.5f, -3.0f, -0.25f};
    const float direction[3] = {0.0f, -1.0f, 0.5f};
    // Cells: floor(2.5 / 2) = 1, floor(-3 / 8) = -1, floor(-0.25 / 2) = -1; the direction is -y (3).
    const int32_t cell[3] = {1, -1, -1};
    EXPECT_EQ(CityHash64(cell, sizeof(cell)) ^ 3u, CollisionCellCache::MakeKey(position, direction, 2.0f));
}

TEST(CollisionCellCache, DirectionCodesByDominantAxisAndSign)
{
    struct Case
    {
        float direction[3];
        int code;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0},  {{-1, 0, 0}, 1}, {{0, 2, 1}, 2},  {{0, -2, 1}, 3}, {{0, 1, 2}, 4},
        {{0, 1, -2}, 5}, {{1, 1, 1}, 0},  {{-1, 1, 1}, 1}, {{0, 1, 1}, 2},  {{0, 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, CollisionCellCache::DirectionCode(c.direction))
            << c.direction[0] << " " << c.direction[1] << " " << c.direction[2];
}

TEST(CollisionCellCache, OppositeDirectionsInOneCellAreDifferentEntries)
{
    CollisionCellCache cache;
    const float a[3] = {0.1f, 0.2f, 0.3f};
    const float b[3] = {0.9f, 3.9f, 0.7f}; // same cell (y cells are four times taller)
    const float right[3] = {1, 0, 0};
    const float left[3] = {-1, 0, 0};
    InsertCellCachePayload(cache, a, right, {{1, 2, 3}, {4, 5, 6}, 1, 2});
    InsertCellCachePayload(cache, b, left, {{7, 8, 9}, {10, 11, 12}, 3, 4});
    EXPECT_EQ(2u, cache.GetEntryCount());

    CellCacheTestPayload found{};
    ASSERT_TRUE(LookupCellCachePayload(cache, b, right, found)); // the same cell as a
    EXPECT_EQ(1, found.a);
    EXPECT_EQ(3.0f, found.first[2]);
    ASSERT_TRUE(LookupCellCachePayload(cache, a, left, found));
    EXPECT_EQ(3, found.a);
    EXPECT_EQ(12.0f, found.second[2]);

    const float up[3] = {0, 1, 0};
    EXPECT_FALSE(LookupCellCachePayload(cache, a, up, found));
    const float otherCell[3] = {1.1f, 0.2f, 0.3f};
    EXPECT_FALSE(LookupCellCachePayload(cache, otherCell, right, found));
}

TEST(CollisionCellCache, InsertingTwiceKeepsOneEntryWithTheSecondPayload)
{
    CollisionCellCache cache;
    const float position[3] = {5, 5, 5};
    const float direction[3] = {0, 0, -1};
    InsertCellCachePayload(cache, position, direction, {{1, 1, 1}, {1, 1, 1}, 1, 1});
    InsertCellCachePayload(cache, position, direction, {{2, 2, 2}, {3, 3, 3}, 4, 5});
    EXPECT_EQ(1u, cache.GetEntryCount());
    CellCacheTestPayload found{};
    ASSERT_TRUE(LookupCellCachePayload(cache, position, direction, found));
    EXPECT_EQ(2.0f, found.first[0]);
    EXPECT_EQ(3.0f, found.second[1]);
    EXPECT_EQ(4, found.a);
    EXPECT_EQ(5, found.b);
}

TEST(CollisionCellCache, GrowsAtTwoThirdsAndKeepsEveryEntry)
{
    CollisionCellCache cache(kMemParticles);
    EXPECT_EQ(1u, cache.GetBucketCount()); // the shared empty table
    const float direction[3] = {0, 0, 1};
    CellCacheTestPayload found{};
    const float nowhere[3] = {0, 0, 0};
    EXPECT_FALSE(LookupCellCachePayload(cache, nowhere, direction, found));

    for (int i = 0; i < 300; ++i)
    {
        const float position[3] = {static_cast<float>(i), 0.5f, static_cast<float>(-i)};
        InsertCellCachePayload(cache, position, direction, {{0, 0, 0}, {0, 0, 0}, i, -i});
        const size_t buckets = cache.GetBucketCount();
        // 64 buckets first, doubled whenever two thirds are used.
        EXPECT_EQ(i < 42 ? 64u : i < 85 ? 128u : i < 170 ? 256u : 512u, buckets) << i;
    }
    EXPECT_EQ(300u, cache.GetEntryCount());
    for (int i = 0; i < 300; ++i)
    {
        const float position[3] = {static_cast<float>(i) + 0.5f, 0.0f, static_cast<float>(-i) + 0.25f};
        ASSERT_TRUE(LookupCellCachePayload(cache, position, direction, found)) << i;
        EXPECT_EQ(i, found.a);
        EXPECT_EQ(-i, found.b);
    }
}

TEST(CollisionCellCache, NonFinitePositionsAndCellSizesGiveUsableKeys)
{
    CollisionCellCache cache;
    const float direction[3] = {1, 0, 0};
    const float huge[3] = {3e38f, -3e38f, NAN};
    InsertCellCachePayload(cache, huge, direction, {{0, 0, 0}, {0, 0, 0}, 9, 9});
    CellCacheTestPayload found{};
    EXPECT_TRUE(LookupCellCachePayload(cache, huge, direction, found));
    const float zero[3] = {1, 2, 3};
    InsertCellCachePayload(cache, zero, direction, {{0, 0, 0}, {0, 0, 0}, 8, 8}, 0.0f);
    EXPECT_TRUE(LookupCellCachePayload(cache, zero, direction, found, 0.0f));
    EXPECT_EQ(8, found.a);
}
