#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Utilities/Hash128.h"

TEST(Hash128, TextIsTheBytesInMemoryOrder)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.u8[i] = static_cast<uint8_t>(i * 17 + 1);
    EXPECT_EQ("0112233445566778899aabbccddeef00", std::string(Hash128ToString(hash).view()));
    EXPECT_EQ(kMemString, Hash128ToString(hash).get_memory_label());

    // Four integers in memory order: each word least significant byte first on this platform.
    EXPECT_EQ(
        "78563412000000000100000000000080",
        std::string(Hash128ToStringFromInts(0x12345678, 0, 1, static_cast<int32_t>(0x80000000u)).view()));
}

TEST(Hash128, TextRoundTripKeepsAllSixteenBytes)
{
    const Hash128 hashes[] = {Hash128(), Hash128(0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL),
                              Hash128(0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL),
                              Hash128(1u, 2u, 3u, 0x80000000u)};
    for (const Hash128& hash : hashes)
    {
        const core::string text = Hash128ToString(hash);
        ASSERT_EQ(32u, text.size());
        EXPECT_EQ(hash, StringToHash128(text)) << text.c_str();
    }
}

TEST(Hash128, ParsingReadsPairsOfDigits)
{
    struct Case
    {
        const char* text;
        const char* expected; // the parsed hash printed back
    };
    const Case cases[] = {
        {"", "00000000000000000000000000000000"},
        {"a", "00000000000000000000000000000000"}, // fewer than two characters: zero hash
        {"ab", "ab000000000000000000000000000000"},
        {"abc", "ab000000000000000000000000000000"}, // an odd last character is ignored
        {"ABcd", "abcd0000000000000000000000000000"},
        {"zz1g", "00100000000000000000000000000000"}, // other characters count 0
        // 40 digits: only the first 32 are read.
        {"0123456789abcdef0123456789abcdef01234567", "0123456789abcdef0123456789abcdef"},
    };
    for (const Case& c : cases)
    {
        const Hash128 hash = StringToHash128(c.text, std::strlen(c.text));
        EXPECT_EQ(c.expected, std::string(Hash128ToString(hash).view())) << c.text;
    }
    EXPECT_EQ(Hash128(), StringToHash128(nullptr, 10));
}

TEST(Hash128, Hash32IsTheXorOfTheWordsAndResetClears)
{
    Hash128 hash(0x11111111u, 0x22222222u, 0x44444444u, 0x88888888u);
    EXPECT_EQ(0xFFFFFFFFu, hash.GetHash32());
    EXPECT_TRUE(hash.IsValid());
    hash.Reset();
    EXPECT_EQ(0u, hash.hashData.u64[0]);
    EXPECT_EQ(0u, hash.hashData.u64[1]);
    EXPECT_FALSE(hash.IsValid());
    EXPECT_EQ(0u, hash.GetHash32());
}
