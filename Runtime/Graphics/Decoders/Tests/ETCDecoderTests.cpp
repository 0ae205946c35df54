// ETC, ETC2 and EAC decoding on hand-built blocks: each mode's colours computed by hand from the block
// fields, the output packings, edge blocks and the dispatcher's refusals. (MesaReferenceTests compares the
// same decoders with Mesa's on random blocks.)
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Decoders/BlockWalker.h"
#include "Runtime/Graphics/Decoders/ETCDecoders.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"

namespace
{
// Builds a block's 64 bits field by field (bit positions counted from 63).
struct BlockBits
{
    uint64_t v = 0;
    BlockBits& Set(int high, int low, uint64_t value)
    {
        const uint64_t mask = ((uint64_t(1) << (high - low + 1)) - 1) << low;
        v = (v & ~mask) | ((value << low) & mask);
        return *this;
    }
    // Pixel (x, y) index: msb at bit k + 16, lsb at bit k, k = 4x + y.
    BlockBits& Index(int x, int y, int index)
    {
        const int k = 4 * x + y;
        return Set(k + 16, k + 16, index >> 1).Set(k, k, index & 1);
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> b(8);
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
        return b;
    }
};

std::vector<uint8_t> Decode(TextureFormat format, const std::vector<uint8_t>& blocks, int w, int h,
                            int bpp = 4, TextureFormat out = kTexFormatRGBA32)
{
    std::vector<uint8_t> pixels(size_t(w) * h * bpp + 8, 0xEE);
    EXPECT_TRUE(DecompressTextureImage(format, out, w, h, blocks.data(), w, h, pixels.data()));
    return pixels;
}

const uint8_t* Pixel(const std::vector<uint8_t>& image, int w, int x, int y)
{
    return image.data() + (size_t(y) * w + x) * 4;
}

TEST(ETCDecoder, IndividualAndDifferentialModes)
{
    // Individual: base 1 = (1, 2, 3) x 17, base 2 = (4, 5, 6) x 17, codewords 0 and 7, no flip: columns
    // 0-1 use base 1. Pixel (0, 0) index 1 (+8), pixel (3, 3) index 3 (-183).
    BlockBits individual;
    individual.Set(63, 60, 1).Set(59, 56, 4).Set(55, 52, 2).Set(51, 48, 5).Set(47, 44, 3).Set(43, 40, 6);
    individual.Set(39, 37, 0).Set(36, 34, 7).Index(0, 0, 1).Index(3, 3, 3).Index(2, 0, 0);
    std::vector<uint8_t> image = Decode(kTexFormatETC_RGB, individual.Bytes(), 4, 4);
    EXPECT_EQ((std::vector<uint8_t>{25, 42, 59, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 0, 0), Pixel(image, 4, 0, 0) + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 3, 3), Pixel(image, 4, 3, 3) + 4));
    EXPECT_EQ((std::vector<uint8_t>{68 + 47, 85 + 47, 102 + 47, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 2, 0), Pixel(image, 4, 2, 0) + 4));

    // Differential with flip: R1 = 16, dR = -1, G1 = 8, dG = 3, B1 = 31, dB = 0; rows 0-1 use base 1
    // (132, 66, 255), rows 2-3 base 2 (123, 90, 255). Codeword 1 (+5/+17/-5/-17) on both.
    BlockBits diff;
    diff.Set(33, 33, 1).Set(32, 32, 1).Set(63, 59, 16).Set(58, 56, 7).Set(55, 51, 8).Set(50, 48, 3);
    diff.Set(47, 43, 31).Set(42, 40, 0).Set(39, 37, 1).Set(36, 34, 1).Index(1, 1, 2).Index(1, 2, 1);
    image = Decode(kTexFormatETC2_RGB, diff.Bytes(), 4, 4);
    EXPECT_EQ((std::vector<uint8_t>{132 - 5, 66 - 5, 250, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 1, 1), Pixel(image, 4, 1, 1) + 4));
    EXPECT_EQ((std::vector<uint8_t>{123 + 17, 90 + 17, 255, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 1, 2), Pixel(image, 4, 1, 2) + 4));
}

