#include "Runtime/Graphics/Image/ImageOperations.h"
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/FormatDesc.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/PixelLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The filtered resampler of mode 3 scales within one format; until a dedicated filter serves here the
// bilinear scaler does.
void ResampleImage(const ImageReference& src, const ImageReference& dst, bool /*srgb*/)
{
    BlitImageRemap(src, dst, kBlitBilinear);
}

// The format mode 3 resamples in: the first of a preference list equal to the destination format, or to
// the source format when that can serve (the destination has no alpha or the source has), else a
// 16-bit stand-in's 8-bit twin; kTexFormatNone when nothing fits.
TextureFormat PickIntermediateFormat(TextureFormat src, TextureFormat dst)
{
    static constexpr TextureFormat kList[] = {kTexFormatAlpha8,   kTexFormatRGB24,     kTexFormatBGR24,
                                              kTexFormatRGBA32,   kTexFormatBGRA32,    kTexFormatARGB32,
                                              kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    const bool sourceMayServe = !TextureFormatHasAlpha(dst) || TextureFormatHasAlpha(src);
    for (TextureFormat f : kList)
        if (f == dst || (sourceMayServe && f == src))
            return f;
    if (src == kTexFormatARGB4444 || dst == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (src == kTexFormatRGBA4444 || dst == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (src == kTexFormatRGB565 || dst == kTexFormatRGB565)
        return kTexFormatRGB24;
    return kTexFormatNone;
}

void BlitResampled(const ImageReference& dst, const ImageReference& src, bool srgb, bool flip)
{
    const TextureFormat sf = src.GetFormat(), df = dst.GetFormat();
    const TextureFormat via = PickIntermediateFormat(sf, df);
    if (src.GetWidth() == dst.GetWidth() && src.GetHeight() == dst.GetHeight())
        BlitImageRemap(src, dst, kBlitNoScale);
    else if (via == kTexFormatNone)
    {
        // Nothing to resample in: the destination stays as it was.
        ErrorString(FormatString("Resampling between formats %d -> %d is not supported", sf, df).c_str());
        return;
    }
    else if (via != sf && via != df)
    {
        Image converted(src.GetWidth(), src.GetHeight(), via);
        BlitImageRemap(src, converted, kBlitNoScale);
        Image resampled(dst.GetWidth(), dst.GetHeight(), via);
        ResampleImage(converted, resampled, srgb);
        BlitImageRemap(resampled, dst, kBlitNoScale);
    }
    else if (via == sf && via != df)
    {
        Image resampled(dst.GetWidth(), dst.GetHeight(), via);
        ResampleImage(src, resampled, srgb);
        BlitImageRemap(resampled, dst, kBlitNoScale);
    }
    else if (via == df && via != sf)
    {
        Image converted(src.GetWidth(), src.GetHeight(), via);
        BlitImageRemap(src, converted, kBlitNoScale);
        ResampleImage(converted, dst, srgb);
    }
    else
        ResampleImage(src, dst, srgb);
    if (flip)
        FlipImageVertically(dst);
}

// The per-component average of two volume slices.
void AverageSlices(uint8_t* out, const uint8_t* other, size_t bytes, TextureFormat format)
{
    if (IsFloatTextureFormat(format))
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, out + i, 4);
            std::memcpy(&b, other + i, 4);
            const float v = (a + b) * 0.5f;
            std::memcpy(out + i, &v, 4);
        }
    else if (IsHalfTextureFormat(format))
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            Half a, b;
            std::memcpy(&a, out + i, 2);
            std::memcpy(&b, other + i, 2);
            const Half v = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(out + i, &v, 2);
        }
    else
        for (size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<uint8_t>((out[i] + other[i]) >> 1);
}
} // namespace

void BlitImage(const ImageReference& dst, int x, int y, const ImageReference& src, bool srgb, int mode,
               bool flip)
{
    if (!src.HasData() || !dst.HasData())
        return;
    if (x != 0 || y != 0)
    {
        if (flip)
            BlitImageAtFlipped(src, dst, x, y);
        else
            BlitImageAt(src, dst, x, y);
        return;
    }
    if (mode >= kBlitNoScale && mode <= kBlitBilinear)
        BlitImageRemap(flip ? src.FlippedView() : src, dst, mode);
    else if (mode == kBlitResample)
        BlitResampled(dst, src, srgb, flip);
}

void BuildMipChain(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        WarningString(
            FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height)
                .c_str());
        return;
    }
    const int levels = GetMipLevelCount(width, height, depth);
    if (levels < 2 || data == nullptr)
        return;
    const int bpp = GetTextureFormatBytesPerPixel(format);
    uint8_t* slice = nullptr;
    int w = width, h = height, d = std::max(depth, 1);
    uint8_t* level = data;
    for (int k = 0; k + 1 < levels; ++k)
    {
        const int w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * h * bpp, nextSliceBytes = size_t(w2) * h2 * bpp;
        uint8_t* next = level + sliceBytes * d;
        if (d < 2)
            BlitImageRemap(ImageReference(w, h, w * bpp, format, level),
                           ImageReference(w2, h2, w2 * bpp, format, next), kBlitBilinear);
        else
        {
            if (slice == nullptr)
                slice = static_cast<uint8_t*>(VELMO_MALLOC(kMemTempAlloc, nextSliceBytes + bpp));
            for (int j = 0; j < d2; ++j)
            {
                uint8_t* out = next + nextSliceBytes * j;
                BlitImageRemap(ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * j)),
                               ImageReference(w2, h2, w2 * bpp, format, out), kBlitBilinear);
                BlitImageRemap(ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * j + 1)),
                               ImageReference(w2, h2, w2 * bpp, format, slice), kBlitBilinear);
                AverageSlices(out, slice, nextSliceBytes, format);
            }
        }
        level = next;
        w = w2;
        h = h2;
        d = d2;
    }
    if (slice != nullptr)
        VELMO_FREE(kMemTempAlloc, slice);
}

