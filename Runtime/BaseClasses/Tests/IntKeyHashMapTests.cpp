#include <gtest/gtest.h>
#include <random>
#include <unordered_map>
#include "Runtime/BaseClasses/IntKeyHashMap.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"

namespace
{
typedef IntKeyHashMap<intptr_t> TestIntMap;

// Values from a straight Python transcription of Robert Jenkins' 32-bit integer hash.
TEST(IntKeyHashMapTest, JenkinsHashMatchesReferenceValues)
{
    const struct
    {
        int32_t key;
        uint32_t hash;
    } cases[] = {
        {0, 0x6B4ED927u},      {1, 0xB48681B6u},          {2, 0xE267B84Cu},         {-12, 0x8A5E3B9Bu},
        {100000, 0xA76FDF40u}, {0x7FFFFFFF, 0xEB5744B1u}, {INT32_MIN, 0x7E7B3C12u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hash, IntKeyHashTraits::Hash(c.key)) << c.key;
}

TEST(IntKeyHashMapTest, EmptyMapSharesOneBucketAndFirstInsertionMakes64Buckets)
{
    TestIntMap map(kMemDefault);
    EXPECT_EQ(0u, map.GetMask());
    EXPECT_EQ(nullptr, map.Find(5));
    EXPECT_FALSE(map.Erase(5));

    EXPECT_TRUE(map.Insert(5, 50).second);
    EXPECT_EQ(504u, map.GetMask());
    EXPECT_EQ(64u, map.GetBucketCount());
    EXPECT_EQ(64u * 2 / 3 - 1, map.GetInsertionsLeft());

    map.Clear();
    EXPECT_EQ(0u, map.GetMask());
    EXPECT_EQ(nullptr, map.Find(5));
}

TEST(IntKeyHashMapTest, InsertKeepsTheExistingValueAndInsertOrAssignReplacesIt)
{
    TestIntMap map(kMemDefault);
    map.Insert(7, 70);
    std::pair<intptr_t*, bool> second = map.Insert(7, 71);
    EXPECT_FALSE(second.second);
    EXPECT_EQ(70, *second.first);
    EXPECT_EQ(1u, map.GetCount());
    map.InsertOrAssign(7, 72);
    EXPECT_EQ(72, *map.Find(7));
    EXPECT_EQ(1u, map.GetCount());
}

// The object-id map's start size: two thirds of 65,536 buckets fit, the next insertion doubles.
TEST(IntKeyHashMapTest, ObjectIDMapSizeDoublesAfterTwoThirdsOfItsBuckets)
{
    ObjectIDMap map(kMemBaseObject);
    map.Reserve(kObjectIDMapInitialBucketCount);
    EXPECT_EQ(0x7FFF8u, map.GetMask());
    EXPECT_EQ(43690u, map.GetInsertionsLeft());
    for (int i = 0; i < 43690; ++i)
        map.Insert(-12 - 2 * i, nullptr);
    EXPECT_EQ(65536u, map.GetBucketCount());
    EXPECT_EQ(0u, map.GetInsertionsLeft());
    map.Insert(1, nullptr);
    EXPECT_EQ(131072u, map.GetBucketCount());
    EXPECT_EQ(131072u * 2 / 3 - 43691, map.GetInsertionsLeft());
    for (int i = 0; i < 43690; ++i)
        ASSERT_NE(nullptr, map.Find(-12 - 2 * i));
}

TEST(IntKeyHashMapTest, ManyErasuresRebuildAtTheSameSize)
{
    ObjectIDMap map(kMemBaseObject);
    map.Reserve(kObjectIDMapInitialBucketCount);
    for (int i = 0; i < 43690; ++i)
        map.Insert(i, nullptr);
    for (int i = 0; i < 40000; ++i)
        map.Erase(i);
    EXPECT_EQ(3690u, map.GetCount());
    // Erasing gives no budget back: the next insertion rebuilds, at the same size.
    EXPECT_EQ(0u, map.GetInsertionsLeft());
    map.Insert(-1, nullptr);
    EXPECT_EQ(65536u, map.GetBucketCount());
    EXPECT_EQ(43690u - 3690u - 1u, map.GetInsertionsLeft());
    for (int i = 40000; i < 43690; ++i)
        ASSERT_NE(nullptr, map.Find(i));
    EXPECT_EQ(nullptr, map.Find(0));
}

// Random inserts, erasures and lookups against std::unordered_map, with keys drawn from a small range
// so that deleted buckets are met and reused on probe paths.
TEST(IntKeyHashMapTest, AgreesWithUnorderedMapUnderRandomInsertsAndErasures)
{
    TestIntMap map(kMemDefault);
    std::unordered_map<int32_t, intptr_t> reference;
    std::mt19937 random(1234);
    for (int round = 0; round < 3; ++round)
    {
        const int keyRange = round == 0 ? 200 : (round == 1 ? 20000 : 300000);
        std::uniform_int_distribution<int32_t> pickKey(-keyRange, keyRange);
        std::uniform_int_distribution<int> pickOp(0, 9);
        for (int step = 0; step < 200000; ++step)
        {
            const int32_t key = pickKey(random);
            const int op = pickOp(random);
            if (op < 5)
            {
                const bool inserted = map.Insert(key, step).second;
                ASSERT_EQ(reference.emplace(key, step).second, inserted) << key;
            }
            else if (op < 8)
            {
                ASSERT_EQ(reference.erase(key) == 1, map.Erase(key)) << key;
            }
            else
            {
                auto it = reference.find(key);
                const intptr_t* found = map.Find(key);
                ASSERT_EQ(it != reference.end(), found != nullptr) << key;
                if (found != nullptr)
                {
                    ASSERT_EQ(it->second, *found);
                }
            }
            ASSERT_EQ(reference.size(), map.GetCount());
        }
        // Live and deleted buckets never fill the table: every probe still ends at an empty bucket.
        EXPECT_LE(map.GetCount(), map.GetBucketCount() * 2 / 3);
        size_t visited = 0;
        map.ForEach(
            [&](int32_t key, intptr_t& value)
            {
                ++visited;
                auto it = reference.find(key);
                ASSERT_NE(reference.end(), it);
                EXPECT_EQ(it->second, value);
            });
        EXPECT_EQ(reference.size(), visited);
    }
}
} // namespace
