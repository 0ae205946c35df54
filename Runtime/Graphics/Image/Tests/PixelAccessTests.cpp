// Pixel reads and writes of texture levels: the per-format pixel rules, coordinate clamping and
// wrapping, bilinear samples, rectangle checks (and which message wins), partial decoding of compressed
// levels against whole-level decoding, and short data refused.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include "Runtime/Graphics/Decoders/TextureDecompression.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
TEST(PixelAccess, WriteAndReadPixelRules)
{
    uint8_t p[16] = {};
    ASSERT_TRUE(WritePixelColor(p, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.49f), kTexFormatInternalColor16));
    EXPECT_EQ(0, p[1] & 0x80);
    ASSERT_TRUE(WritePixelColor(p, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), kTexFormatInternalColor16));
    EXPECT_EQ(0x80, p[1] & 0x80);
    ASSERT_TRUE(WritePixelColor(p, ColorRGBAf(1.0f, -1.0f, 0.5f, 0.2f), kTexFormatARGB32));
    EXPECT_EQ((std::vector<uint8_t>{51, 255, 0, 128}), std::vector<uint8_t>(p, p + 4));
    ASSERT_TRUE(WritePixelColor(p, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), kTexFormatRGB565));
    EXPECT_EQ(0xF800 | 32 << 5, p[0] | p[1] << 8);

    // Halves match the compiler's _Float16 conversion.
    ASSERT_TRUE(WritePixelColor(p, ColorRGBAf(0.1f, 1.0f / 3.0f, 1000.7f, -2.5f), kTexFormatRGBAHalf));
    const _Float16 expected[4] = {_Float16(0.1f), _Float16(1.0f / 3.0f), _Float16(1000.7f), _Float16(-2.5f)};
    EXPECT_EQ(0, std::memcmp(expected, p, 8));
    const ColorRGBAf back = ReadPixelColor(p, kTexFormatRGBAHalf);
    EXPECT_EQ(float(expected[1]), back.g);

    // RGB9E5: exact for values with few mantissa bits; alpha reads 1.
    ASSERT_TRUE(WritePixelColor(p, ColorRGBAf(1.0f, 0.5f, 0.25f, 0.0f), kTexFormatRGB9E5Float));
    const ColorRGBAf e = ReadPixelColor(p, kTexFormatRGB9E5Float);
    EXPECT_EQ(1.0f, e.r);
    EXPECT_EQ(0.5f, e.g);
    EXPECT_EQ(0.25f, e.b);
    EXPECT_EQ(1.0f, e.a);
    EXPECT_EQ(65408.0f, DecodeRGB9E5(EncodeRGB9E5(1e9f, 0, 0)).r);
    EXPECT_EQ(0.0f, DecodeRGB9E5(EncodeRGB9E5(-3.0f, std::numeric_limits<float>::quiet_NaN(), 0)).g);

    EXPECT_EQ(ColorRGBAf(1, 1, 1, 0.2f), ReadPixelColor(std::vector<uint8_t>{51}.data(), kTexFormatAlpha8));
    const float quarter = 0.25f;
    EXPECT_EQ(ColorRGBAf(0.25f, 1, 1, 1),
              ReadPixelColor(reinterpret_cast<const uint8_t*>(&quarter), kTexFormatRFloat));
    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(WritePixelColor(p, ColorRGBAf(), kTexFormatDXT1));
    EXPECT_TRUE(
        capture.Has("needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats", kLogModeError));
}

