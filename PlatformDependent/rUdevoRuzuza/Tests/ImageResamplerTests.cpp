#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "PlatformDependent/rUdevoRuzuza/ImageResampler.h"

// stb's resizer (Debian's libstb-dev) is the independent reference for the filters they share.
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace
{
struct Options
{
    int inW, inH, outW, outH, channels, alpha;
    uint32_t flags;
    int type, hFilter, vFilter, hEdge, vEdge, colorSpace;
};

const size_t kSampleSize[] = {1, 2, 4, 4};

// Deterministic pseudo-random samples; float samples lie in 0..1.
std::vector<uint8_t> MakeImage(int w, int h, int channels, int type, uint32_t seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * channels * kSampleSize[type]);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < bytes.size() / kSampleSize[type]; ++i)
    {
        state = state * 1664525u + 1013904223u;
        uint32_t r = state >> 8;
        switch (type)
        {
        case 0:
            bytes[i] = static_cast<uint8_t>(r);
            break;
        case 1:
        {
            uint16_t v = static_cast<uint16_t>(r);
            std::memcpy(&bytes[i * 2], &v, 2);
            break;
        }
        case 2:
        {
            uint32_t v = state;
            std::memcpy(&bytes[i * 4], &v, 4);
            break;
        }
        default:
        {
            float v = (r & 0xFFFF) / 65535.0f;
            std::memcpy(&bytes[i * 4], &v, 4);
            break;
        }
        }
    }
    return bytes;
}

double Sample(const std::vector<uint8_t>& bytes, int type, size_t i)
{
    switch (type)
    {
    case 0:
        return bytes[i] / 255.0;
    case 1:
    {
        uint16_t v;
        std::memcpy(&v, &bytes[i * 2], 2);
        return v / 65535.0;
    }
    case 2:
    {
        uint32_t v;
        std::memcpy(&v, &bytes[i * 4], 4);
        return v / 4294967295.0;
    }
    default:
    {
        float v;
        std::memcpy(&v, &bytes[i * 4], 4);
        return v;
    }
    }
}

int Resample(const Options& o, const std::vector<uint8_t>& input, std::vector<uint8_t>& output,
             const ResampleAllocator& allocator = ResampleAllocator())
{
    return ResampleImage(input.data(), o.inW, o.inH, 0, output.data(), o.outW, o.outH, 0, o.channels, o.alpha,
                         o.flags, o.type, o.hFilter, o.vFilter, o.hEdge, o.vEdge, o.colorSpace, allocator);
}

std::vector<uint8_t> OutputBuffer(const Options& o, uint8_t fill = 0xA5)
{
    return std::vector<uint8_t>(static_cast<size_t>(o.outW) * o.outH * o.channels * kSampleSize[o.type],
                                fill);
}

// The largest difference between two outputs, in units of the sample type's step (floats: absolute).
double LargestDifference(const Options& o, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const double step = o.type == 0 ? 255.0 : o.type == 1 ? 65535.0 : o.type == 2 ? 4294967295.0 : 1.0;
    double largest = 0.0;
    for (size_t i = 0; i < a.size() / kSampleSize[o.type]; ++i)
        largest = std::max(largest, std::fabs(Sample(a, o.type, i) - Sample(b, o.type, i)) * step);
    return largest;
}

