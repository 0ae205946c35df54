#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/Tests/CityHashReferenceTable.h"
#include "Runtime/Utilities/Tests/HashTestBytes.h"

namespace
{
struct SpookyTestResult
{
    uint64_t hash1;
    uint64_t hash2;
};

SpookyTestResult SpookyTestHash(const void* bytes, size_t length, uint64_t seed1, uint64_t seed2)
{
    SpookyTestResult result{seed1, seed2};
    SpookyHash::Hash128(bytes, length, &result.hash1, &result.hash2);
    return result;
}
} // namespace

TEST(CityHash64, ZeroBytes)
{
    EXPECT_EQ(0x9ae16a3b2f90404fULL, CityHash64(nullptr, 0));
    EXPECT_EQ(0x9ae16a3b2f90404fULL, CityHash64("ignored", 0));
}

TEST(CityHash64, MatchesIndependentReferenceOnEveryPath)
{
    const std::vector<unsigned char> bytes = MakeHashTestBytes(5000);
    for (const CityHashReferenceCase& c : kCityHashReferenceCases)
        EXPECT_EQ(c.hash, CityHash64(bytes.data() + c.offset, c.length))
            << "offset " << c.offset << " length " << c.length;
}

TEST(CityHash64, DependsOnlyOnTheBytesNotTheirAddress)
{
    const std::vector<unsigned char> bytes = MakeHashTestBytes(300);
    std::vector<unsigned char> shifted(bytes.size() + 7);
    for (size_t length : {5u, 20u, 50u, 150u, 300u})
    {
        std::memcpy(shifted.data() + 7, bytes.data(), length);
        EXPECT_EQ(CityHash64(bytes.data(), length), CityHash64(shifted.data() + 7, length)) << length;
    }
}

TEST(SpookyHash, PublishedShortVectors)
{
    // The algorithm's own test: bytes i + 128, seeds 0 and 0, the low 32 bits of the first word.
    unsigned char message[8];
    for (int i = 0; i < 8; ++i)
        message[i] = static_cast<unsigned char>(i + 128);
    const uint32_t expected[] = {0x6bf50919, 0x70de1d26, 0xa2b37298};
    for (size_t length = 0; length < 3; ++length)
        EXPECT_EQ(expected[length], static_cast<uint32_t>(SpookyTestHash(message, length, 0, 0).hash1))
            << length;
}

TEST(SpookyHash, PinnedValuesAcrossTheShortAndLongPaths)
{
    // Values of this implementation (reviewed against the published algorithm), kept so that a change of
    // either path shows: 191 bytes is the last short input, 192 the first long one.
    struct Case
    {
        size_t length;
        uint64_t seed1, seed2;
        uint64_t hash1, hash2;
    };
    const Case cases[] = {
        {0, 0x0ULL, 0x0ULL, 0x232706fc6bf50919ULL, 0x8b72ee65b4e851c7ULL},
        {1, 0x0ULL, 0x0ULL, 0x6501e36993585923ULL, 0x3cd3d69a2213e84aULL},
        {15, 0x0ULL, 0x0ULL, 0xef4b8cbd666d4155ULL, 0x459eb452668a12e0ULL},
        {16, 0x0ULL, 0x0ULL, 0xb9d4c8b7f9691c54ULL, 0xa9a0b58f3d6040bfULL},
        {32, 0x0ULL, 0x0ULL, 0x31176809717380d4ULL, 0x7f1406ff2d73d1f5ULL},
        {47, 0x0ULL, 0x0ULL, 0xadfac8295a59ec54ULL, 0xf01931a92e8097bcULL},
        {191, 0x0ULL, 0x0ULL, 0x2d0e19250ecddc2fULL, 0x1030310b8e951bc3ULL},
        {192, 0x0ULL, 0x0ULL, 0x9ece2344c4ba07f2ULL, 0xfb12fd8ed0cd3819ULL},
        {193, 0x0ULL, 0x0ULL, 0x516f2c1942d10c14ULL, 0x2362f0608dfb33c6ULL},
        {287, 0x0ULL, 0x0ULL, 0xb29b992bdc825a41ULL, 0x8c20764ae4637d0aULL},
        {288, 0x0ULL, 0x0ULL, 0x691376959b2aee13ULL, 0x873fdf13224dafd2ULL},
        {1000, 0x0ULL, 0x0ULL, 0xe89ca06dc001eecbULL, 0x7cde74037ec40163ULL},
        {191, 0x123456789abcdefULL, 0xfedcba9876543210ULL, 0x6afaa9b29f062130ULL, 0xaed6e8f373035b14ULL},
        {192, 0x123456789abcdefULL, 0xfedcba9876543210ULL, 0xf35c585586e303d4ULL, 0x0791dfb2e4a0760fULL},
        {2000, 0x7ULL, 0x9ULL, 0x3178588f62a58ee8ULL, 0x4d82dc7a9a46002bULL},
    };
    const std::vector<unsigned char> bytes = MakeHashTestBytes(2000);
    for (const Case& c : cases)
    {
        const SpookyTestResult result = SpookyTestHash(bytes.data(), c.length, c.seed1, c.seed2);
        EXPECT_EQ(c.hash1, result.hash1) << c.length;
        EXPECT_EQ(c.hash2, result.hash2) << c.length;
    }
}

TEST(SpookyHash, EveryByteAndTheLengthCount)
{
    std::vector<unsigned char> bytes = MakeHashTestBytes(400);
    for (size_t length : {15u, 16u, 31u, 32u, 191u, 192u, 287u, 288u, 400u})
    {
        const SpookyTestResult base = SpookyTestHash(bytes.data(), length, 1, 2);
        // The last byte matters on both paths (on the long path it lies in the padded last block).
        bytes[length - 1] ^= 1;
        const SpookyTestResult flipped = SpookyTestHash(bytes.data(), length, 1, 2);
        bytes[length - 1] ^= 1;
        EXPECT_NE(base.hash1, flipped.hash1) << length;
        // A zero byte more is a different message.
        std::vector<unsigned char> longer(bytes.begin(), bytes.begin() + length);
        longer.push_back(0);
        EXPECT_NE(base.hash1, SpookyTestHash(longer.data(), longer.size(), 1, 2).hash1) << length;
    }
}

TEST(SpookyHash, SeedsAreTheStartOfAnAccumulatingHash)
{
    const std::vector<unsigned char> bytes = MakeHashTestBytes(300);
    const SpookyTestResult first = SpookyTestHash(bytes.data(), 100, 0, 0);
    const SpookyTestResult chained = SpookyTestHash(bytes.data() + 100, 200, first.hash1, first.hash2);
    EXPECT_NE(SpookyTestHash(bytes.data() + 100, 200, 0, 0).hash1, chained.hash1);
    EXPECT_NE(SpookyTestHash(bytes.data(), 10, 0, 0).hash1, SpookyTestHash(bytes.data(), 10, 0, 1).hash1);
    EXPECT_NE(SpookyTestHash(bytes.data(), 250, 0, 0).hash2, SpookyTestHash(bytes.data(), 250, 1, 0).hash2);
}
