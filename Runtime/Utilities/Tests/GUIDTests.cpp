#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Utilities/GUID.h"

TEST(GUID, HexTextGivesEachByteLowDigitFirst)
{
    const uint8_t bytes[16] = {0xAB, 0x01, 0x23, 0x45, 0x67, 0x89, 0xCD, 0xEF,
                               0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const core::string text = GUIDBytesToHexString(bytes);
    EXPECT_EQ("ba1032547698dcfe0123456789abcdef", std::string(text.view()));
    EXPECT_EQ(kMemString, text.get_memory_label());
}

TEST(GUID, GeneratedBytesAreVersion4VariantAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        uint8_t bytes[16];
        GenerateGUIDBytes(bytes);
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
        seen.insert(std::string(GUIDBytesToHexString(bytes).view()));
    }
    EXPECT_EQ(64u, seen.size());
}