TEST(ImageResampler, MatchesTheIndependentResizer)
{
    const Options cases[] = {
        // enlarging and shrinking with every shared filter, 8-bit linear RGBA
        {7, 5, 16, 11, 4, 3, 0, 0, 1, 1, 1, 1, 0},
        {7, 5, 16, 11, 4, 3, 0, 0, 2, 2, 1, 1, 0},
        {7, 5, 16, 11, 4, 3, 0, 0, 3, 3, 1, 1, 0},
        {7, 5, 16, 11, 4, 3, 0, 0, 4, 4, 1, 1, 0},
        {7, 5, 16, 11, 4, 3, 0, 0, 5, 5, 1, 1, 0},
        {23, 19, 6, 5, 4, 3, 0, 0, 1, 1, 1, 1, 0},
        {23, 19, 6, 5, 4, 3, 0, 0, 2, 2, 1, 1, 0},
        {23, 19, 6, 5, 4, 3, 0, 0, 3, 3, 1, 1, 0},
        {23, 19, 6, 5, 4, 3, 0, 0, 5, 5, 1, 1, 0},
        {23, 19, 6, 5, 4, 3, 0, 0, 0, 0, 1, 1, 0},
        // one axis up, the other down; default filters; wrap and zero edges
        {9, 30, 20, 7, 3, -1, 0, 0, 0, 0, 3, 4, 0},
        {30, 9, 7, 20, 1, -1, 0, 0, 0, 0, 4, 3, 0},
        // sRGB with and without the alpha in the colour space, premultiplied or not
        {11, 13, 17, 5, 4, 3, 0, 0, 0, 0, 1, 1, 1},
        {11, 13, 17, 5, 4, 3, 2, 0, 0, 0, 1, 1, 1},
        {11, 13, 17, 5, 4, 0, 1, 0, 0, 0, 1, 1, 1},
        {11, 13, 17, 5, 3, -1, 0, 0, 5, 4, 1, 1, 1},
        {11, 13, 5, 17, 2, 1, 0, 0, 4, 3, 1, 1, 0},
        // 16-bit, 32-bit and float samples
        {13, 7, 5, 15, 4, 3, 0, 1, 0, 0, 1, 1, 0},
        {13, 7, 5, 15, 4, 3, 0, 1, 0, 0, 1, 1, 1},
        {13, 7, 5, 15, 3, -1, 0, 2, 0, 0, 1, 1, 0},
        {13, 7, 5, 15, 4, 3, 0, 3, 0, 0, 1, 1, 0},
        {13, 7, 5, 15, 4, 3, 0, 3, 0, 0, 3, 3, 1},
        // many channels, equal sizes
        {6, 6, 6, 6, 7, 2, 0, 0, 0, 0, 1, 1, 0},
        {5, 4, 9, 3, 9, -1, 0, 3, 4, 5, 1, 1, 0},
    };
    int index = 0;
    for (const Options& o : cases)
    {
        SCOPED_TRACE(::testing::Message() << "case " << index++);
        const std::vector<uint8_t> input = MakeImage(o.inW, o.inH, o.channels, o.type, index);
        std::vector<uint8_t> ours = OutputBuffer(o);
        std::vector<uint8_t> reference = OutputBuffer(o);
        ASSERT_EQ(1, Resample(o, input, ours));
        ASSERT_EQ(1, stbir_resize(input.data(), o.inW, o.inH, 0, reference.data(), o.outW, o.outH, 0,
                                  static_cast<stbir_datatype>(o.type), o.channels, o.alpha,
                                  static_cast<int>(o.flags), static_cast<stbir_edge>(o.hEdge),
                                  static_cast<stbir_edge>(o.vEdge), static_cast<stbir_filter>(o.hFilter),
                                  static_cast<stbir_filter>(o.vFilter),
                                  static_cast<stbir_colorspace>(o.colorSpace), nullptr));
        // Integer samples within one step (the reference's table-based sRGB rounding may differ by one),
        // floats within single-precision noise.
        EXPECT_LE(LargestDifference(o, ours, reference), o.type == 3   ? 1e-4
                                                         : o.type == 2 ? 2048.0
                                                                       : 1.0 + 1e-6);
    }
}

