// Row conversions between pixel formats: the channel rules on hand-computed pixels, the direct and hub
// routes, float and half conversions against the compiler's _Float16, and the hub buffer's growth.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/PixelFormatRemap.h"
#include "Runtime/Math/Half.h"

namespace
{
// Converts one pixel given as bytes from one format to another through a 1x1 blit.
std::vector<uint8_t> ConvertPixel(TextureFormat from, std::vector<uint8_t> in, TextureFormat to, int outBytes)
{
    std::vector<uint8_t> out(outBytes, 0xCD);
    in.resize(16, 0);
    BlitImageRemap(ImageReference(1, 1, 16, from, in.data()), ImageReference(1, 1, 16, to, out.data()),
                   kBlitNoScale);
    return out;
}

std::vector<uint8_t> Word16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

TEST(PixelFormatRemap, ChannelRules)
{
    const struct
    {
        int from;
        std::vector<uint8_t> in;
        int to;
        std::vector<uint8_t> out;
    } cases[] = {
        {kTexFormatRGB565, Word16(0xFFFF), kTexFormatARGB32, {255, 255, 255, 255}},
        {kTexFormatRGB565, Word16(0x0821), kTexFormatRGB24, {8, 4, 8}},
        {kTexFormatARGB32, {200, 255, 128, 7}, kTexFormatARGB4444, Word16(0xCF80)},
        {kTexFormatARGB32, {200, 255, 128, 7}, kTexFormatInternalColor16, Word16(0xFE00)},
        {kTexFormatARGB4444, Word16(0x8421), kTexFormatARGB32, {136, 68, 34, 17}},
        {kTexFormatAlpha8, {77}, kTexFormatRGBA32, {0, 0, 0, 77}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatBGRA32, {3, 2, 1, 4}},
        {kTexFormatBGR24, {1, 2, 3}, kTexFormatInternalColor32, {255, 1, 2, 3}},
        {kTexFormatRGBA4444, Word16(0x1234), kTexFormatARGB32, {0x44, 0x11, 0x22, 0x33}},
        {kTexFormatInternalColor16, Word16(0x7FFF), kTexFormatRGBA32, {255, 255, 255, 0}},
        {kTexFormatRGB24, {255, 0, 0}, kTexFormatRGB565, Word16(0xF800)},
        {kTexFormatRGBA32, {16, 32, 48, 255}, kTexFormatRGBA4444, Word16(0x123F)},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.out, ConvertPixel(static_cast<TextureFormat>(c.from), c.in,
                                      static_cast<TextureFormat>(c.to), static_cast<int>(c.out.size())))
            << c.from << " -> " << c.to;
    }
}

// Luminance is reachable only through the row routines (image views refuse its format).
TEST(PixelFormatRemap, LuminanceWeights)
{
    BlitRowFunction toLuminance = GetBlitFunction(kTexFormatRGB24, kTexFormatInternalLuminance8, 0);
    ASSERT_NE(nullptr, toLuminance);
    const uint8_t in[6] = {255, 255, 255, 0, 0, 0};
    uint8_t out[2] = {};
    BlitRowJob job;
    job.src = in;
    job.dst = out;
    job.count = 2;
    toLuminance(job);
    EXPECT_EQ(254, out[0]);
    EXPECT_EQ(0, out[1]);
    EXPECT_EQ(76, GetLuminanceWeights()[255][0]);
    EXPECT_EQ(149, GetLuminanceWeights()[255][1]);
    EXPECT_EQ(29, GetLuminanceWeights()[255][2]);
}