TEST(PixelAccess, CoordinatesAndBilinear)
{
    EXPECT_EQ(3, AdjustPixelCoordinate(-1, 4, false));
    EXPECT_EQ(3, AdjustPixelCoordinate(9, 4, true));
    EXPECT_EQ(0, AdjustPixelCoordinate(-7, 4, true));
    EXPECT_EQ(1, AdjustPixelCoordinate(-7, 4, false));
    EXPECT_EQ(0, AdjustPixelCoordinate(5, 0, false));

    // 4x1 Alpha8: 0, 100, 200, 250.
    const uint8_t row[4] = {0, 100, 200, 250};
    EXPECT_FLOAT_EQ(250 / 255.0f, GetImagePixel(row, 4, 1, kTexFormatAlpha8, false, true, -1, 0).a);
    EXPECT_FLOAT_EQ(250 / 255.0f, GetImagePixel(row, 4, 1, kTexFormatAlpha8, true, true, 9, 0).a);
    EXPECT_FLOAT_EQ(0.0f, SampleImageBilinear(row, 4, 1, kTexFormatAlpha8, true, true, 0.0f, 0.0f).a);
    // u = 1: x0 is the width; wrapping reads columns 0 and 1, clamping the last column twice.
    EXPECT_FLOAT_EQ(0.0f, SampleImageBilinear(row, 4, 1, kTexFormatAlpha8, false, true, 1.0f, 0.0f).a);
    EXPECT_FLOAT_EQ(250 / 255.0f, SampleImageBilinear(row, 4, 1, kTexFormatAlpha8, true, true, 1.0f, 0.0f).a);
    EXPECT_FLOAT_EQ(150 / 255.0f,
                    SampleImageBilinear(row, 4, 1, kTexFormatAlpha8, true, true, 0.375f, 0.0f).a);
}

TEST(PixelAccess, RectangleChecksAndMessages)
{
    std::vector<uint8_t> rgb565 = {0x00, 0xF8, 0x00, 0xF8};
    ColorRGBA32 c32[2];
    ColorRGBAf cf[2];
    ASSERT_TRUE(ReadPixelRect32(rgb565.data(), 2, 1, kTexFormatRGB565, 0, 0, 2, 1, c32));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), c32[0]);
    ASSERT_TRUE(ReadPixelRect(rgb565.data(), 2, 1, kTexFormatRGB565, 1, 0, 1, 1, cf));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), cf[0]);
    // Float levels to 8 bits: clamped, NaN as 0.
    const float floats[4] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 0.5f, 7.0f};
    ASSERT_TRUE(ReadPixelRect32(reinterpret_cast<const uint8_t*>(floats), 1, 1, kTexFormatRGBAFloat, 0, 0, 1,
                                1, c32));
    EXPECT_EQ(ColorRGBA32(0, 0, 128, 255), c32[0]);

    LogCapture capture(LogCapture::kCaptureConsole);
    EXPECT_FALSE(ReadPixelRect(rgb565.data(), 2, 1, kTexFormatRGB565, -1, -2, 1, 1, cf));
    ASSERT_EQ(1u, capture.Size());
    EXPECT_TRUE(capture.Has("Texture rectangle is out of bounds (-2 < 0)"));
    EXPECT_FALSE(ReadPixelRect(rgb565.data(), 2, 1, kTexFormatRGB565, 1, 0, 2, 1, cf));
    EXPECT_TRUE(capture.Has("Texture rectangle is out of bounds (1 + 2 > 2)"));
    EXPECT_FALSE(ReadPixelRect(rgb565.data(), 2, 1, kTexFormatRGB565, 0, 0, 0, 1, cf));
    EXPECT_TRUE(capture.Has("Width and height must be positive"));
    EXPECT_FALSE(ReadPixelRect(rgb565.data(), 2, 1, kTexFormatRHalf, 0, 0, 1, 1, cf));
    EXPECT_TRUE(capture.Has("RGBAFloat, RGBAHalf or one of supported compressed formats."));

    // Writes: a compressed format is refused before the sizes are looked at; BGRA32 after they pass.
    const ColorRGBAf in[4] = {};
    std::vector<uint8_t> level(16, 0xEE);
    const size_t before = capture.Size();
    EXPECT_FALSE(WritePixelRect(level.data(), 2, 2, kTexFormatDXT1, 0, 0, 0, 0, 0, in));
    EXPECT_FALSE(WritePixelRect(level.data(), 2, 2, kTexFormatBGRA32, 0, 0, 2, 2, 4, in));
    EXPECT_FALSE(WritePixelRect(level.data(), 2, 2, kTexFormatRGBA32, 0, 0, 2, 2, 3, in));
    EXPECT_FALSE(WritePixelRect(level.data(), 2, 2, kTexFormatRGBA32, 1, 0, 2, 2, 4, in));
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(before + 4, records.size());
    EXPECT_NE(std::string::npos, records[before].message.find("RGB24, Alpha8 or one of float formats"));
    EXPECT_NE(std::string::npos, records[before + 1].message.find("RGB24, Alpha8 or one of float formats"));
    EXPECT_NE(std::string::npos,
              records[before + 2].message.find("Array size must be at least width*height"));
    EXPECT_NE(std::string::npos, records[before + 3].message.find("Texture rectangle is out of bounds"));
    for (uint8_t b : level)
        ASSERT_EQ(0xEE, b);
    ASSERT_TRUE(WritePixelRect(level.data(), 2, 2, kTexFormatRGBA32, 1, 1, 1, 1, 1, in));
    EXPECT_EQ(0, level[12]);
    EXPECT_EQ(0xEE, level[11]);
}

