#include "PlatformDependent/rUdevoRuzuza/ImageResampler.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include "PlatformDependent/rUdevoRuzuza/ImageResamplerFilters.h"

namespace
{
// 2^-80, added to an integer sample's alpha before premultiplying so that a zero alpha keeps the colour.
constexpr float kAlphaEpsilon = 8.271806e-25f;
constexpr size_t kSampleSizes[4] = {1, 2, 4, 4};

struct Job
{
    const uint8_t* input;
    uint8_t* output;
    size_t inputStride;
    size_t outputStride;
    int channels;
    int alphaChannel;
    uint32_t flags;
    int sampleType;
    int colorSpace;
    ResampleAxis horizontal;
    ResampleAxis vertical;

    // Working memory, all inside the one block.
    ResampleContributor* hContributors;
    float* hCoefficients;
    ResampleContributor* vContributors;
    float* vCoefficients;
    int* vFirstFeeder; // shrunk vertical axis: the input rows (contributor indices) that feed each output row
    int* vLastFeeder;
    float* decode; // decodeLow .. decodeHigh - 1, channel-interleaved
    int decodeLow;
    int decodeHigh;
    float* ring; // ringSize horizontally resampled rows of outputWidth pixels
    int* ringRows;
    int ringSize;
    float* accumulate; // one output row

    bool ConvertsChannel(int c) const
    {
        return colorSpace == kResampleSRGB &&
               (c != alphaChannel || (flags & kResampleAlphaUsesColorSpace) != 0);
    }
    size_t RowFloats() const { return static_cast<size_t>(horizontal.outputSize) * channels; }
};

// Sizes of the block's parts, in bytes; false when a size does not fit.
struct Layout
{
    size_t offsets[12];
    size_t total = 0;
    int parts = 0;