TEST(ImageResampler, RegionsAndTransformsMatchTheIndependentResizer)
{
    const Options o{12, 10, 9, 14, 4, 3, 0, 0, 0, 0, 1, 1, 0};
    const std::vector<uint8_t> input = MakeImage(o.inW, o.inH, o.channels, o.type, 99);
    std::vector<uint8_t> ours = OutputBuffer(o);
    std::vector<uint8_t> reference = OutputBuffer(o);
    ASSERT_EQ(1,
              ResampleImageRegion(input.data(), o.inW, o.inH, 0, ours.data(), o.outW, o.outH, 0, 4, 3, 0, 0,
                                  0, 0, 1, 1, 0, ResampleAllocator(), 0.25f, 0.1f, 0.75f, 0.8f, nullptr));
    ASSERT_EQ(1, stbir_resize_region(input.data(), o.inW, o.inH, 0, reference.data(), o.outW, o.outH, 0,
                                     STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                     STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                                     nullptr, 0.25f, 0.1f, 0.75f, 0.8f));
    EXPECT_LE(LargestDifference(o, ours, reference), 1.0 + 1e-6);
    const float transform[4] = {1.5f, 1.6f, 2.0f, -0.5f};
    ASSERT_EQ(1, ResampleImageRegion(input.data(), o.inW, o.inH, 0, ours.data(), o.outW, o.outH, 0, 4, 3, 0,
                                     0, 0, 0, 1, 1, 0, ResampleAllocator(), 0, 0, 1, 1, transform));
    ASSERT_EQ(1, stbir_resize_subpixel(input.data(), o.inW, o.inH, 0, reference.data(), o.outW, o.outH, 0,
                                       STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                       STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                                       nullptr, transform[0], transform[1], transform[2], transform[3]));
    EXPECT_LE(LargestDifference(o, ours, reference), 1.0 + 1e-6);
}

struct ReferenceRow
{
    std::vector<float> input;
    std::vector<double> expected;
    int filter;
    int edge;
};

// One-row float images against expected values computed from the filter formulas in double precision
// (MakeResamplerReference.py): the seventh filter and the reflect rule, which the other resizer lacks or
// counts differently. The vertical axis of a one-row image changes nothing under the clamp rule.
TEST(ImageResampler, OneRowImagesMatchTheFormulas)
{
    const ReferenceRow rows[] = {
#include "ResamplerReference.inc"
    };
    for (const ReferenceRow& row : rows)
    {
        const int inW = static_cast<int>(row.input.size());
        const int outW = static_cast<int>(row.expected.size());
        std::vector<float> output(outW, -1.0f);
        ASSERT_EQ(1, ResampleImage(row.input.data(), inW, 1, 0, output.data(), outW, 1, 0, 1, -1, 0,
                                   kResampleFloat, row.filter, row.filter, row.edge, kResampleEdgeClamp,
                                   kResampleLinear, ResampleAllocator()));
        for (int i = 0; i < outW; ++i)
            EXPECT_NEAR(row.expected[i], output[i], 2e-6)
                << "filter " << row.filter << " edge " << row.edge << " pixel " << i;
    }
}

TEST(ImageResampler, EqualSizesKeepOrSmoothTheImage)
{
    const Options base{9, 7, 9, 7, 3, -1, 0, 0, 0, 0, 1, 1, 0};
    const std::vector<uint8_t> input = MakeImage(base.inW, base.inH, base.channels, base.type, 5);
    struct Case
    {
        int filter;
        bool same;
    };
    for (const Case& c : {Case{4, true}, Case{3, false}, Case{5, false}})
    {
        Options o = base;
        o.hFilter = o.vFilter = c.filter;
        std::vector<uint8_t> output = OutputBuffer(o);
        ASSERT_EQ(1, Resample(o, input, output));
        EXPECT_EQ(c.same, output == input) << c.filter;
    }
}

