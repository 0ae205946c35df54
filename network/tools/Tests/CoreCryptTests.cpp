#include <gtest/gtest.h>
#include <bit>
#include <string>
#include <vector>
#include "network/tools/CoreCrypt.h"
#include "network/tools/Tests/ToolTestBytes.h"

TEST(CoreCrypt, MatchesAnIndependentTranscriptionOfTheCipher)
{
    // Computed once by a separate Python transcription of the table generation and word steps with the
    // same constants, over ToolTestBytes(n, 5), words little-endian.
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "reference vectors are for little-endian machines";
    const struct
    {
        size_t length;
        uint32_t key;
        const char* cipherText;
    } cases[] = {
        {10, 0x00000000u, "1a68d009bb70fa5463e6"},
        {10, 0xDEADBEEFu, "6b979317ad0bd1e763e6"},
        {4, 0x12345678u, "21af6e03"},
        {37, 0xFFFFFFFFu, "0de8afba871bf9903531acf357c12e4acd8293d2b747a4f3759c65fe270146754df1db3f74"},
        {64, 0x0BADF00Du,
         "0f85c4dcc10b6b0d96d020a9dfdd16aaa44d6fc4dd50a6081af29b325bf80e90b8d8559259a74083dec3b296078471a3bc5"
         "1d92b95"
         "3c300bc2d09579237770fe"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> plain = ToolTestBytes(c.length, 5);
        std::vector<uint8_t> buffer = plain;
        qev_tool_encrypt(buffer.data(), static_cast<int32_t>(buffer.size()), c.key);
        EXPECT_EQ(c.cipherText, ToolTestHex(buffer.data(), buffer.size()))
            << c.length << " bytes, key " << c.key;
        qev_tool_decrypt(buffer.data(), static_cast<int32_t>(buffer.size()), c.key);
        EXPECT_EQ(plain, buffer) << c.length << " bytes, key " << c.key;
    }
}

TEST(CoreCrypt, CiphersWholeWordsOnlyAndRoundTrips)
{
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 10u, 4099u})
    {
        for (uint32_t key : {0u, 1u, 0x80000000u, 0xCAFEBABEu})
        {
            std::vector<uint8_t> plain = ToolTestBytes(length, 1);
            std::vector<uint8_t> buffer = plain;
            qev_tool_encrypt(buffer.data(), static_cast<int32_t>(length), key);
            size_t words = length / 4 * 4;
            // Trailing bytes stay; whole words change (a word may keep a byte by chance, never all four).
            EXPECT_TRUE(std::equal(buffer.begin() + words, buffer.end(), plain.begin() + words)) << length;
            for (size_t w = 0; w < words; w += 4)
                EXPECT_FALSE(std::equal(buffer.begin() + w, buffer.begin() + w + 4, plain.begin() + w))
                    << length << " word " << w / 4;
            qev_tool_decrypt(buffer.data(), static_cast<int32_t>(length), key);
            EXPECT_EQ(plain, buffer) << length << " key " << key;
        }
    }

    // Another key does not decrypt, and the same plain words give different cipher words along the buffer.
    std::vector<uint8_t> zeros(64, 0);
    qev_tool_encrypt(zeros.data(), 64, 0x1234u);
    std::vector<uint8_t> copy = zeros;
    qev_tool_decrypt(copy.data(), 64, 0x1235u);
    EXPECT_NE(std::vector<uint8_t>(64, 0), copy);
    EXPECT_FALSE(std::equal(zeros.begin(), zeros.begin() + 4, zeros.begin() + 4));

    // Invalid buffers are left alone.
    qev_tool_encrypt(nullptr, 16, 1);
    uint8_t small[4] = {1, 2, 3, 4};
    qev_tool_decrypt(small, -4, 1);
    EXPECT_EQ(1, small[0]);
}
