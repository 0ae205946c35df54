#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include "Runtime/Misc/CommonStrings.h"
#include "Runtime/Misc/InternedStringPool.h"

namespace CommonStringsTestsLocal
{
// The block is frozen: stored type trees refer to its names by offset. These values were computed once
// with Python from the list (FNV-1a 32 over the whole block including its final empty string); a change
// of any name, or of the order, fails here.
constexpr size_t kFrozenBlockSize = 953;
constexpr uint32_t kFrozenBlockFnv1a = 0xC9B4D544u;

uint32_t Fnv1aOfBytes(const char* bytes, size_t size)
{
    uint32_t hash = 0x811C9DC5u;
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

TEST(CommonStringsTest, BlockIsFrozen)
{
    ASSERT_EQ(kFrozenBlockSize, GetCommonStringBlockSize());
    EXPECT_EQ(kFrozenBlockFnv1a, Fnv1aOfBytes(GetCommonStringBlock(), GetCommonStringBlockSize()));
}

TEST(CommonStringsTest, HundredAndFourNamesFromAABBToBoundsIntThenEmpty)
{
    EXPECT_EQ(104, kCommonStringCount);
    EXPECT_STREQ("AABB", GetCommonString(0));
    EXPECT_STREQ("BoundsInt", GetCommonString(103));
    EXPECT_EQ(nullptr, GetCommonString(104));
    EXPECT_EQ(nullptr, GetCommonString(-1));
    const char* block = GetCommonStringBlock();
    size_t size = GetCommonStringBlockSize();
    EXPECT_EQ(0, memcmp(block + size - 11, "BoundsInt\0\0", 11));
    EXPECT_EQ(block + size - 1, GetCommonEmptyString());
    EXPECT_STREQ("", GetCommonEmptyString());
}

TEST(CommonStringsTest, NamesAreDistinctAndOffsetsWalkTheBlock)
{
    std::set<std::string> seen;
    int expectedOffset = 0;
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        const char* name = GetCommonString(i);
        ASSERT_NE(nullptr, name);
        EXPECT_GT(strlen(name), 0u);
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        EXPECT_EQ(expectedOffset, GetCommonStringOffset(i));
        EXPECT_EQ(GetCommonStringBlock() + expectedOffset, name);
        EXPECT_EQ(expectedOffset, FindCommonStringOffset(std::string(name).c_str()));
        EXPECT_EQ(name, GetCommonStringAtOffset(static_cast<uint32_t>(expectedOffset)));
        expectedOffset += static_cast<int>(strlen(name)) + 1;
    }
    EXPECT_EQ(static_cast<int>(GetCommonStringBlockSize()) - 1, expectedOffset);
}

struct OffsetCase
{
    const char* name;
    int offset;
};

TEST(CommonStringsTest, OffsetsOfWellKnownNames)
{
    // Computed with Python from the frozen list.
    const OffsetCase cases[] = {
        {"AABB", 0},        {"bool", 5},     {"Array", 184},     {"PPtr<Object>", 438},
        {"Transform", 665}, {"m_Name", 765}, {"BoundsInt", 942}, {"NotACommonString", -1},
        {"", -1},
    };
    for (const OffsetCase& c : cases)
        EXPECT_EQ(c.offset, FindCommonStringOffset(c.name)) << c.name;
    EXPECT_EQ(-1, FindCommonStringOffset(nullptr));
}

TEST(CommonStringsTest, StringAtOffsetOnlyAtNameStarts)
{
    EXPECT_STREQ("Transform", GetCommonStringAtOffset(665));
    EXPECT_EQ(nullptr, GetCommonStringAtOffset(666));
    EXPECT_STREQ("", GetCommonStringAtOffset(952));
    EXPECT_EQ(nullptr, GetCommonStringAtOffset(953));
    EXPECT_EQ(nullptr, GetCommonStringAtOffset(0xFFFFFFFFu));
}

TEST(InternedStringPoolTest, HashIsFnv1a)
{
    // Reference values from Python.
    EXPECT_EQ(0x811C9DC5u, InternedStringPool::Hash(""));
    EXPECT_EQ(0xAD82ABBBu, InternedStringPool::Hash("Transform"));
}

TEST(InternedStringPoolTest, FindsEveryCommonString)
{
    InternedStringPool pool;
    int total = 0;
    for (int bucket = 0; bucket < InternedStringPool::kBucketCount; ++bucket)
        total += pool.GetBucketSize(bucket);
    EXPECT_EQ(kCommonStringCount, total);
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        std::string copy = GetCommonString(i);
        EXPECT_EQ(GetCommonString(i), pool.Find(copy.c_str())) << copy;
    }
    EXPECT_EQ(nullptr, pool.Find("Transform2"));
    EXPECT_EQ(nullptr, pool.Find("transform"));
    EXPECT_EQ(nullptr, pool.Find(nullptr));
}

TEST(InternedStringPoolTest, PointerIntoTheBlockComesBackUnchanged)
{
    InternedStringPool pool;
    const char* transform = GetCommonStringBlock() + 665;
    EXPECT_EQ(transform, pool.Find(transform));
    // Even the tail of a name: it already lies in the block, so it is not looked up.
    EXPECT_EQ(transform + 1, pool.Find(transform + 1));
    EXPECT_EQ(GetCommonEmptyString(), pool.Find(GetCommonEmptyString()));
}
} // namespace CommonStringsTestsLocal