    bool Add(size_t count, size_t elementSize)
    {
        if (elementSize != 0 && count > (std::numeric_limits<size_t>::max() / 2) / elementSize)
            return false;
        size_t bytes = (count * elementSize + 15) & ~size_t(15);
        if (bytes > std::numeric_limits<size_t>::max() / 2 - total)
            return false;
        offsets[parts++] = total;
        total += bytes;
        return true;
    }
};

float DecodeSample(const Job& job, const uint8_t* pixel, int c)
{
    float value;
    switch (job.sampleType)
    {
    case kResampleUInt8:
    {
        const uint8_t v = pixel[c];
        return job.ConvertsChannel(c) ? SRGB8ToLinear(v) : v / 255.0f;
    }
    case kResampleUInt16:
    {
        uint16_t v;
        std::memcpy(&v, pixel + 2 * c, sizeof(v));
        value = v / 65535.0f;
        break;
    }
    case kResampleUInt32:
    {
        uint32_t v;
        std::memcpy(&v, pixel + 4 * c, sizeof(v));
        value = static_cast<float>(v / 4294967295.0);
        break;
    }
    default:
        std::memcpy(&value, pixel + 4 * c, sizeof(value));
        break;
    }
    return job.ConvertsChannel(c) ? SRGBToLinear(value) : value;
}

void EncodeSample(const Job& job, uint8_t* pixel, int c, float value)
{
    const bool convert = job.ConvertsChannel(c);
    const float saturated = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // NaN gives 0
    switch (job.sampleType)
    {
    case kResampleUInt8:
        pixel[c] =
            convert ? LinearToSRGB8(value) : static_cast<uint8_t>(static_cast<int>(saturated * 255 + 0.5f));
        break;
    case kResampleUInt16:
    {
        const float v = convert ? LinearToSRGB(saturated) : saturated;
        const uint16_t sample = static_cast<uint16_t>(static_cast<int>(v * 65535 + 0.5f));
        std::memcpy(pixel + 2 * c, &sample, sizeof(sample));
        break;
    }
    case kResampleUInt32:
    {
        const double v = convert ? LinearToSRGB(saturated) : saturated;
        const uint32_t sample = static_cast<uint32_t>(v * 4294967295.0 + 0.5);
        std::memcpy(pixel + 4 * c, &sample, sizeof(sample));
        break;
    }
    default:
    {
        const float v = convert ? LinearToSRGB(value) : value;
        std::memcpy(pixel + 4 * c, &v, sizeof(v));
        break;
    }
    }
}

// Decodes input row n (any index; the vertical edge rule maps it) into the decode buffer.
void DecodeRow(const Job& job, int n)
{
    const int channels = job.channels;
    const int width = job.horizontal.inputSize;
    float* decode = job.decode;
    const size_t count = static_cast<size_t>(job.decodeHigh - job.decodeLow) * channels;
    if (job.vertical.edge == kResampleEdgeZero && (n < 0 || n >= job.vertical.inputSize))
    {
        std::fill(decode, decode + count, 0.0f);
        return;
    }
    const uint8_t* row =
        job.input + static_cast<size_t>(ResampleEdgeIndex(job.vertical.edge, n, job.vertical.inputSize)) *
                        job.inputStride;
    const size_t pixelSize = kSampleSizes[job.sampleType] * channels;
    for (int x = job.decodeLow; x < job.decodeHigh; ++x)
    {
        float* out = decode + static_cast<size_t>(x - job.decodeLow) * channels;
        const uint8_t* pixel =
            row + static_cast<size_t>(ResampleEdgeIndex(job.horizontal.edge, x, width)) * pixelSize;
        for (int c = 0; c < channels; ++c)
            out[c] = DecodeSample(job, pixel, c);
        if ((job.flags & kResampleAlphaPremultiplied) == 0)
        {
            float alpha = out[job.alphaChannel];
            if (job.sampleType != kResampleFloat)
            {
                alpha += kAlphaEpsilon;
                out[job.alphaChannel] = alpha;
            }
            for (int c = 0; c < channels; ++c)
            {
                if (c != job.alphaChannel)
                    out[c] *= alpha;
            }
        }
        if (job.horizontal.edge == kResampleEdgeZero && (x < 0 || x >= width))
            std::fill(out, out + channels, 0.0f);
    }
}

// The decoded row resampled horizontally into out (outputWidth pixels).
// kChannels 1 to 4 fixes the channel count at compile time, so the per-pixel loops unroll; 0 reads it
// from the job.
template <int kChannels> void HorizontalPassOf(const Job& job, float* out)
{
    const int channels = kChannels > 0 ? kChannels : job.channels;
    const ResampleAxis& axis = job.horizontal;
    const int width = axis.CoefficientWidth();
    std::fill(out, out + job.RowFloats(), 0.0f);
    const float* decode = job.decode - static_cast<ptrdiff_t>(job.decodeLow) * channels; // indexable by x
    if (axis.Enlarged())
    {
        for (int n = 0; n < axis.outputSize; ++n)
        {
            const ResampleContributor& c = job.hContributors[n];
            const float* weights = job.hCoefficients + static_cast<size_t>(n) * width;
            float* pixel = out + static_cast<size_t>(n) * channels;
            for (int i = c.first; i <= c.last; ++i)
            {
                const float* in = decode + static_cast<ptrdiff_t>(i) * channels;
                const float w = weights[i - c.first];
                for (int k = 0; k < channels; ++k)
                    pixel[k] += in[k] * w;
            }
        }
        return;
    }
    const int margin = axis.Margin();
    for (int n = 0; n < axis.ContributorCount(); ++n)
    {
        const ResampleContributor& c = job.hContributors[n];
        const float* weights = job.hCoefficients + static_cast<size_t>(n) * width;
        const float* in = decode + static_cast<ptrdiff_t>(n - margin) * channels;
        for (int j = c.first; j <= c.last; ++j)
        {
            float* pixel = out + static_cast<size_t>(j) * channels;
            const float w = weights[j - c.first];
            for (int k = 0; k < channels; ++k)
                pixel[k] += in[k] * w;
        }
    }
}

void HorizontalPass(const Job& job, float* out)
{
    switch (job.channels)
    {
    case 1:
        HorizontalPassOf<1>(job, out);
        break;
    case 2:
        HorizontalPassOf<2>(job, out);
        break;
    case 3:
        HorizontalPassOf<3>(job, out);
        break;
    case 4:
        HorizontalPassOf<4>(job, out);
        break;
    default:
        HorizontalPassOf<0>(job, out);
        break;
    }
}

// Input row n, decoded and resampled horizontally, from the ring of recent rows.
const float* FetchRow(Job& job, int n)
{
    const int slot = ((n % job.ringSize) + job.ringSize) % job.ringSize;
    float* row = job.ring + static_cast<size_t>(slot) * job.RowFloats();
    if (job.ringRows[slot] != n)
    {
        DecodeRow(job, n);
        HorizontalPass(job, row);
        job.ringRows[slot] = n;
    }
    return row;
}

void EncodeRow(const Job& job, int y)
{
    const int channels = job.channels;
    float* values = job.accumulate;
    uint8_t* row = job.output + static_cast<size_t>(y) * job.outputStride;
    const size_t pixelSize = kSampleSizes[job.sampleType] * channels;
    for (int x = 0; x < job.horizontal.outputSize; ++x)
    {
        float* pixel = values + static_cast<size_t>(x) * channels;
        if ((job.flags & kResampleAlphaPremultiplied) == 0)
        {
            const float alpha = pixel[job.alphaChannel];
            const float reciprocal = alpha != 0.0f ? 1.0f / alpha : 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                if (c != job.alphaChannel)
                    pixel[c] *= reciprocal;
            }
        }
        for (int c = 0; c < channels; ++c)
            EncodeSample(job, row + x * pixelSize, c, pixel[c]);
    }
}

