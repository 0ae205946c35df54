#include "PlatformDependent/rUdevoRuzuza/ImageResamplerFilters.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "PlatformDependent/rUdevoRuzuza/ImageResampler.h"

namespace
{
float Box(float x, float scale)
{
    const float half = scale / 2;
    const float outer = 0.5f + half;
    x = std::fabs(x);
    if (x >= outer)
        return 0.0f;
    if (x <= 0.5f - half)
        return 1.0f;
    return (outer - x) / scale;
}

float Triangle(float x)
{
    x = std::fabs(x);
    return x <= 1.0f ? 1.0f - x : 0.0f;
}

float CubicBSpline(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (4 + x * x * (3 * x - 6)) / 6;
    if (x < 2.0f)
        return (8 + x * (-12 + x * (6 - x))) / 6;
    return 0.0f;
}

float CatmullRom(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return 1 - x * x * (2.5f - 1.5f * x);
    if (x < 2.0f)
        return 2 - x * (4 + x * (0.5f * x - 2.5f));
    return 0.0f;
}

float Mitchell(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (16 + x * x * (21 * x - 36)) / 18;
    if (x < 2.0f)
        return (32 + x * (-60 + x * (36 - 7 * x))) / 18;
    return 0.0f;
}

float NonNegativeMitchell(float x)
{
    if (std::fabs(x) >= 2.0f)
        return 0.0f;
    return (Mitchell(x) + 0.074074075f) * (27.0f / 35.0f);
}
} // namespace

float ResampleKernel(int filter, float x, float scale)
{
    switch (filter)
    {
    case kResampleFilterBox:
        return Box(x, scale);
    case kResampleFilterTriangle:
        return Triangle(x);
    case kResampleFilterCubicBSpline:
        return CubicBSpline(x);
    case kResampleFilterCatmullRom:
        return CatmullRom(x);
    case kResampleFilterMitchell:
        return Mitchell(x);
    case kResampleFilterNonNegativeMitchell:
        return NonNegativeMitchell(x);
    }
    return 0.0f;
}

float ResampleSupport(int filter, float scale)
{
    switch (filter)
    {
    case kResampleFilterBox:
        return 0.5f + scale / 2;
    case kResampleFilterTriangle:
        return 1.0f;
    default:
        return 2.0f;
    }
}

namespace
{
// Saturates instead of overflowing, so that an absurd width is seen and refused.
int CeilToInt(float value)
{
    const double rounded = std::ceil(static_cast<double>(value));
    return rounded < static_cast<double>(INT_MAX) ? static_cast<int>(rounded) : INT_MAX;
}
} // namespace

int ResampleAxis::FilterPixelWidth() const
{
    if (Enlarged())
        return CeilToInt(ResampleSupport(filter, 1.0f / scale) * 2);
    return CeilToInt(ResampleSupport(filter, scale) * 2 / scale);
}

int ResampleAxis::CoefficientWidth() const
{
    if (Enlarged())
        return CeilToInt(ResampleSupport(filter, 1.0f / scale) * 2);
    return CeilToInt(ResampleSupport(filter, scale) * 2);
}

int ResampleAxis::ContributorCount() const
{
    return Enlarged() ? outputSize : inputSize + 2 * Margin();
}

void ResampleAxis::EnlargedRange(int n, float* centerIn, int* first, int* last) const
{
    const float radius = ResampleSupport(filter, 1.0f / scale) * scale;
    const float center = n + 0.5f;
    *centerIn = (center + offset) / scale;
    *first = static_cast<int>(std::floor((center - radius + offset) / scale + 0.5f));
    *last = static_cast<int>(std::floor((center + radius + offset) / scale - 0.5f));
}

void ResampleAxis::EnlargedInputBounds(int* lowest, int* highest) const
{
    *lowest = 0;
    *highest = inputSize - 1;
    for (int n = 0; n < outputSize; ++n)
    {
        float centerIn;
        int first, last;
        EnlargedRange(n, &centerIn, &first, &last);
        *lowest = std::min(*lowest, first);
        *highest = std::max(*highest, last);
    }
}