TEST(ImageResampler, TheNonNegativeFilterNeverRingsWhereMitchellDoes)
{
    // A hard step shrunk by 3: Mitchell overshoots beyond the input's range, the seventh filter cannot.
    const int inW = 30, outW = 10;
    std::vector<float> step(inW);
    for (int i = 0; i < inW; ++i)
        step[i] = i < 14 ? 0.0f : 1.0f;
    auto shrink = [&](int filter)
    {
        std::vector<float> out(outW);
        EXPECT_EQ(1, ResampleImage(step.data(), inW, 1, 0, out.data(), outW, 1, 0, 1, -1, 0, kResampleFloat,
                                   filter, filter, kResampleEdgeClamp, kResampleEdgeClamp, kResampleLinear,
                                   ResampleAllocator()));
        return out;
    };
    const std::vector<float> nonNegative = shrink(kResampleFilterNonNegativeMitchell);
    const std::vector<float> mitchell = shrink(kResampleFilterMitchell);
    // Within rounding of the input's range, against a visible overshoot.
    for (float v : nonNegative)
    {
        EXPECT_GE(v, -1e-6f);
        EXPECT_LE(v, 1.0f + 1e-6f);
    }
    EXPECT_TRUE(
        std::any_of(mitchell.begin(), mitchell.end(), [](float v) { return v < -1e-3f || v > 1.001f; }));
    for (float x = -2.5f; x <= 2.5f; x += 0.125f)
        EXPECT_GE(ResampleKernel(kResampleFilterNonNegativeMitchell, x, 1.0f), 0.0f) << x;
    EXPECT_NEAR(2.0f / 35.0f, ResampleKernel(kResampleFilterNonNegativeMitchell, 1.9999f, 1.0f), 1e-4);
    EXPECT_EQ(0.0f, ResampleKernel(kResampleFilterNonNegativeMitchell, 2.0f, 1.0f));
}

TEST(ImageResampler, InvalidOptionsAnswerZeroAndLeaveTheOutput)
{
    const Options good{4, 4, 8, 8, 4, 3, 0, 0, 0, 0, 1, 1, 0};
    struct Case
    {
        const char* what;
        Options options;
    };
    auto with = [&](auto change)
    {
        Options o = good;
        change(o);
        return o;
    };
    const Case cases[] = {
        {"65 channels", with(
                            [](Options& o)
                            {
                                o.channels = 65;
                                o.alpha = -1;
                            })},
        {"filter 7", with([](Options& o) { o.hFilter = 7; })},
        {"vertical filter 7", with([](Options& o) { o.vFilter = 7; })},
        {"alpha 4 of 4 channels", with([](Options& o) { o.alpha = 4; })},
        {"no channels", with(
                            [](Options& o)
                            {
                                o.channels = 0;
                                o.alpha = -1;
                            })},
        {"alpha below -1", with([](Options& o) { o.alpha = -2; })},
        {"sample type 4", with([](Options& o) { o.type = 4; })},
        {"edge rule 0", with([](Options& o) { o.hEdge = 0; })},
        {"edge rule 5", with([](Options& o) { o.vEdge = 5; })},
        {"colour space 2", with([](Options& o) { o.colorSpace = 2; })},
        {"empty input", with([](Options& o) { o.inW = 0; })},
        {"negative output", with([](Options& o) { o.outH = -3; })},
    };
    const std::vector<uint8_t> input = MakeImage(8, 8, 65, 0, 1); // large enough for every row above
    for (const Case& c : cases)
    {
        std::vector<uint8_t> output(8 * 8 * 65 * 4, 0xA5);
        EXPECT_EQ(0, Resample(c.options, input, output)) << c.what;
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == 0xA5; })) << c.what;
    }
    std::vector<uint8_t> output = OutputBuffer(good);
    EXPECT_EQ(0, ResampleImage(input.data(), 4, 4, 15, output.data(), 8, 8, 0, 4, 3, 0, 0, 0, 0, 1, 1, 0,
                               ResampleAllocator()))
        << "an input stride shorter than a row";
    EXPECT_EQ(0, ResampleImage(nullptr, 4, 4, 0, output.data(), 8, 8, 0, 4, 3, 0, 0, 0, 0, 1, 1, 0,
                               ResampleAllocator()));
    EXPECT_EQ(0, ResampleImageRegion(input.data(), 4, 4, 0, output.data(), 8, 8, 0, 4, 3, 0, 0, 0, 0, 1, 1, 0,
                                     ResampleAllocator(), 0.5f, 0.0f, 0.5f, 1.0f, nullptr))
        << "an empty source rectangle";
    const float infinite[4] = {INFINITY, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(0, ResampleImageRegion(input.data(), 4, 4, 0, output.data(), 8, 8, 0, 4, 3, 0, 0, 0, 0, 1, 1, 0,
                                     ResampleAllocator(), 0, 0, 1, 1, infinite));
    const float huge[4] = {1e-9f, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(0, ResampleImageRegion(input.data(), 4, 4, 0, output.data(), 8, 8, 0, 4, 3, 0, 0, 0, 0, 1, 1, 0,
                                     ResampleAllocator(), 0, 0, 1, 1, huge))
        << "a filter far wider than any image";
    const float farAway[4] = {1.0f, 1.0f, 1e30f, 0.0f};
    EXPECT_EQ(0, ResampleImageRegion(input.data(), 4, 4, 0, output.data(), 8, 8, 0, 4, 3, 0, 0, 0, 0, 1, 1, 0,
                                     ResampleAllocator(), 0, 0, 1, 1, farAway))
        << "an offset beyond any image";
    EXPECT_EQ(0, ResampleImage(input.data(), kResampleMaxDimension + 1, 1, 0, output.data(), 8, 8, 0, 1, -1, 0, 0, 0,
                               0, 1, 1, 0, ResampleAllocator()))
        << "a side beyond the limit";
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == 0xA5; }));
}

