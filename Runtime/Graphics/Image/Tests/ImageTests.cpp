// Image views and owning images, mip chains (2D and volume), the HDR decode values, the PVRTC helpers and
// edge extension, with expectations computed by hand from the pixel rules.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
TEST(ImageReference, ConstructionKeepsDataOnlyForValidViews)
{
    uint8_t buffer[64] = {};
    EXPECT_TRUE(ImageReference(4, 4, 4, kTexFormatAlpha8, buffer).HasData());
    EXPECT_FALSE(ImageReference(0, 4, 4, kTexFormatAlpha8, buffer).HasData());
    EXPECT_FALSE(ImageReference(4, 4, 8, kTexFormatAlpha16, buffer).HasData());
    EXPECT_FALSE(ImageReference(4, 4, 4, kTexFormatInternalLuminance8, buffer).HasData());
    EXPECT_FALSE(ImageReference(4, 4, 4, kTexFormatDXT1, buffer).HasData());
    EXPECT_TRUE(ImageReference(2, 2, 4, kTexFormatInternalColor16, buffer).HasData());
}

TEST(ImageReference, SubRectClipsAndShifts)
{
    uint8_t buffer[64] = {};
    const ImageReference view(8, 8, 8, kTexFormatAlpha8, buffer);
    const struct
    {
        int x, y, w, h;
        int expectW, expectH, offset;
    } cases[] = {
        {-2, 0, 4, 4, 4, 4, 0}, // a negative x moves the rectangle without shortening it
        {6, 6, 4, 4, 2, 2, 54}, // clipped at the far edges
        {1, 2, 3, 1, 3, 1, 17}, //
        {9, 0, 4, 4, 0, 4, -1}, // nothing left: no data
    };
    for (const auto& c : cases)
    {
        const ImageReference sub = view.SubRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.expectW, sub.GetWidth());
        EXPECT_EQ(c.expectH, sub.GetHeight());
        if (c.offset >= 0)
            EXPECT_EQ(buffer + c.offset, sub.GetImageData());
        else
            EXPECT_FALSE(sub.HasData());
    }
}

TEST(Image, AllocationReformatAndAssign)
{
    Image image(3, 2, kTexFormatRGB24);
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(9, image.GetRowBytes());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, image.GetImageData()[18 + i]) << "slack byte " << i;
    uint8_t* before = image.GetImageData();
    image.Reformat(2, 2, kTexFormatRGB24, false); // smaller: the buffer stays
    EXPECT_EQ(before, image.GetImageData());
    image.Reformat(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(16, image.GetRowBytes());
    EXPECT_TRUE(image.HasPixels());
    Image invalid(4, 4, kTexFormatAlpha16);
    EXPECT_FALSE(invalid.HasPixels());

    uint8_t pixels[4] = {1, 2, 3, 4};
    Image copy;
    copy.AssignFrom(ImageReference(1, 1, 4, kTexFormatRGBA32, pixels), false);
    ASSERT_TRUE(copy.HasPixels());
    EXPECT_EQ(0, std::memcmp(pixels, copy.GetImageData(), 4));
    copy.AssignFrom(copy, false);
    EXPECT_EQ(3, copy.GetImageData()[2]);

    copy.ConvertLayout(2, 1, kTexFormatBGRA32, kBlitPoint);
    EXPECT_EQ(kTexFormatBGRA32, copy.GetFormat());
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 4, 3, 2, 1, 4}),
              std::vector<uint8_t>(copy.GetImageData(), copy.GetImageData() + 8));
}

