// Blits between image views: nearest and bilinear sampling positions, working formats, cropping, offset
// copies, flips, masked clears and the refused format pairs (which leave the destination untouched).
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// A 1-byte-per-pixel image whose pixels are their column (or row) numbers.
struct Bytes
{
    int width, height;
    TextureFormat format;
    std::vector<uint8_t> data;
    Bytes(int w, int h, TextureFormat f, int bpp, uint8_t fill = 0)
        : width(w), height(h), format(f), data(w * h * bpp + 16, fill)
    {
    }
    ImageReference View(int bpp) { return ImageReference(width, height, width * bpp, format, data.data()); }
};

TEST(ImageBlit, PointSamplesCentres)
{
    Bytes src(4, 1, kTexFormatAlpha8, 1);
    for (int i = 0; i < 4; ++i)
        src.data[i] = static_cast<uint8_t>(10 + i);
    Bytes half(2, 1, kTexFormatAlpha8, 1), twice(8, 1, kTexFormatAlpha8, 1);
    BlitImageRemap(src.View(1), half.View(1), kBlitPoint);
    BlitImageRemap(src.View(1), twice.View(1), kBlitPoint);
    EXPECT_EQ((std::vector<uint8_t>{11, 13}), std::vector<uint8_t>(half.data.begin(), half.data.begin() + 2));
    EXPECT_EQ((std::vector<uint8_t>{10, 10, 11, 11, 12, 12, 13, 13}),
              std::vector<uint8_t>(twice.data.begin(), twice.data.begin() + 8));
}

TEST(ImageBlit, BilinearBlackToWhite)
{
    Bytes src(2, 1, kTexFormatRGBA32, 4);
    const uint8_t pixels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    std::memcpy(src.data.data(), pixels, 8);
    Bytes three(3, 1, kTexFormatRGBA32, 4), one(1, 1, kTexFormatRGBA32, 4);
    BlitImageRemap(src.View(4), three.View(4), kBlitBilinear);
    BlitImageRemap(src.View(4), one.View(4), kBlitBilinear);
    EXPECT_EQ(0, three.data[0]);
    EXPECT_EQ(127, three.data[4]);
    EXPECT_EQ(255, three.data[8]);
    EXPECT_EQ(127, one.data[0]);
    EXPECT_EQ(255, one.data[3]);

    // RGB24 into RGBA32 scales in RGBA32: the same values, opaque.
    Bytes rgb(2, 1, kTexFormatRGB24, 3);
    const uint8_t rgbPixels[6] = {0, 0, 0, 255, 255, 255};
    std::memcpy(rgb.data.data(), rgbPixels, 6);
    Bytes out(3, 1, kTexFormatRGBA32, 4);
    BlitImageRemap(rgb.View(3), out.View(4), kBlitBilinear);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255, 127, 127, 127, 255, 255, 255, 255, 255}),
              std::vector<uint8_t>(out.data.begin(), out.data.begin() + 12));
}

TEST(ImageBlit, BilinearVerticalAndPackedFormats)
{
    // 1x2 RGB565 (black over white) to 1x3: the middle row is half way with 5-bit weights.
    Bytes src(1, 2, kTexFormatRGB565, 2);
    src.data[2] = src.data[3] = 0xFF;
    Bytes out(1, 3, kTexFormatRGB565, 2);
    BlitImageRemap(src.View(2), out.View(2), kBlitBilinear);
    const uint16_t middle = static_cast<uint16_t>(out.data[2] | out.data[3] << 8);
    EXPECT_EQ(15, middle >> 11);
    EXPECT_EQ(31, (middle >> 5) & 63);
    EXPECT_EQ(15, middle & 31);
    EXPECT_EQ(0xFFFF, out.data[4] | out.data[5] << 8);
}

TEST(ImageBlit, NoScaleCropsAndOffsetsClip)
{
    Bytes src(4, 4, kTexFormatAlpha8, 1);
    for (int i = 0; i < 16; ++i)
        src.data[i] = static_cast<uint8_t>(i);
    Bytes small(2, 3, kTexFormatAlpha8, 1);
    BlitImageRemap(src.View(1), small.View(1), kBlitNoScale);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 4, 5, 8, 9}),
              std::vector<uint8_t>(small.data.begin(), small.data.begin() + 6));

    Bytes three(3, 3, kTexFormatAlpha8, 1), target(3, 3, kTexFormatAlpha8, 1, 0xEE);
    for (int i = 0; i < 9; ++i)
        three.data[i] = static_cast<uint8_t>(i);
    BlitImageAt(three.View(1), target.View(1), -1, 0);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 0xEE, 4, 5, 0xEE, 7, 8, 0xEE}),
              std::vector<uint8_t>(target.data.begin(), target.data.begin() + 9));
    RectInt r{2, 2, 5, 5};
    IntersectRectInt(r, RectInt{0, 0, 4, 3});
    EXPECT_EQ(2, r.x);
    EXPECT_EQ(2, r.width);
    EXPECT_EQ(1, r.height);
}