struct CountingAllocator
{
    int allocations = 0;
    int frees = 0;
    bool fail = false;
    static void* Allocate(size_t size, void* user)
    {
        auto* self = static_cast<CountingAllocator*>(user);
        ++self->allocations;
        return self->fail ? nullptr : std::malloc(size);
    }
    static void Free(void* block, void* user)
    {
        ++static_cast<CountingAllocator*>(user)->frees;
        std::free(block);
    }
};

TEST(ImageResampler, OneBlockFromTheCallersAllocator)
{
    const Options o{10, 6, 4, 13, 4, 3, 0, 0, 0, 0, 1, 1, 0};
    const std::vector<uint8_t> input = MakeImage(o.inW, o.inH, o.channels, o.type, 3);
    CountingAllocator counter;
    ResampleAllocator allocator;
    allocator.allocate = &CountingAllocator::Allocate;
    allocator.free = &CountingAllocator::Free;
    allocator.userData = &counter;
    std::vector<uint8_t> output = OutputBuffer(o);
    EXPECT_EQ(1, Resample(o, input, output, allocator));
    EXPECT_EQ(1, counter.allocations);
    EXPECT_EQ(1, counter.frees);
    counter.fail = true;
    std::vector<uint8_t> untouched = OutputBuffer(o);
    EXPECT_EQ(0, Resample(o, input, untouched, allocator));
    EXPECT_EQ(OutputBuffer(o), untouched);
    EXPECT_EQ(1, counter.frees);
}

TEST(ImageResampler, StridesLeaveThePaddingAlone)
{
    const int inW = 5, inH = 4, outW = 3, outH = 6, channels = 2;
    const std::vector<uint8_t> packed = MakeImage(inW, inH, channels, 0, 8);
    const int inStride = inW * channels + 3, outStride = outW * channels + 5;
    std::vector<uint8_t> padded(static_cast<size_t>(inStride) * inH, 0x11);
    for (int y = 0; y < inH; ++y)
        std::memcpy(&padded[y * inStride], &packed[y * inW * channels], inW * channels);
    std::vector<uint8_t> expected(outW * outH * channels),
        output(static_cast<size_t>(outStride) * outH, 0xEE);
    ASSERT_EQ(1, ResampleImage(packed.data(), inW, inH, 0, expected.data(), outW, outH, 0, channels, 1, 0, 0,
                               0, 0, 1, 1, 0, ResampleAllocator()));
    ASSERT_EQ(1, ResampleImage(padded.data(), inW, inH, inStride, output.data(), outW, outH, outStride,
                               channels, 1, 0, 0, 0, 0, 1, 1, 0, ResampleAllocator()));
    for (int y = 0; y < outH; ++y)
    {
        EXPECT_EQ(0, std::memcmp(&output[y * outStride], &expected[y * outW * channels], outW * channels))
            << y;
        for (int x = outW * channels; x < outStride; ++x)
            EXPECT_EQ(0xEE, output[y * outStride + x]) << y;
    }
}
} // namespace