TEST(ETCDecoder, TAndHAndPlanarModes)
{
    // T mode (R1 + dR = 32): colour 1 = (0b1011 x 17, 3 x 17, 4 x 17), colour 2 = (5, 6, 7) x 17,
    // distance index 0b11 * 2 + 1 = 7 (64). Pixel (0, 0) paint 1 = colour 2 + 64.
    BlockBits t;
    t.Set(33, 33, 1).Set(63, 59, 31).Set(58, 56, 1); // R1 + dR = 32
    t.Set(60, 59, 0b10).Set(57, 56, 0b11).Set(55, 52, 3).Set(51, 48, 4).Set(47, 44, 5).Set(43, 40, 6);
    t.Set(39, 36, 7).Set(35, 34, 3).Set(32, 32, 1).Index(0, 0, 1).Index(1, 0, 0);
    std::vector<uint8_t> image = Decode(kTexFormatETC_RGB, t.Bytes(), 4, 4);
    EXPECT_EQ((std::vector<uint8_t>{85 + 64, 102 + 64, 119 + 64, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 0, 0), Pixel(image, 4, 0, 0) + 4));
    EXPECT_EQ((std::vector<uint8_t>{0b1011 * 17, 51, 68, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 1, 0), Pixel(image, 4, 1, 0) + 4));

    // H mode (R valid, G1 + dG = -1): colour 1 = (2, 0b0011, 0b1000) x 17, colour 2 = (1, 1, 1) x 17;
    // colour 1 >= colour 2 adds 1 to the distance index (bit 34 = 0, bit 32 = 1 -> 3: 16).
    BlockBits hMode;
    hMode.Set(33, 33, 1).Set(63, 59, 4).Set(58, 56, 0).Set(55, 51, 0).Set(50, 48, 7).Set(47, 43, 0).Set(
        42, 40, 0);
    hMode.Set(62, 59, 2).Set(58, 56, 1).Set(52, 52, 1).Set(51, 51, 1).Set(49, 47, 0);
    hMode.Set(46, 43, 1).Set(42, 39, 1).Set(38, 35, 1).Set(34, 34, 0).Set(32, 32, 1).Index(0, 0, 1).Index(
        0, 1, 2);
    // Re-check the fields that overlap the differential selectors: R1 = bits 63..59, G1 + dG must leave
    // 0..31.
    const uint64_t g1 = (hMode.v >> 51) & 31, dg = (hMode.v >> 48) & 7;
    ASSERT_LT(int(g1) + (dg >= 4 ? int(dg) - 8 : int(dg)), 0);
    image = Decode(kTexFormatETC2_RGB, hMode.Bytes(), 4, 4);
    const int r1 = int((hMode.v >> 59) & 15) * 17,
              gg1 = int(((hMode.v >> 56) & 7) << 1 | ((hMode.v >> 52) & 1)) * 17;
    const int b1 = int(((hMode.v >> 51) & 1) << 3 | ((hMode.v >> 47) & 7)) * 17;
    const int d = (r1 * 65536 + gg1 * 256 + b1 >= 17 * 65536 + 17 * 256 + 17) ? 16 : 11;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    EXPECT_EQ(
        (std::vector<uint8_t>{uint8_t(clamp(r1 - d)), uint8_t(clamp(gg1 - d)), uint8_t(clamp(b1 - d)), 255}),
        std::vector<uint8_t>(Pixel(image, 4, 0, 0), Pixel(image, 4, 0, 0) + 4));
    EXPECT_EQ((std::vector<uint8_t>{uint8_t(17 + d), uint8_t(17 + d), uint8_t(17 + d), 255}),
              std::vector<uint8_t>(Pixel(image, 4, 0, 1), Pixel(image, 4, 0, 1) + 4));

    // Planar (B1 + dB out of range): O = 0, H = 63 in red only, V = 0: red runs 0, 63, 127, 191 per column.
    BlockBits planar;
    planar.Set(33, 33, 1)
        .Set(63, 59, 0)
        .Set(58, 56, 0)
        .Set(55, 51, 0)
        .Set(50, 48, 0)
        .Set(47, 43, 31)
        .Set(42, 40, 1);
    planar.Set(62, 57, 0).Set(56, 56, 0).Set(54, 49, 0).Set(48, 48, 0);
    planar.Set(38, 34, 31).Set(32, 32, 1).Set(31, 25, 0).Set(24, 19, 0).Set(18, 0, 0);
    image = Decode(kTexFormatETC2_RGB, planar.Bytes(), 4, 4);
    const int o[3] = {
        int((planar.v >> 57) & 63), 0,
        int(((planar.v >> 48) & 1) << 5 | ((planar.v >> 43) & 3) << 3 | ((planar.v >> 39) & 7))};
    const int oR = (o[0] << 2) | (o[0] >> 4);
    for (int x = 0; x < 4; ++x)
    {
        const int t = x * (255 - oR) + 4 * oR + 2;
        EXPECT_EQ(t >= 1024 ? 255 : t >> 2, Pixel(image, 4, x, 2)[0]) << x;
    }
}

