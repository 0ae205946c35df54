// PVRTC against hand-computed pixels (uniform blocks, twiddled block order, modulation weights and
// punch-through holes, the 2 bpp layout), the refusal of sizes that are not powers of two, and ASTC
// through the dispatcher against the codec kit's own decoding of the same blocks.
#include <gtest/gtest.h>
#include <astcenc.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>
#include "Runtime/Graphics/Decoders/ASTCDecoder.h"
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
void PutBlock(std::vector<uint8_t>& data, int index, uint32_t modulation, uint32_t colours)
{
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<uint8_t>(colours >> (8 * i));
    }
}

constexpr uint32_t kOpaqueRed = 0x8000 | 31 << 10;
constexpr uint32_t kOpaqueGreen = 0x8000 | 31 << 5;
constexpr uint32_t kOpaqueBlack = 0x8000;

std::vector<uint8_t> Rgba(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* p = image.data() + (size_t(y) * width + x) * 4;
    return std::vector<uint8_t>(p, p + 4);
}

TEST(PVRTCDecoder, UniformBlocksFollowTheModulationWeights)
{
    // 8x8 at 4 bpp: a 2x2 grid; colour A red, colour B black; weights 0, 3, 5, 8 for values 0 to 3.
    std::vector<uint8_t> data(32);
    // Row 0 of every block: values 0, 1, 2, 3.
    const uint32_t modulation = 0 | 1 << 2 | 2 << 4 | 3 << 6;
    for (int b = 0; b < 4; ++b)
        PutBlock(data, b, modulation, kOpaqueRed | kOpaqueBlack << 16);
    std::vector<uint8_t> out(8 * 8 * 4, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGB_4BPP, kTexFormatRGBA32, 8, 8, data.data(), 8, 8,
                                       out.data()));
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Rgba(out, 8, 0, 0));
    EXPECT_EQ((std::vector<uint8_t>{(255 * 8 - 255 * 3) >> 3, 0, 0, 255}), Rgba(out, 8, 1, 0));
    EXPECT_EQ((std::vector<uint8_t>{(255 * 8 - 255 * 5) >> 3, 0, 0, 255}), Rgba(out, 8, 2, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Rgba(out, 8, 3, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), Rgba(out, 8, 7, 4));

    // Punch-through mode (bit 0 of the colour word): value 2 weighs 4 and makes a hole.
    for (int b = 0; b < 4; ++b)
        PutBlock(data, b, modulation, kOpaqueRed | 1 | kOpaqueBlack << 16);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGBA_4BPP, kTexFormatRGBA32, 8, 8, data.data(), 8, 8,
                                       out.data()));
    EXPECT_EQ((std::vector<uint8_t>{(255 * 8 - 255 * 4) >> 3, 0, 0, 0}), Rgba(out, 8, 2, 0));
    EXPECT_EQ((std::vector<uint8_t>{(255 * 8 - 255 * 4) >> 3, 0, 0, 255}), Rgba(out, 8, 1, 0));
}

TEST(PVRTCDecoder, BlocksAreReadInTwiddledOrder)
{
    // 16x8 at 4 bpp: 4 columns x 2 rows of blocks; block (column 2, row 1) is stored at index 5
    // (row bit 0 at bit 0, column bit 0 at bit 1, the rest of the column above).
    std::vector<uint8_t> data(64);
    for (int b = 0; b < 8; ++b)
        PutBlock(data, b, 0, (b == 5 ? kOpaqueGreen : kOpaqueRed) | kOpaqueBlack << 16);
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGB_4BPP, kTexFormatRGBA32, 16, 8, data.data(), 16, 8,
                                       out.data()));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Rgba(out, 16, 10, 6)); // the block's centre
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Rgba(out, 16, 2, 2));
    // Half way between a red and the green centre: the interpolation of 5-bit colours, widened.
    const std::vector<uint8_t> between = Rgba(out, 16, 8, 6);
    EXPECT_GT(between[0], 0);
    EXPECT_GT(between[1], 0);
}

TEST(PVRTCDecoder, TwoBitsPerPixelAndSizeRefusal)
{
    // 16x8 at 2 bpp: 2x2 blocks of 8x4 pixels; one bit per pixel (weights 0 and 8) without the mode flag.
    std::vector<uint8_t> data(32);
    for (int b = 0; b < 4; ++b)
        PutBlock(data, b, 1u << (1 * 8 + 5), kOpaqueRed | kOpaqueGreen << 16);
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGB_2BPP, kTexFormatRGBA32, 16, 8, data.data(), 16, 8,
                                       out.data()));
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Rgba(out, 16, 0, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Rgba(out, 16, 5, 1));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Rgba(out, 16, 13, 5));

    // 12x8 is not a power of two: refused, nothing written.
    std::vector<uint8_t> big(256, 0), target(12 * 8 * 4, 0xEE);
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(DecompressTextureImage(kTexFormatPVRTC_RGB_4BPP, kTexFormatRGBA32, 12, 8, big.data(), 12, 8,
                                        target.data()));
    EXPECT_TRUE(capture.Has("powers of two", kLogModeError));
    for (uint8_t b : target)
        ASSERT_EQ(0xEE, b);
}