void AddWeighted(const Job& job, const float* row, float weight)
{
    const size_t count = job.RowFloats();
    for (size_t i = 0; i < count; ++i)
        job.accumulate[i] += row[i] * weight;
}

void VerticalPass(Job& job)
{
    const ResampleAxis& axis = job.vertical;
    const int width = axis.CoefficientWidth();
    if (axis.Enlarged())
    {
        for (int y = 0; y < axis.outputSize; ++y)
        {
            const ResampleContributor& c = job.vContributors[y];
            const float* weights = job.vCoefficients + static_cast<size_t>(y) * width;
            std::fill(job.accumulate, job.accumulate + job.RowFloats(), 0.0f);
            for (int n = c.first; n <= c.last; ++n)
                AddWeighted(job, FetchRow(job, n), weights[n - c.first]);
            EncodeRow(job, y);
        }
        return;
    }
    // Shrunk: every output row gathers the input rows that feed it, in input order.
    const int margin = axis.Margin();
    for (int y = 0; y < axis.outputSize; ++y)
    {
        std::fill(job.accumulate, job.accumulate + job.RowFloats(), 0.0f);
        for (int n = job.vFirstFeeder[y]; n <= job.vLastFeeder[y]; ++n)
        {
            const ResampleContributor& c = job.vContributors[n];
            if (y < c.first || y > c.last)
                continue;
            AddWeighted(job, FetchRow(job, n - margin),
                        job.vCoefficients[static_cast<size_t>(n) * width + (y - c.first)]);
        }
        EncodeRow(job, y);
    }
}

// Sizes, scales and offsets stay within a range where the index arithmetic cannot overflow.
bool ValidAxis(int inputSize, int outputSize, float scale, float offset, int edge)
{
    constexpr float kLimit = static_cast<float>(kResampleMaxDimension);
    return inputSize > 0 && outputSize > 0 && inputSize <= kResampleMaxDimension &&
           outputSize <= kResampleMaxDimension && scale >= 1.0f / kLimit && scale <= kLimit &&
           std::fabs(offset) <= kLimit && edge >= kResampleEdgeClamp && edge <= kResampleEdgeZero;
}
} // namespace