TEST(PixelFormatRemap, DirectRoutesAndHub)
{
    // 41 direct routines; every pair of table formats converts (directly or through ARGB32).
    int direct = 0;
    for (int s : kConversionFormats)
        for (int d : kConversionFormats)
        {
            if (s < 0 || d < 0)
                continue;
            direct += GetBlitFunction(s, d, 0) != nullptr;
            FormatConversion conversion;
            BuildFormatConversion(s, d, conversion);
            EXPECT_TRUE(s == d || conversion.IsUsable()) << s << " -> " << d;
        }
    EXPECT_EQ(41, direct);
    FormatConversion none;
    BuildFormatConversion(kTexFormatRG16, kTexFormatRGBA32, none);
    EXPECT_FALSE(none.IsUsable());

    // Through the hub: the buffer holds the longest row plus one pixel.
    FormatConversion hub;
    BuildFormatConversion(kTexFormatRGB24, kTexFormatBGRA32, hub);
    ASSERT_TRUE(hub.viaHub);
    std::vector<uint8_t> in(300, 9), out(400);
    BlitRowJob job;
    job.src = in.data();
    job.dst = out.data();
    job.count = 100;
    ApplyFormatConversion(hub, job);
    EXPECT_EQ(100u, hub.capacity);
    const uint8_t* buffer = hub.buffer;
    job.count = 60;
    ApplyFormatConversion(hub, job);
    EXPECT_EQ(buffer, hub.buffer);
    EXPECT_EQ(100u, hub.capacity);
    EXPECT_EQ(9, out[0]);
    EXPECT_EQ(255, out[3]);
}

TEST(PixelFormatRemap, FloatAndInteger)
{
    const float in[4] = {-0.5f, 0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), in, 16);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 128, 255}),
              ConvertPixel(kTexFormatRGBAFloat, bytes, kTexFormatARGB32, 4));
    const float half = 0.5f;
    std::memcpy(bytes.data(), &half, 4);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 255, 255}),
              ConvertPixel(kTexFormatRFloat, bytes, kTexFormatARGB32, 4));
    // RGBA32 into RGFloat through the hub: bytes / 255.
    std::vector<uint8_t> out = ConvertPixel(kTexFormatRGBA32, {51, 255, 0, 0}, kTexFormatRGFloat, 8);
    float rg[2];
    std::memcpy(rg, out.data(), 8);
    EXPECT_FLOAT_EQ(0.2f, rg[0]);
    EXPECT_FLOAT_EQ(1.0f, rg[1]);
}

TEST(PixelFormatRemap, FloatToFloatFillsMissingChannelsWithOne)
{
    const float rg[2] = {0.2f, 0.4f};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), rg, 8);
    std::vector<uint8_t> out = ConvertPixel(kTexFormatRGFloat, bytes, kTexFormatRGBAFloat, 16);
    float rgba[4];
    std::memcpy(rgba, out.data(), 16);
    EXPECT_EQ(0.2f, rgba[0]);
    EXPECT_EQ(0.4f, rgba[1]);
    EXPECT_EQ(1.0f, rgba[2]);
    EXPECT_EQ(1.0f, rgba[3]);

    const float r = 0.3f;
    std::memcpy(bytes.data(), &r, 4);
    out = ConvertPixel(kTexFormatRFloat, bytes, kTexFormatARGBFloat, 16);
    std::memcpy(rgba, out.data(), 16);
    EXPECT_EQ(1.0f, rgba[0]); // A first
    EXPECT_EQ(0.3f, rgba[1]);

    // Float to half rounds like the compiler's _Float16 for values away from ties; the tie rule is ours.
    const float samples[] = {0.1f, 1.0f / 3.0f, 1000.7f, -2.5e-3f, 6.1e-5f, 3.0e-7f};
    for (float v : samples)
    {
        std::memcpy(bytes.data(), &v, 4);
        out = ConvertPixel(kTexFormatRFloat, bytes, kTexFormatRHalf, 2);
        const _Float16 reference = static_cast<_Float16>(v);
        uint16_t expected;
        std::memcpy(&expected, &reference, 2);
        EXPECT_EQ(expected, out[0] | out[1] << 8) << v;
    }
    EXPECT_EQ(0x7BFF, FloatToHalf(65519.0f));
    EXPECT_EQ(0x7C00, FloatToHalf(65520.0f));
    EXPECT_EQ(0x3C01, FloatToHalf(1.0f + std::ldexp(1.0f, -11)));
}
} // namespace