TEST(PVRTCDecoder, TwoBitsPerPixelInterpolatedModulation)
{
    // 16x8 at 2 bpp, every block alike: colour A red, B green, mode flag set. Stored (checkerboard)
    // values: 0 on rows 0 and 2, 3 (weight 8) on rows 1 and 3.
    std::vector<uint8_t> data(32);
    std::vector<uint8_t> out(16 * 8 * 4);
    const auto decode = [&](uint32_t modulation)
    {
        for (int b = 0; b < 4; ++b)
            PutBlock(data, b, modulation, kOpaqueRed | 1 | kOpaqueGreen << 16);
        EXPECT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGBA_2BPP, kTexFormatRGBA32, 16, 8, data.data(),
                                           16, 8, out.data()));
    };
    // Bit 0 clear: other pixels take the mean of four stored neighbours. (1, 0): (0 + 0 + 8 + 8 + 2) / 4 = 4.
    decode(0xFF00FF00);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Rgba(out, 16, 0, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Rgba(out, 16, 1, 1));
    EXPECT_EQ((std::vector<uint8_t>{(255 * 8 - 255 * 4) >> 3, (255 * 4) >> 3, 0, 255}), Rgba(out, 16, 1, 0));
    // Bit 0 set, bit 20 clear: horizontal pairs only. (1, 0) averages two zeros; (0, 1) two eights.
    decode(0xFF00FF01);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Rgba(out, 16, 1, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), Rgba(out, 16, 0, 1));
}

// Random pixels compressed by the kit, then decoded by the kit directly (the reference) and by us.
std::vector<uint8_t> CompressWithKit(const std::vector<uint8_t>& rgba, int w, int h, int edge)
{
    astcenc_config config;
    EXPECT_EQ(ASTCENC_SUCCESS,
              astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, 0, &config));
    astcenc_context* context = nullptr;
    EXPECT_EQ(ASTCENC_SUCCESS, astcenc_context_alloc(&config, 1, &context));
    void* slices[1] = {const_cast<uint8_t*>(rgba.data())};
    astcenc_image image{unsigned(w), unsigned(h), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> blocks(size_t((w + edge - 1) / edge) * ((h + edge - 1) / edge) * 16);
    EXPECT_EQ(ASTCENC_SUCCESS,
              astcenc_compress_image(context, &image, &swizzle, blocks.data(), blocks.size(), 0));
    astcenc_context_free(context);
    return blocks;
}

std::vector<uint8_t> DecodeWithKit(const std::vector<uint8_t>& blocks, int w, int h, int edge)
{
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                        &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    void* slices[1] = {out.data()};
    astcenc_image image{unsigned(w), unsigned(h), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &swizzle, 0);
    astcenc_context_free(context);
    return out;
}

TEST(ASTCDecoder, MatchesTheKitAcrossFootprintsAndPitches)
{
    std::mt19937 rng(7);
    const struct
    {
        TextureFormat format;
        int edge, width, height;
    } cases[] = {{kTexFormatASTC_RGBA_4X4, 4, 3, 3}, {kTexFormatASTC_5X5, 5, 17, 9},
                 {kTexFormatASTC_6X6, 6, 12, 12},    {kTexFormatASTC_RGBA_8X8, 8, 20, 8},
                 {kTexFormatASTC_10X10, 10, 10, 31}, {kTexFormatASTC_RGBA_12X12, 12, 25, 13}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4);
        for (uint8_t& p : pixels)
            p = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> blocks = CompressWithKit(pixels, c.width, c.height, c.edge);
        const std::vector<uint8_t> reference = DecodeWithKit(blocks, c.width, c.height, c.edge);
        // Destination rows two pixels wider than the image: the extra pixels stay untouched.
        const int pitchWidth = c.width + 2;
        std::vector<uint8_t> out(size_t(pitchWidth) * c.height * 4, 0xEE);
        ASSERT_TRUE(DecompressTextureImage(c.format, kTexFormatRGBA32, c.width, c.height, blocks.data(),
                                           pitchWidth, c.height, out.data()));
        for (int y = 0; y < c.height; ++y)
        {
            ASSERT_EQ(0, std::memcmp(reference.data() + size_t(y) * c.width * 4,
                                     out.data() + size_t(y) * pitchWidth * 4, size_t(c.width) * 4))
                << "format " << c.format << " row " << y;
            EXPECT_EQ(0xEE, out[(size_t(y) * pitchWidth + c.width) * 4]);
        }
    }
}

TEST(ASTCDecoder, ConcurrentDecodesShareThePreparedKit)
{
    std::vector<uint8_t> pixels(16 * 16 * 4, 128);
    const std::vector<uint8_t> blocks = CompressWithKit(pixels, 16, 16, 4);
    const std::vector<uint8_t> reference = DecodeWithKit(blocks, 16, 16, 4);
    std::vector<std::vector<uint8_t>> outs(4, std::vector<uint8_t>(16 * 16 * 4));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                    DecompressASTCImage(blocks.data(), 16, 16, 16, 16, outs[t].data(), 4, 4);
            });
    for (std::thread& t : threads)
        t.join();
    for (const auto& out : outs)
        EXPECT_EQ(reference, out);
}
} // namespace