int ResampleImageRegion(const void* input, int inputWidth, int inputHeight, int inputStride, void* output,
                        int outputWidth, int outputHeight, int outputStride, int channels, int alphaChannel,
                        uint32_t flags, int sampleType, int horizontalFilter, int verticalFilter,
                        int horizontalEdge, int verticalEdge, int colorSpace,
                        const ResampleAllocator& allocator, float s0, float t0, float s1, float t1,
                        const float* transform)
{
    if (channels > kResampleMaxChannels || horizontalFilter >= kResampleFilterCount ||
        verticalFilter >= kResampleFilterCount || alphaChannel >= channels)
        return 0;
    // Options the arithmetic below could not survive.
    if (input == nullptr || output == nullptr || channels < 1 || alphaChannel < -1 || horizontalFilter < 0 ||
        verticalFilter < 0 || sampleType < kResampleUInt8 || sampleType > kResampleFloat ||
        (colorSpace != kResampleLinear && colorSpace != kResampleSRGB) || inputStride < 0 || outputStride < 0)
        return 0;
    if (alphaChannel < 0)
        flags |= kResampleAlphaPremultiplied | kResampleAlphaUsesColorSpace;

    Job job{};
    float scales[4];
    if (transform != nullptr)
        std::copy(transform, transform + 4, scales);
    else
    {
        if (!(s1 > s0) || !(t1 > t0))
            return 0;
        scales[0] = outputWidth / static_cast<float>(inputWidth) / (s1 - s0);
        scales[1] = outputHeight / static_cast<float>(inputHeight) / (t1 - t0);
        scales[2] = outputWidth * s0 / (s1 - s0);
        scales[3] = outputHeight * t0 / (t1 - t0);
    }
    if (!ValidAxis(inputWidth, outputWidth, scales[0], scales[2], horizontalEdge) ||
        !ValidAxis(inputHeight, outputHeight, scales[1], scales[3], verticalEdge))
        return 0;
    job.horizontal = {inputWidth, outputWidth, scales[0], scales[2], horizontalFilter, horizontalEdge};
    job.vertical = {inputHeight, outputHeight, scales[1], scales[3], verticalFilter, verticalEdge};
    for (ResampleAxis* axis : {&job.horizontal, &job.vertical})
    {
        if (axis->filter == kResampleFilterDefault)
            axis->filter = axis->Enlarged() ? kResampleFilterCatmullRom : kResampleFilterMitchell;
        // Filters far wider than any image are refused rather than allocated.
        if (!(axis->FilterPixelWidth() > 0 && axis->FilterPixelWidth() <= kResampleMaxDimension))
            return 0;
    }
    const size_t sampleSize = kSampleSizes[sampleType];
    const size_t packedInput = static_cast<size_t>(inputWidth) * channels * sampleSize;
    const size_t packedOutput = static_cast<size_t>(outputWidth) * channels * sampleSize;
    job.inputStride = inputStride != 0 ? static_cast<size_t>(inputStride) : packedInput;
    job.outputStride = outputStride != 0 ? static_cast<size_t>(outputStride) : packedOutput;
    if (job.inputStride < packedInput || job.outputStride < packedOutput)
        return 0;
    job.input = static_cast<const uint8_t*>(input);
    job.output = static_cast<uint8_t*>(output);
    job.channels = channels;
    job.alphaChannel = alphaChannel;
    job.flags = flags;
    job.sampleType = sampleType;
    job.colorSpace = colorSpace;

    // The decoded row covers the horizontal margins and everything an enlarged axis can ask for.
    const int margin = job.horizontal.Margin();
    job.decodeLow = -margin;
    int64_t high = static_cast<int64_t>(inputWidth) + margin;
    if (job.horizontal.Enlarged())
    {
        int lowest, highest;
        job.horizontal.EnlargedInputBounds(&lowest, &highest);
        job.decodeLow = std::min(job.decodeLow, lowest);
        high = std::max<int64_t>(high, static_cast<int64_t>(highest) + 1);
    }
    if (high - job.decodeLow > (1 << 28))
        return 0;
    job.decodeHigh = static_cast<int>(high);
    job.ringSize = job.vertical.FilterPixelWidth() + 2;

    Layout layout;
    const int hCount = job.horizontal.ContributorCount();
    const int vCount = job.vertical.ContributorCount();
    const size_t rowFloats = job.RowFloats();
    if (!layout.Add(hCount, sizeof(ResampleContributor)) ||
        !layout.Add(static_cast<size_t>(hCount), sizeof(float) * job.horizontal.CoefficientWidth()) ||
        !layout.Add(vCount, sizeof(ResampleContributor)) ||
        !layout.Add(static_cast<size_t>(vCount), sizeof(float) * job.vertical.CoefficientWidth()) ||
        !layout.Add(outputHeight, sizeof(int)) || !layout.Add(outputHeight, sizeof(int)) ||
        !layout.Add(static_cast<size_t>(job.decodeHigh - job.decodeLow), sizeof(float) * channels) ||
        !layout.Add(static_cast<size_t>(job.ringSize) * rowFloats, sizeof(float)) ||
        !layout.Add(job.ringSize, sizeof(int)) || !layout.Add(rowFloats, sizeof(float)))
        return 0;
    void* block = allocator.allocate != nullptr ? allocator.allocate(layout.total, allocator.userData)
                                                : std::malloc(layout.total);
    if (block == nullptr)
        return 0;
    std::memset(block, 0, layout.total);
    uint8_t* base = static_cast<uint8_t*>(block);
    job.hContributors = reinterpret_cast<ResampleContributor*>(base + layout.offsets[0]);
    job.hCoefficients = reinterpret_cast<float*>(base + layout.offsets[1]);
    job.vContributors = reinterpret_cast<ResampleContributor*>(base + layout.offsets[2]);
    job.vCoefficients = reinterpret_cast<float*>(base + layout.offsets[3]);
    job.vFirstFeeder = reinterpret_cast<int*>(base + layout.offsets[4]);
    job.vLastFeeder = reinterpret_cast<int*>(base + layout.offsets[5]);
    job.decode = reinterpret_cast<float*>(base + layout.offsets[6]);
    job.ring = reinterpret_cast<float*>(base + layout.offsets[7]);
    job.ringRows = reinterpret_cast<int*>(base + layout.offsets[8]);
    job.accumulate = reinterpret_cast<float*>(base + layout.offsets[9]);

    job.horizontal.Compute(job.hContributors, job.hCoefficients);
    job.vertical.Compute(job.vContributors, job.vCoefficients);
    std::fill(job.ringRows, job.ringRows + job.ringSize, std::numeric_limits<int>::min());
    if (!job.vertical.Enlarged())
    {
        std::fill(job.vFirstFeeder, job.vFirstFeeder + outputHeight, vCount);
        std::fill(job.vLastFeeder, job.vLastFeeder + outputHeight, -1);
        for (int n = 0; n < vCount; ++n)
        {
            for (int y = std::max(0, job.vContributors[n].first); y <= job.vContributors[n].last; ++y)
            {
                job.vFirstFeeder[y] = std::min(job.vFirstFeeder[y], n);
                job.vLastFeeder[y] = std::max(job.vLastFeeder[y], n);
            }
        }
    }
    VerticalPass(job);
    if (allocator.allocate != nullptr)
    {
        if (allocator.free != nullptr)
            allocator.free(block, allocator.userData);
    }
    else
        std::free(block);
    return 1;
}

int ResampleImage(const void* input, int inputWidth, int inputHeight, int inputStride, void* output,
                  int outputWidth, int outputHeight, int outputStride, int channels, int alphaChannel,
                  uint32_t flags, int sampleType, int horizontalFilter, int verticalFilter,
                  int horizontalEdge, int verticalEdge, int colorSpace, const ResampleAllocator& allocator)
{
    return ResampleImageRegion(input, inputWidth, inputHeight, inputStride, output, outputWidth, outputHeight,
                               outputStride, channels, alphaChannel, flags, sampleType, horizontalFilter,
                               verticalFilter, horizontalEdge, verticalEdge, colorSpace, allocator, 0.0f,
                               0.0f, 1.0f, 1.0f, nullptr);
}