TEST(BlitImage, ResampleThroughAnIntermediateFormat)
{
    // RGB565 has no resampler of its own: it goes through RGB24 and back.
    uint8_t src[4] = {0, 0, 0xFF, 0xFF}; // black, white
    uint8_t dst[6] = {};
    BlitImage(ImageReference(3, 1, 6, kTexFormatRGB565, dst), 0, 0,
              ImageReference(2, 1, 4, kTexFormatRGB565, src), false, kBlitResample, false);
    EXPECT_EQ(0, dst[0] | dst[1] << 8);
    EXPECT_EQ(0xFFFF, dst[4] | dst[5] << 8);
    const uint16_t middle = static_cast<uint16_t>(dst[2] | dst[3] << 8);
    EXPECT_EQ(127 >> 3, middle >> 11);

    // Two RGBAHalf images of different sizes have nothing to resample in: the destination stays.
    uint8_t halfSrc[16] = {}, halfDst[24];
    std::memset(halfDst, 0xEE, sizeof(halfDst));
    {
        LogCapture capture(LogCapture::kCaptureConsole);
        BlitImage(ImageReference(3, 1, 24, kTexFormatRGBAHalf, halfDst), 0, 0,
                  ImageReference(2, 1, 16, kTexFormatRGBAHalf, halfSrc), false, kBlitResample, false);
    }
    EXPECT_EQ(0xEE, halfDst[0]);

    // An offset copy with flip puts the source's bottom row first.
    uint8_t column[2] = {'a', 'b'}, target[9] = {};
    BlitImage(ImageReference(3, 3, 3, kTexFormatAlpha8, target), 1, 1,
              ImageReference(1, 2, 1, kTexFormatAlpha8, column), false, kBlitNoScale, true);
    EXPECT_EQ('b', target[4]);
    EXPECT_EQ('a', target[7]);
}

TEST(BuildMipChain, TwoDimensionalLevelsFollowLevelZero)
{
    // 5x3 Alpha8: levels 2x1 and 1x1 are written right behind the 15 bytes of level 0.
    std::vector<uint8_t> chain(15 + 2 + 1 + 4, 0xEE);
    for (int i = 0; i < 15; ++i)
        chain[i] = 200;
    BuildMipChain(chain.data(), 5, 3, 1, kTexFormatAlpha8);
    EXPECT_EQ(200, chain[15]);
    EXPECT_EQ(200, chain[16]);
    EXPECT_EQ(200, chain[17]);
    EXPECT_EQ(0xEE, chain[18]);

    std::vector<uint8_t> single(4, 7);
    BuildMipChain(single.data(), 1, 1, 1, kTexFormatRGBA32);
    EXPECT_EQ(7, single[0]);

    LogCapture capture(LogCapture::kCaptureConsole);
    BuildMipChain(single.data(), 0, 4, 1, kTexFormatRGBA32);
    EXPECT_TRUE(capture.Has("Invalid width (0) or height (4) used for creating mipmaps.", kLogModeWarning));
}

TEST(BuildMipChain, VolumeLevelsAverageSlicePairs)
{
    // 4x4x3 RGBA32, slices filled with 10, 30, 250: level 1 (2x2x1) averages slices 0 and 1.
    const int slice = 4 * 4 * 4;
    std::vector<uint8_t> chain(slice * 3 + 2 * 2 * 4 + 4 + 16, 0xEE);
    std::memset(chain.data(), 10, slice);
    std::memset(chain.data() + slice, 30, slice);
    std::memset(chain.data() + 2 * slice, 250, slice);
    BuildMipChain(chain.data(), 4, 4, 3, kTexFormatRGBA32);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(20, chain[3 * slice + i]) << i;
    EXPECT_EQ(20, chain[3 * slice + 16]); // level 2 (1x1x1) from the single slice of level 1

    // Half volumes average in float and round back.
    const _Float16 a = static_cast<_Float16>(1.0f), b = static_cast<_Float16>(2.0f);
    std::vector<uint8_t> halves(2 * 2 * 2 * 2 + 2 + 16);
    for (int i = 0; i < 4; ++i)
    {
        std::memcpy(halves.data() + 2 * i, &a, 2);
        std::memcpy(halves.data() + 8 + 2 * i, &b, 2);
    }
    BuildMipChain(halves.data(), 2, 2, 2, kTexFormatRHalf);
    _Float16 out;
    std::memcpy(&out, halves.data() + 16, 2);
    EXPECT_EQ(1.5f, static_cast<float>(out));
}

TEST(HDRDecodeValues, ByUsageMode)
{
    const HDRDecodeValues v = ComputeHDRDecodeValues(2, true);
    EXPECT_FLOAT_EQ(34.493244f, v.x);
    EXPECT_FLOAT_EQ(2.2f, v.y);
    EXPECT_EQ(1.0f, v.w);
    EXPECT_FLOAT_EQ(4.594794f, ComputeHDRDecodeValues(7, true).x);
    EXPECT_EQ(-1.0f, ComputeHDRDecodeValues(4, false).z);
    EXPECT_EQ(1.0f, ComputeHDRDecodeValues(12, false).x);
    EXPECT_EQ(5.0f, ComputeHDRDecodeValues(9, false).x);

    EXPECT_FLOAT_EQ(0.5f, ComputeHDRDecodeValuesScaled(0, false, 0, 0.5f).x);
    EXPECT_NEAR(0.21404f, ComputeHDRDecodeValuesScaled(0, false, 1, 0.5f).x, 1e-4f);
    EXPECT_FLOAT_EQ(3.0f, ComputeHDRDecodeValuesScaled(1, false, 0, 1.5f).x);
    EXPECT_FLOAT_EQ(10.0f, ComputeHDRDecodeValuesScaled(2, false, 0, 2.0f).x);
}

