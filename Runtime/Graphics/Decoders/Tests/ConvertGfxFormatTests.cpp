// Conversion between graphics formats as the OpenGL ES upload path uses it: EAC into its one- and two-
// channel replacements (through RGBA scratch, never past the replacement's level size), ETC2 into RGBA8,
// uncompressed conversions with slices, and the refused pairs.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
std::vector<uint8_t> EACBlock(uint8_t base)
{
    // Multiplier 0: every pixel is the base.
    return {base, 0, 0, 0, 0, 0, 0, 0};
}

TEST(ConvertGfxFormatImage, EACIntoSingleAndTwoChannelReplacements)
{
    // 4x4 EAC R into R8: exactly 16 bytes written.
    const std::vector<uint8_t> red = EACBlock(90);
    std::vector<uint8_t> r8(16 + 8, 0xEE);
    ASSERT_TRUE(ConvertGfxFormatImageTight(kFormatR_Compressed_EAC_UNorm, red.data(), kFormatR8_UNorm,
                                           r8.data(), 4, 4, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(90, r8[i]);
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(0xEE, r8[i]);

    // EAC RG into RG8, two slices: 2 x 32 bytes.
    std::vector<uint8_t> rg;
    for (int slice = 0; slice < 2; ++slice)
    {
        const std::vector<uint8_t> r = EACBlock(uint8_t(10 + slice)), g = EACBlock(uint8_t(200 + slice));
        rg.insert(rg.end(), r.begin(), r.end());
        rg.insert(rg.end(), g.begin(), g.end());
    }
    std::vector<uint8_t> rg8(64 + 4, 0xEE);
    ASSERT_TRUE(ConvertGfxFormatImageTight(kFormatRG_Compressed_EAC_UNorm, rg.data(), kFormatR8G8_UNorm,
                                           rg8.data(), 4, 4, 2));
    EXPECT_EQ(10, rg8[0]);
    EXPECT_EQ(200, rg8[1]);
    EXPECT_EQ(11, rg8[32]);
    EXPECT_EQ(201, rg8[63]);
    EXPECT_EQ(0xEE, rg8[64]);

    // Signed EAC has no decoder: refused.
    std::vector<uint8_t> snorm(32, 0xEE);
    EXPECT_FALSE(ConvertGfxFormatImageTight(kFormatR_Compressed_EAC_SNorm, red.data(), kFormatR8G8_SNorm,
                                            snorm.data(), 4, 4, 1));
}

TEST(ConvertGfxFormatImage, ShortETCLevelsDecodeFromPaddedCopies)
{
    // A 5x5 ETC level is stored in 13 bytes although its decoder reads four 8-byte blocks: only the 13
    // bytes are read (under AddressSanitizer a heap buffer of exactly 13 bytes proves it), the missing
    // blocks decode as zero blocks.
    std::vector<uint8_t>* level = new std::vector<uint8_t>(13, 0);
    (*level)[0] = 0x88, (*level)[1] = 0x88, (*level)[2] = 0x88; // individual mode, grey bases
    std::vector<uint8_t> rgba(5 * 5 * 4, 0xEE);
    ASSERT_TRUE(ConvertGfxFormatImageTight(kFormatRGB_Compressed_ETC_UNorm, level->data(),
                                           kFormatR8G8B8A8_UNorm, rgba.data(), 5, 5, 1));
    EXPECT_EQ(136 + 2, rgba[0]);
    EXPECT_EQ(255, rgba[3]);
    EXPECT_EQ(2, rgba[4 * 4]); // pixel (4, 0) comes from a zero block: base 0 + 2
    delete level;
}

TEST(ConvertGfxFormatImage, UncompressedConversionsAndRefusals)
{
    // RGBA8 to BGRA8 over two 2x1 slices.
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> bgra(16);
    ASSERT_TRUE(ConvertGfxFormatImageTight(kFormatR8G8B8A8_UNorm, rgba.data(), kFormatBGRA8_UNorm,
                                           bgra.data(), 2, 1, 2));
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}), bgra);
    // Same format with a wider destination pitch.
    std::vector<uint8_t> wide(2 * 12, 0xEE);
    ASSERT_TRUE(ConvertGfxFormatImage(kFormatR8G8B8A8_UNorm, rgba.data(), kFormatR8G8B8A8_UNorm, wide.data(),
                                      12, 2, 2, 1));
    EXPECT_EQ(5, wide[4]);
    EXPECT_EQ(0xEE, wide[8]);
    EXPECT_EQ(9, wide[12]);
    // R16 UNorm has no image layout: refused with a message.
    std::vector<uint8_t> out(16, 0xEE);
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(ConvertGfxFormatImageTight(kFormatR16_UNorm, rgba.data(), kFormatR8G8B8A8_UNorm, out.data(),
                                            2, 1, 1));
    EXPECT_EQ(0xEE, out[0]);
}

TEST(DecompressionWarnings, OneLinePerFamily)
{
    LogCapture capture(LogCapture::kCaptureConsole);
    WarnTextureFormatDecompressed(kTexFormatETC2_RGBACrunched);
    WarnTextureFormatDecompressed(kTexFormatETCStyle_RGB4);
    WarnGfxFormatDecompressed(kFormatRGBA_Compressed_ETC2_punchthrough_sRGB);
    EXPECT_EQ(
        "WARNING: ETC2 texture format is not supported, decompressing texture\n"
        "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"
        "WARNING: RGBA Compressed ETC2 punchthrough sRGB format is not supported, decompressing texture\n",
        capture.ConsoleText());
}
} // namespace
