#include "Runtime/Math/ColorSpace.h"
#include <atomic>

namespace ColorSpaceDetail
{
// Installed at start-up, read from the main, render and job threads afterwards.
std::atomic<ActiveColorSpaceSource> gActiveColorSpaceSource{nullptr};
}

void SetActiveColorSpaceSource(ActiveColorSpaceSource source)
{
    ColorSpaceDetail::gActiveColorSpaceSource.store(source, std::memory_order_release);
}

int GetActiveColorSpace()
{
    const ActiveColorSpaceSource source = ColorSpaceDetail::gActiveColorSpaceSource.load(std::memory_order_acquire);
    return source != nullptr ? source() : kUninitializedColorSpace;
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454545f);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color)
{
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color)
{
    return ColorRGBAf(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}

ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color)
{
    return IsActiveColorSpaceLinear() ? GammaToLinearSpace(color) : color;
}