TEST(ETCDecoder, PunchthroughAndAlpha)
{
    // Differential, opaque flag clear: index 2 transparent, index 0 exactly the base colour.
    BlockBits punch;
    punch.Set(33, 33, 0).Set(63, 59, 10).Set(55, 51, 20).Set(47, 43, 5).Set(39, 37, 3).Set(36, 34, 3);
    punch.Index(0, 0, 2).Index(1, 0, 0).Index(2, 0, 1);
    std::vector<uint8_t> image = Decode(kTexFormatETC2_RGBA_Punchthrough, punch.Bytes(), 4, 4);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}),
              std::vector<uint8_t>(Pixel(image, 4, 0, 0), Pixel(image, 4, 0, 0) + 4));
    EXPECT_EQ((std::vector<uint8_t>{82, 165, 41, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 1, 0), Pixel(image, 4, 1, 0) + 4));
    EXPECT_EQ((std::vector<uint8_t>{82 + 42, 165 + 42, 41 + 42, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 2, 0), Pixel(image, 4, 2, 0) + 4));
    std::vector<uint8_t> words =
        Decode(kTexFormatETC2_RGBA_Punchthrough, punch.Bytes(), 4, 4, 2, kTexFormatRGBA4444);
    EXPECT_EQ(0, words[0] | words[1] << 8);
    EXPECT_EQ((82 >> 4) << 12 | (165 >> 4) << 8 | (41 >> 4) << 4 | 15, words[2] | words[3] << 8);

    // ETC2 RGBA: alpha block base 250, multiplier 15, table 0; pixel 0 index 7 (+14) clamps to 255, pixel
    // 1 index 3 (-15) gives 25; the colour half keeps those alphas.
    BlockBits alpha;
    alpha.Set(63, 56, 250).Set(55, 52, 15).Set(51, 48, 0).Set(47, 45, 7).Set(44, 42, 3);
    BlockBits colour;
    colour.Set(63, 60, 15).Set(59, 56, 15).Set(55, 52, 0).Set(51, 48, 0).Set(47, 44, 0).Set(43, 40, 0);
    std::vector<uint8_t> blocks = alpha.Bytes(), second = colour.Bytes();
    blocks.insert(blocks.end(), second.begin(), second.end());
    image = Decode(kTexFormatETC2_RGBA, blocks, 4, 4);
    EXPECT_EQ(255, Pixel(image, 4, 0, 0)[3]);
    EXPECT_EQ(25, Pixel(image, 4, 0, 1)[3]);
    EXPECT_EQ(255, Pixel(image, 4, 0, 0)[0]); // 255 + 2 clamps
    EXPECT_EQ(2, Pixel(image, 4, 0, 0)[1]);
    words = Decode(kTexFormatETC2_RGBA, blocks, 4, 4, 2, kTexFormatRGBA4444);
    EXPECT_EQ(0xF00F, words[0] | words[1] << 8);
    EXPECT_EQ(0xF001, words[8] | words[9] << 8); // pixel (0, 1): alpha 25 >> 4

    // EAC R and RG: (value, 0, 0, 255) and (red, green, 0, 255); multiplier 0 gives the base everywhere.
    BlockBits red, green;
    red.Set(63, 56, 3).Set(55, 52, 1).Set(51, 48, 0).Set(47, 45, 3); // 3 - 15 clamps to 0
    green.Set(63, 56, 77).Set(55, 52, 0).Set(47, 45, 7);
    image = Decode(kTexFormatEAC_R, red.Bytes(), 4, 4);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 0, 0), Pixel(image, 4, 0, 0) + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}),
              std::vector<uint8_t>(Pixel(image, 4, 1, 0), Pixel(image, 4, 1, 0) + 4));
    blocks = red.Bytes();
    second = green.Bytes();
    blocks.insert(blocks.end(), second.begin(), second.end());
    image = Decode(kTexFormatEAC_RG, blocks, 4, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(77, image[4 * i + 1]);
}

