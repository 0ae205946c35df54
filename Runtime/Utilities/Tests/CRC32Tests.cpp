#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/Utilities/CRC32.h"

namespace
{
uint32_t ZlibCRC32(const void* bytes, size_t length)
{
    return static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

std::vector<unsigned char> CRC32TestBytes(size_t count, unsigned seed)
{
    std::vector<unsigned char> bytes(count);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<unsigned char>(state);
    }
    return bytes;
}
} // namespace

TEST(CRC32, MatchesZlibOnTextsAndBinaryInputs)
{
    const std::vector<std::string> texts = {"",
                                            "a",
                                            "abc",
                                            "123456789",
                                            "The quick brown fox jumps over the lazy dog",
                                            std::string(1, '\0'),
                                            std::string("\xff\xfe\x00\x80", 4)};
    for (const std::string& text : texts)
        EXPECT_EQ(ZlibCRC32(text.data(), text.size()), CRC32Compute(text.data(), text.size())) << text;

    for (size_t length : {1u, 2u, 3u, 7u, 8u, 255u, 256u, 1000u, 4096u, 65537u})
    {
        const std::vector<unsigned char> bytes = CRC32TestBytes(length, static_cast<unsigned>(length));
        EXPECT_EQ(ZlibCRC32(bytes.data(), bytes.size()), CRC32Compute(bytes.data(), bytes.size())) << length;
    }
}

TEST(CRC32, KnownCheckValueAndRunningValueConventions)
{
    // The standard check value of CRC-32/IEEE.
    EXPECT_EQ(0xCBF43926u, CRC32Compute("123456789", 9));
    EXPECT_EQ(0xFFFFFFFFu, CRC32Init());
    EXPECT_EQ(0u, CRC32Final(CRC32Init()));
}

TEST(CRC32, UpdatesInPiecesEqualOneUpdate)
{
    const std::vector<unsigned char> bytes = CRC32TestBytes(1000, 7);
    for (size_t split : {0u, 1u, 333u, 999u, 1000u})
    {
        uint32_t crc = CRC32Init();
        crc = CRC32Update(crc, bytes.data(), split);
        crc = CRC32Update(crc, bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(ZlibCRC32(bytes.data(), bytes.size()), CRC32Final(crc)) << split;
    }
}

TEST(PropertyNameFromString, NullAndEmptyAreZero)
{
    EXPECT_EQ(0u, PropertyNameFromString(static_cast<const char16_t*>(nullptr), 0));
    EXPECT_EQ(0u, PropertyNameFromString(u"", 0));
    EXPECT_EQ(0u, PropertyNameFromString(static_cast<const char*>(nullptr), 0));
    EXPECT_EQ(0u, PropertyNameFromString("", 0));
}

TEST(PropertyNameFromString, IdIsTheCRCOfTheUTF8Form)
{
    struct Case
    {
        std::u16string units;
        std::string utf8;
    };
    const Case cases[] = {
        {u"_MainTex", "_MainTex"},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u4e2d\u6587", "\xe4\xb8\xad\xe6\x96\x87"},
        {u"x\U0001F600y", "x\xf0\x9f\x98\x80y"},
        // An unpaired surrogate is hashed as U+FFFD.
        {std::u16string(1, char16_t(0xD800)) + u"a", "\xef\xbf\xbd"
                                                     "a"},
    };
    for (const Case& c : cases)
    {
        const uint32_t expected = ZlibCRC32(c.utf8.data(), c.utf8.size());
        EXPECT_EQ(expected, PropertyNameFromString(c.units.data(), c.units.size())) << c.utf8;
        EXPECT_EQ(expected, PropertyNameFromString(c.utf8.data(), c.utf8.size())) << c.utf8;
    }
}
