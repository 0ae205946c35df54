#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/opengles/GfxDoubleCache.h"

namespace
{
TEST(TextureIdMap, EmptyMapAndZeroValuesAnswerTheDefault)
{
    TextureIdMap map;
    EXPECT_EQ(0, map.Get(11, 0));
    EXPECT_EQ(-5, map.Get(11, -5));
    EXPECT_EQ(0, map.Set(12, 0));
    EXPECT_EQ(-5, map.Get(12, -5)) << "a stored 0 means no record";
    EXPECT_EQ(1u, map.GetLiveCount());
}

TEST(TextureIdMap, MarkerKeysAreNeverStored)
{
    TextureIdMap map;
    EXPECT_EQ(0, map.Set(0xFEFEFEFEu, 7));
    EXPECT_EQ(0, map.Set(0xFFFFFFFFu, 7));
    EXPECT_EQ(0u, map.GetLiveCount());
    EXPECT_EQ(0, map.Get(0xFEFEFEFEu, 0));
}

TEST(TextureIdMap, SetKeepsAnExistingValue)
{
    TextureIdMap map;
    EXPECT_EQ(100, map.Set(11, 100));
    EXPECT_EQ(100, map.Set(11, 200));
    EXPECT_EQ(100, map.Get(11, 0));
}

TEST(TextureIdMap, SeventeenthKeyGrowsTheTableWhileOldReadersKeepTheOldContents)
{
    TextureIdMap map;
    for (uint32_t key = 1; key <= 16; ++key)
        map.Set(key, key * 10);
    EXPECT_EQ(32u, map.GetBucketCount());
    const TextureIdMap::View before = map.GetView();
    map.Set(17, 170);
    EXPECT_EQ(64u, map.GetBucketCount());
    EXPECT_EQ(0, before.Get(17, 0)) << "a reader of the old table sees it unchanged";
    EXPECT_EQ(160, before.Get(16, 0));
    for (uint32_t key = 1; key <= 17; ++key)
        EXPECT_EQ(static_cast<intptr_t>(key * 10), map.Get(key, 0));
    // The old table stays until a whole frame boundary has passed after its retirement.
    EXPECT_EQ(1u, map.GetRetiredTableCount());
    map.OnFrameBoundary();
    EXPECT_EQ(1u, map.GetRetiredTableCount());
    map.OnFrameBoundary();
    EXPECT_EQ(0u, map.GetRetiredTableCount());
}

TEST(TextureIdMap, ErasedKeysShrinkOnTheNextInsertionNeverBelow32)
{
    TextureIdMap map;
    for (uint32_t key = 1; key <= 100; ++key)
        map.Set(key, key);
    EXPECT_EQ(256u, map.GetBucketCount());
    for (uint32_t key = 1; key <= 98; ++key)
        map.Erase(key);
    EXPECT_EQ(256u, map.GetBucketCount()) << "erasing never resizes";
    EXPECT_EQ(0, map.Get(5, 0));
    map.Set(1000, 1);
    EXPECT_EQ(32u, map.GetBucketCount());
    EXPECT_EQ(99, map.Get(99, 0));
    EXPECT_EQ(100, map.Get(100, 0));
    EXPECT_EQ(3u, map.GetLiveCount());
}

TEST(TextureIdMap, AnErasedKeyCanBeInsertedAgain)
{
    TextureIdMap map;
    map.Set(11, 1);
    map.Set(12, 2);
    map.Erase(11);
    EXPECT_EQ(0, map.Get(11, 0));
    EXPECT_EQ(3, map.Set(11, 3));
    EXPECT_EQ(3, map.Get(11, 0));
    EXPECT_EQ(2, map.Get(12, 0));
    EXPECT_EQ(2u, map.GetLiveCount());
}

TEST(GfxDoubleCache, SixtyFourBitKeys)
{
    GfxDoubleCache<uint64_t> cache;
    const uint64_t big = 0x123456789ABCDEFull;
    cache.Set(big, 42);
    EXPECT_EQ(42, cache.Get(big, 0));
    EXPECT_EQ(0, cache.Get(big & 0xFFFFFFFFu, 0));
}

// Readers run while a writer inserts, erases and re-inserts (growing and shrinking the table): a reader
// finds either no record or the key's own value, never another key's.
TEST(TextureIdMap, LocklessReadersSeeWholePairs)
{
    TextureIdMap map;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire))
                for (uint32_t key = 1; key <= 300; ++key)
                {
                    const intptr_t value = map.Get(key, 0);
                    if (value != 0 && value != static_cast<intptr_t>(key) * 3)
                        wrong.fetch_add(1);
                }
        });
    for (int round = 0; round < 20; ++round)
    {
        for (uint32_t key = 1; key <= 300; ++key)
            map.Set(key, static_cast<intptr_t>(key) * 3);
        for (uint32_t key = 1; key <= 300; key += 2)
            map.Erase(key);
    }
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
}
} // namespace