TEST(ETCDecoder, EdgeBlocksStayInsideTheImage)
{
    // 6x5 from four blocks of a mid-grey individual block: 6 x 5 pixels written, nothing past them.
    BlockBits grey;
    grey.Set(63, 60, 8).Set(59, 56, 8).Set(55, 52, 8).Set(51, 48, 8).Set(47, 44, 8).Set(43, 40, 8);
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<uint8_t> b = grey.Bytes();
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> out(6 * 5 * 4 + 16, 0xEE);
    ASSERT_TRUE(
        DecompressTextureImage(kTexFormatETC_RGB, kTexFormatRGBA32, 6, 5, blocks.data(), 6, 5, out.data()));
    for (int i = 0; i < 6 * 5; ++i)
        EXPECT_EQ(136 + 2, out[4 * i]) << i;
    for (size_t i = 6 * 5 * 4; i < out.size(); ++i)
        EXPECT_EQ(0xEE, out[i]);
    // RGB565 of the same: truncation of 138.
    std::vector<uint8_t> words(6 * 5 * 2, 0);
    ASSERT_TRUE(
        DecompressTextureImage(kTexFormatETC_RGB, kTexFormatRGB565, 6, 5, blocks.data(), 6, 5, words.data()));
    EXPECT_EQ((138 >> 3) << 11 | (138 >> 2) << 5 | (138 >> 3), words[0] | words[1] << 8);
}

TEST(TextureDecompression, DispatcherRefusals)
{
    std::vector<uint8_t> blocks(64, 0x55), out(64, 0xEE);
    EXPECT_FALSE(
        DecompressTextureImage(kTexFormatDXT5, kTexFormatRGBA32, 4, 4, blocks.data(), 4, 4, out.data()));
    // An ETC source with a destination its decoders cannot write is refused, not reported as success.
    EXPECT_FALSE(
        DecompressTextureImage(kTexFormatETC_RGB, kTexFormatRGBA4444, 4, 4, blocks.data(), 4, 4, out.data()));
    EXPECT_FALSE(DecompressTextureImage(kTexFormatEAC_R_Signed, kTexFormatRGBA32, 4, 4, blocks.data(), 4, 4,
                                        out.data()));
    EXPECT_FALSE(
        DecompressTextureImage(kTexFormatATC_RGB, kTexFormatRGBA32, 4, 4, blocks.data(), 4, 4, out.data()));
    for (uint8_t b : out)
        ASSERT_EQ(0xEE, b);
    // A source shorter than the blocks the decoder reads is refused before decoding.
    EXPECT_FALSE(DecompressTextureImageChecked(kTexFormatETC_RGB, kTexFormatRGBA32, 5, 5, blocks.data(), 13,
                                               5, 5, out.data()));
    EXPECT_EQ(32, GetDecompressSourceSize(kTexFormatETC_RGB, 5, 5));
    EXPECT_EQ(64, GetDecompressSourceSize(kTexFormatEAC_RG, 5, 5));
    EXPECT_EQ(32, GetDecompressSourceSize(kTexFormatPVRTC_RGB_2BPP, 8, 8));
    EXPECT_EQ(0, GetDecompressSourceSize(kTexFormatDXT1, 8, 8));
}
} // namespace