bool IsCompressedFormatUnsupported(TextureFormat format)
{
    return IsCompressedTextureFormat(format) && format >= 0 && format < kTextureFormatCount &&
           !GetGraphicsCaps().supportsTextureFormat[format];
}

HDRDecodeValues ComputeHDRDecodeValues(int usageMode, bool srgbInLinear)
{
    switch (usageMode)
    {
    case 2:
    case 5:
    case 9:
        return srgbInLinear ? HDRDecodeValues{34.493244f, 2.2f, 0, 1} : HDRDecodeValues{5, 1, 0, 1};
    case 1:
    case 7:
        return {srgbInLinear ? 4.594794f : 2.0f, 1, 0, 0};
    case 4:
        return {2, 1, -1, 0};
    default:
        return {1, 1, 0, 0};
    }
}

HDRDecodeValues ComputeHDRDecodeValuesScaled(int usageMode, bool srgb, int activeColorSpace, float intensity)
{
    const float base = activeColorSpace == kLinearColorSpace ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
    case 0:
        return {base, 1, 0, 0};
    case 1:
    case 7:
    {
        const float x = 2.0f * intensity;
        return {srgb ? GammaToLinearSpace(x) : x, 1, 0, 0};
    }
    case 2:
    case 5:
    case 9:
        return srgb ? HDRDecodeValues{GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0, 1}
                    : HDRDecodeValues{base * 5.0f, 1, 0, 1};
    case 4:
        return {2, 1, -1, 0};
    default:
        return {1, 1, 0, 0};
    }
}

namespace
{
// Bits k with 2^k < m.
uint32_t TwiddleBits(uint32_t a, uint32_t b)
{
    const uint32_t m = a < b ? a : b;
    uint32_t k = 0;
    while (k < 31 && (1u << k) < m)
        ++k;
    return k;
}
} // namespace

uint32_t PVRTCTwiddleEven(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t bits = TwiddleBits(a, b);
    uint32_t out = 0;
    for (uint32_t k = 0; k < bits; ++k)
        out |= ((c >> k) & 1u) << (2 * k);
    if (a >= b && bits < 16)
        out |= (c >> bits) << (2 * bits);
    return out;
}

uint32_t PVRTCTwiddleOdd(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t bits = TwiddleBits(a, b);
    uint32_t out = 0;
    for (uint32_t k = 0; k < bits; ++k)
        out |= ((c >> k) & 1u) << (2 * k + 1);
    if (a < b && bits < 16)
        out |= (c >> bits) << (2 * bits);
    return out;
}

void PVRTCUnpackColors(const uint8_t* block, PVRTCColor& colorA, PVRTCColor& colorB)
{
    const uint32_t word =
        uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    auto unpack = [](uint32_t v, bool isA)
    {
        PVRTCColor c;
        if (v & 0x8000)
        {
            c = {int32_t((v >> 10) & 31), int32_t((v >> 5) & 31), int32_t(v & 31), 15};
            if (isA)
                c.b |= c.b >> 4;
        }
        else
        {
            c.r = int32_t(((v >> 7) & 0x1e) | ((v >> 11) & 1));
            c.g = int32_t(((v >> 3) & 0x1e) | ((v >> 7) & 1));
            c.b = int32_t((v & 0xf) << 1);
            c.a = int32_t((v >> 11) & 0xe);
            c.b |= isA ? c.b >> 3 : c.b >> 4;
        }
        return c;
    };
    colorA = unpack(word & 0xFFFE, true);
    colorB = unpack(word >> 16, false);
}

namespace
{
PVRTCColor Interpolate(const PVRTCColor& p, const PVRTCColor& q, const PVRTCColor& r, const PVRTCColor& s,
                       int x, int y, int scale, int colorShift, int alphaShift)
{
    const int32_t P[4] = {p.r, p.g, p.b, p.a}, Q[4] = {q.r, q.g, q.b, q.a};
    const int32_t R[4] = {r.r, r.g, r.b, r.a}, S[4] = {s.r, s.g, s.b, s.a};
    int32_t out[4];
    for (int ch = 0; ch < 4; ++ch)
    {
        const int32_t c = x * Q[ch] + scale * P[ch];
        int32_t v = (scale * R[ch] + x * S[ch] - c) * y + 4 * c;
        v >>= ch < 3 ? colorShift : alphaShift;
        out[ch] = v + (v >> (ch < 3 ? 5 : 4));
    }
    return {out[0], out[1], out[2], out[3]};
}
} // namespace

PVRTCColor PVRTCInterpolate4(const PVRTCColor& p, const PVRTCColor& q, const PVRTCColor& r,
                             const PVRTCColor& s, int x, int y)
{
    return Interpolate(p, q, r, s, x, y, 4, 1, 0);
}

PVRTCColor PVRTCInterpolate2(const PVRTCColor& p, const PVRTCColor& q, const PVRTCColor& r,
                             const PVRTCColor& s, int x, int y)
{
    return Interpolate(p, q, r, s, x, y, 8, 2, 1);
}
