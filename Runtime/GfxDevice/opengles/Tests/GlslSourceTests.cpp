#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/opengles/GlslSource.h"

namespace
{
TEST(GlslSource, PreambleEndsAtTheFirstStatement)
{
    struct Case
    {
        const char* text;
        const char* preamble;
    };
    const Case cases[] = {
        {"#version 300 es\n#extension GL_X : enable\nvoid main(){}",
         "#version 300 es\n#extension GL_X : enable\n"},
        {"// note\n/* block\n comment */ \t\nint a;", "// note\n/* block\n comment */ \t\n"},
        // A block comment inside a directive line hides its line feed.
        {"#define A /* x\n y */ 1\nint a;", "#define A /* x\n y */ 1\n"},
        {"int a; // after", ""},
        {"/* unterminated", "/* unterminated"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        std::string preamble, body;
        SplitGlslPreamble(c.text, preamble, body);
        EXPECT_EQ(c.preamble, preamble) << c.text;
        EXPECT_EQ(std::string(c.text), preamble + body);
    }
    EXPECT_EQ("#version 100\n#define X\nint a;", InsertAfterPreamble("#version 100\nint a;", "#define X\n"));
}

TEST(GlslSource, FragmentPrecisionOnlyWhereMissing)
{
    EXPECT_EQ("#version 100\nprecision highp float;\nvoid main(){}",
              AddFragmentPrecision("#version 100\nvoid main(){}", true, true));
    EXPECT_EQ("#version 100\nprecision mediump float;\nvoid main(){}",
              AddFragmentPrecision("#version 100\nvoid main(){}", true, false));
    const std::string stated = "#version 100\nvoid f(){}\nprecision mediump float;\n";
    EXPECT_EQ(stated, AddFragmentPrecision(stated, true, true));
    EXPECT_EQ("#version 330\nvoid main(){}",
              AddFragmentPrecision("#version 330\nvoid main(){}", false, true));
}

TEST(GlslSource, InstancingTokensFromTheThirdOnAreReplacedInPlace)
{
    const std::string token = kGlslInstancingToken;
    std::string text = "a[" + token + "] b[" + token + "] c[" + token + "];";
    const size_t length = text.size();
    const std::vector<size_t> positions = FindInstancingTokenPositions(text);
    ASSERT_EQ(1u, positions.size());
    PatchInstancingTokens(text, positions, 128);
    EXPECT_EQ(length, text.size());
    EXPECT_EQ("a[" + token + "] b[" + token + "] c[128" + std::string(32, ' ') + "];", text);
    // Offsets that no longer hold the token are left alone.
    std::string other = "no token here at all, long enough to hold one";
    PatchInstancingTokens(other, {3, 1000}, 2);
    EXPECT_EQ("no token here at all, long enough to hold one", other);
}

TEST(GlslSource, ClipDistanceMask)
{
    EXPECT_EQ(0x9u, GetGlslClipDistanceMask("HLSLcc_ClipDistances_0 = x; HLSLcc_ClipDistances_3 = y;"));
    EXPECT_EQ(0u, GetGlslClipDistanceMask("HLSLcc_ClipDistances_ HLSLcc_ClipDistances_99"));
}

TEST(GlslSource, ProgramBinaryFileNeedsItsFormatWord)
{
    const uint8_t bytes[] = {0x5F, 0x87, 0, 0, 1, 2, 3};
    ProgramBinaryFile file;
    ASSERT_TRUE(ParseProgramBinaryFile(bytes, sizeof(bytes), file));
    EXPECT_EQ(0x875Fu, file.format);
    EXPECT_EQ(bytes + 4, file.binary);
    EXPECT_EQ(3u, file.binarySize);
    EXPECT_TRUE(ParseProgramBinaryFile(bytes, 4, file));
    EXPECT_EQ(0u, file.binarySize);
    EXPECT_FALSE(ParseProgramBinaryFile(bytes, 3, file));
    EXPECT_FALSE(ParseProgramBinaryFile(nullptr, 8, file));
}
} // namespace