// Random blocks of a level, partially read, against the whole level decoded at once.
void ExpectPartialMatchesWhole(TextureFormat format, int width, int height, int x, int y, int w, int h)
{
    std::mt19937 rng(format * 131 + width);
    const int64_t bytes = GetDecompressSourceSize(format, width, height);
    std::vector<uint8_t> blocks(static_cast<size_t>(bytes));
    for (uint8_t& b : blocks)
        b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> whole(size_t(width) * height * 4);
    ASSERT_TRUE(DecompressTextureImage(format, kTexFormatRGBA32, width, height, blocks.data(), width, height,
                                       whole.data()));
    std::vector<ColorRGBA32> rect(size_t(w) * h);
    ASSERT_TRUE(
        ReadPixelRect32(blocks.data(), width, height, format, x, y, w, h, rect.data(), blocks.size()));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
        {
            const uint8_t* p = whole.data() + (size_t(y + row) * width + x + col) * 4;
            ASSERT_EQ(ColorRGBA32(p[0], p[1], p[2], p[3]), rect[size_t(row) * w + col])
                << "format " << format << " at " << x + col << "," << y + row;
        }
    const ColorRGBAf single =
        GetImagePixel(blocks.data(), width, height, format, true, true, x, y, blocks.size());
    EXPECT_EQ(ColorRGBAf(rect[0]), single);
}

TEST(PixelAccess, PartialDecodesMatchWholeLevels)
{
    ExpectPartialMatchesWhole(kTexFormatETC2_RGBA, 16, 12, 5, 6, 3, 3);
    ExpectPartialMatchesWhole(kTexFormatETC_RGB, 10, 10, 7, 1, 3, 8); // the last block column is cut
    ExpectPartialMatchesWhole(kTexFormatETC2_RGBA_Punchthrough, 8, 8, 0, 4, 8, 4);
    ExpectPartialMatchesWhole(kTexFormatASTC_6X6, 18, 14, 5, 6, 3, 3);
    ExpectPartialMatchesWhole(kTexFormatASTC_RGBA_10X10, 25, 25, 11, 19, 13, 6);
}

TEST(PixelAccess, CompressedRefusals)
{
    std::vector<uint8_t> data(64, 0);
    ColorRGBA32 out[64];
    LogCapture capture(LogCapture::kCaptureConsole);
    // PVRTC only as a whole level.
    EXPECT_TRUE(ReadPixelRect32(data.data(), 8, 8, kTexFormatPVRTC_RGB_4BPP, 0, 0, 8, 8, out, data.size()));
    EXPECT_FALSE(ReadPixelRect32(data.data(), 8, 8, kTexFormatPVRTC_RGB_4BPP, 0, 0, 4, 4, out, data.size()));
    EXPECT_TRUE(capture.Has("which cannot be partially decompressed (such as Crunch)."));
    EXPECT_FALSE(ReadPixelRect32(data.data(), 8, 8, kTexFormatDXT5, 0, 0, 4, 4, out, data.size()));
    // Data shorter than the blocks a read covers is refused.
    EXPECT_FALSE(ReadPixelRect32(data.data(), 8, 8, kTexFormatETC2_RGBA, 4, 4, 4, 4, out, 63));
    EXPECT_TRUE(capture.Has("Texture data is smaller than its level"));
    // A crunched store has no block decoder: the read answers false.
    EXPECT_FALSE(ReadPixelRect32(data.data(), 4, 4, kTexFormatETC_RGBCrunched, 0, 0, 4, 4, out, data.size()));
}
} // namespace