TEST(ImageBlit, FlippedCopyAndFlipInPlace)
{
    Bytes col(1, 3, kTexFormatAlpha8, 1), out(1, 3, kTexFormatAlpha8, 1);
    col.data[0] = 'a', col.data[1] = 'b', col.data[2] = 'c';
    BlitImageFlipped(col.View(1), out.View(1), kBlitNoScale);
    EXPECT_EQ('c', out.data[0]);
    EXPECT_EQ('a', out.data[2]);

    Bytes five(2, 5, kTexFormatRHalf, 2);
    for (int i = 0; i < 20; ++i)
        five.data[i] = static_cast<uint8_t>(i);
    FlipImageVertically(five.View(2));
    EXPECT_EQ(16, five.data[0]); // row 4 now first
    EXPECT_EQ(8, five.data[8]);  // row 2 stays
    EXPECT_EQ(0, five.data[16]);
}

TEST(ImageBlit, ClearWithChannelMask)
{
    Bytes c565(2, 1, kTexFormatRGB565, 2);
    ClearImage(c565.View(2), ColorRGBA32(255, 128, 7, 0), 1);
    EXPECT_EQ(0xFC00, c565.data[0] | c565.data[1] << 8);

    Bytes argb(1, 1, kTexFormatARGB32, 4);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    std::memcpy(argb.data.data(), pixel, 4);
    ClearImage(argb.View(4), ColorRGBA32(100, 100, 100, 9), 2);
    EXPECT_EQ((std::vector<uint8_t>{9, 2, 3, 4}),
              std::vector<uint8_t>(argb.data.begin(), argb.data.begin() + 4));

    Bytes alpha(1, 1, kTexFormatAlpha8, 1, 5);
    ClearImage(alpha.View(1), ColorRGBA32(255, 255, 255, 255), 1);
    EXPECT_EQ(5, alpha.data[0]);
}

TEST(ImageBlit, RefusedPairsLeaveTheDestination)
{
    Bytes rhalf(2, 2, kTexFormatRHalf, 2), rfloat(3, 3, kTexFormatRFloat, 4, 0xEE);
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        BlitImageRemap(rhalf.View(2), rfloat.View(4), kBlitPoint);
        EXPECT_TRUE(capture.Has(
            "Bilinear floating-point blitter is not supported for different pixel formats", kLogModeError))
            << capture.Messages();
    }
    EXPECT_EQ(0xEE, rfloat.data[0]);
    // Unscaled, the same pair converts (0 half to 0 float).
    Bytes same(2, 2, kTexFormatRFloat, 4, 0xEE);
    BlitImageRemap(rhalf.View(2), same.View(4), kBlitNoScale);
    EXPECT_EQ(0, same.data[0]);

    Bytes rg16(1, 1, kTexFormatRG16, 2), rgba(1, 1, kTexFormatRGBA32, 4, 0xEE);
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        BlitImageRemap(rg16.View(2), rgba.View(4), kBlitNoScale);
        EXPECT_TRUE(capture.Has("Remapping between formats 62 -> 4 is not supported", kLogModeError))
            << capture.Messages();
    }
    EXPECT_EQ(0xEE, rgba.data[0]);
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        ClearImage(rfloat.View(4), ColorRGBA32(1, 2, 3, 4), 3);
        EXPECT_TRUE(capture.Has("Clearing float images not supported in player", kLogModeError))
            << capture.Messages();
    }
}

TEST(ImageBlit, IntegerToFloatScalesInTheFloatFormat)
{
    Bytes src(2, 1, kTexFormatRGBA32, 4);
    const uint8_t pixels[8] = {0, 0, 0, 255, 255, 0, 0, 255};
    std::memcpy(src.data.data(), pixels, 8);
    Bytes dst(3, 1, kTexFormatRFloat, 4);
    BlitImageRemap(src.View(4), dst.View(4), kBlitBilinear);
    float r[3];
    std::memcpy(r, dst.data.data(), 12);
    EXPECT_FLOAT_EQ(0.0f, r[0]);
    EXPECT_FLOAT_EQ(0.5f, r[1]);
    EXPECT_FLOAT_EQ(1.0f, r[2]);
}

TEST(ImageBlit, EmptyViewsDoNothing)
{
    Bytes src(2, 2, kTexFormatRGBA32, 4, 1), dst(2, 2, kTexFormatRGBA32, 4, 0xEE);
    BlitImageRemap(ImageReference(0, 2, 8, kTexFormatRGBA32, src.data.data()), dst.View(4), kBlitNoScale);
    BlitImageRemap(ImageReference(2, 2, 4, kTexFormatAlpha16, src.data.data()), dst.View(4), kBlitNoScale);
    BlitImageRemap(src.View(4), ImageReference(2, 2, 2, kTexFormatInternalLuminance8, dst.data.data()),
                   kBlitNoScale);
    EXPECT_EQ(0xEE, dst.data[0]);
}
} // namespace