TEST(PVRTCHelpers, TwiddleAndColours)
{
    // Square 4x4 grid: x bits to even positions, y bits to odd ones; Morton index of (3, 1) is 7.
    EXPECT_EQ(7u, PVRTCTwiddleEven(4, 4, 3) | PVRTCTwiddleOdd(4, 4, 1));
    // 8 wide, 2 high: one interleaved bit, the rest of x above it.
    EXPECT_EQ(0b1101u, PVRTCTwiddleEven(8, 2, 0b111) | PVRTCTwiddleOdd(8, 2, 0));
    EXPECT_EQ(0b0010u, PVRTCTwiddleOdd(8, 2, 1));
    // 2 wide, 8 high: the rest of y above the interleaved bit.
    EXPECT_EQ(0b1110u, PVRTCTwiddleEven(2, 8, 0) | PVRTCTwiddleOdd(2, 8, 0b111));

    // Colour word: A opaque 0x8000 | r 31 | g 0 | b 0b10110 (bit 0 cleared), B translucent 0x7ABC.
    const uint32_t wordA = 0x8000 | 31 << 10 | 0b10111, wordB = 0x7ABC;
    const uint32_t word = wordA | wordB << 16;
    uint8_t block[8] = {
        0, 0, 0, 0, uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    PVRTCColor a, b;
    PVRTCUnpackColors(block, a, b);
    EXPECT_EQ(31, a.r);
    EXPECT_EQ(0, a.g);
    EXPECT_EQ(0b10110 | 1, a.b); // b | b >> 4
    EXPECT_EQ(15, a.a);
    // 0x7ABC: r = ((v>>7)&0x1e)|((v>>11)&1) = 0x14|1, g = ((v>>3)&0x1e)|((v>>7)&1) = 0x16|1,
    // b = (0xC << 1) | (0x18 >> 4), alpha = (v>>11)&0xe = 0xe.
    EXPECT_EQ(21, b.r);
    EXPECT_EQ(23, b.g);
    EXPECT_EQ(25, b.b);
    EXPECT_EQ(14, b.a);

    // Interpolating equal colours at the origin: 16 P shifted, then v + (v >> 5).
    const PVRTCColor p{10, 10, 10, 7};
    const PVRTCColor zero{0, 0, 0, 0};
    const PVRTCColor four = PVRTCInterpolate4(p, zero, p, zero, 0, 0);
    EXPECT_EQ(80 + (80 >> 5), four.r); // 4 * (4 * 10) = 160 >> 1
    EXPECT_EQ(112 + (112 >> 4), four.a);
    const PVRTCColor two = PVRTCInterpolate2(p, zero, p, zero, 0, 0);
    EXPECT_EQ(80 + (80 >> 5), two.r); // 4 * (8 * 10) = 320 >> 2
    EXPECT_EQ(112 + (112 >> 4), two.a);
}

TEST(ExtendImageEdges, CopiesLastValidColumnAndRow)
{
    uint8_t pixels[12] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    ExtendImageEdges(ImageReference(4, 3, 4, kTexFormatAlpha8, pixels), 2, 2);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4}),
              std::vector<uint8_t>(pixels, pixels + 12));
}
} // namespace

namespace
{
TEST(CompressedFormatSupport, FollowsTheDeviceCapability)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supportsTextureFormat[kTexFormatETC2_RGBA];
    caps.supportsTextureFormat[kTexFormatETC2_RGBA] = false;
    EXPECT_TRUE(IsCompressedFormatUnsupported(kTexFormatETC2_RGBA));
    caps.supportsTextureFormat[kTexFormatETC2_RGBA] = true;
    EXPECT_FALSE(IsCompressedFormatUnsupported(kTexFormatETC2_RGBA));
    caps.supportsTextureFormat[kTexFormatETC2_RGBA] = saved;
    EXPECT_FALSE(IsCompressedFormatUnsupported(kTexFormatRGBA32)); // not compressed
}
} // namespace