void ResampleAxis::Compute(ResampleContributor* contributors, float* coefficients) const
{
    const int width = CoefficientWidth();
    const int count = ContributorCount();
    if (Enlarged())
    {
        for (int n = 0; n < count; ++n)
        {
            float* weights = coefficients + static_cast<size_t>(n) * width;
            float centerIn;
            int first, last;
            EnlargedRange(n, &centerIn, &first, &last);
            // A leading zero weight moves the first pixel up.
            while (first <= last && ResampleKernel(filter, centerIn - (first + 0.5f), 1.0f / scale) == 0.0f)
                ++first;
            last = std::min(last, first + width - 1);
            float total = 0.0f;
            for (int i = first; i <= last; ++i)
            {
                weights[i - first] = ResampleKernel(filter, centerIn - (i + 0.5f), 1.0f / scale);
                total += weights[i - first];
            }
            const float normalise = total != 0.0f ? 1.0f / total : 0.0f;
            for (int i = 0; i <= last - first; ++i)
                weights[i] *= normalise;
            while (last > first && weights[last - first] == 0.0f)
                --last;
            contributors[n] = {first, last};
        }
        return;
    }
    const float radius = ResampleSupport(filter, scale) / scale;
    const int margin = Margin();
    for (int n = 0; n < count; ++n)
    {
        float* weights = coefficients + static_cast<size_t>(n) * width;
        const float center = n - margin + 0.5f;
        const float centerOut = center * scale - offset;
        const int first = static_cast<int>(std::floor((center - radius) * scale - offset + 0.5f));
        int last = static_cast<int>(std::floor((center + radius) * scale - offset - 0.5f));
        last = std::min(last, first + width - 1);
        for (int j = first; j <= last; ++j)
            weights[j - first] = ResampleKernel(filter, (j + 0.5f) - centerOut, scale) * scale;
        while (last >= first && weights[last - first] == 0.0f)
            --last;
        contributors[n] = {first, last};
    }
    // Every output pixel's weights add up to 1.
    for (int j = 0; j < outputSize; ++j)
    {
        float total = 0.0f;
        for (int n = 0; n < count; ++n)
        {
            if (j >= contributors[n].first && j <= contributors[n].last)
                total += coefficients[static_cast<size_t>(n) * width + (j - contributors[n].first)];
        }
        if (total == 0.0f)
            continue;
        const float normalise = 1.0f / total;
        for (int n = 0; n < count; ++n)
        {
            if (j >= contributors[n].first && j <= contributors[n].last)
                coefficients[static_cast<size_t>(n) * width + (j - contributors[n].first)] *= normalise;
        }
    }
    // Skip leading zero weights and the part of each range outside the output.
    for (int n = 0; n < count; ++n)
    {
        float* weights = coefficients + static_cast<size_t>(n) * width;
        ResampleContributor& c = contributors[n];
        int skip = 0;
        while (skip <= c.last - c.first && weights[skip] == 0.0f)
            ++skip;
        c.first += skip;
        if (c.first < 0)
        {
            skip += -c.first;
            c.first = 0;
        }
        c.last = std::min(c.last, outputSize - 1);
        if (skip > 0)
        {
            for (int i = 0; i + skip < width; ++i)
                weights[i] = weights[i + skip];
        }
    }
}

int ResampleEdgeIndex(int edge, int n, int size)
{
    if (n >= 0 && n < size)
        return n;
    switch (edge)
    {
    case kResampleEdgeReflect:
        if (n < 0)
            return -n - 1 < size ? -n - 1 : 0;
        return n < 2 * size ? 2 * size - n - 1 : 0;
    case kResampleEdgeWrap:
    {
        int m = n % size;
        return m < 0 ? m + size : m;
    }
    case kResampleEdgeClamp:
    case kResampleEdgeZero:
    default:
        return n < 0 ? 0 : size - 1;
    }
}

float SRGBToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float LinearToSRGB(float value)
{
    if (value <= 0.0031308f)
        return value * 12.92f;
    return 1.055f * std::pow(value, 1 / 2.4f) - 0.055f;
}

float SRGB8ToLinear(uint8_t value)
{
    static const struct Table
    {
        float values[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
            {
                const double v = i / 255.0;
                values[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
            }
        }
    } sTable;
    return sTable.values[value];
}

uint8_t LinearToSRGB8(float value)
{
    if (!(value > 0.0f)) // NaN too
        return 0;
    if (value >= 1.0f)
        return 255;
    const double v = value;
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(encoded * 255.0 + 0.5);
}
