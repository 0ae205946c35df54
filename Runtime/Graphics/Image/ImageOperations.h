#pragma once
// Image-level operations over the blitter: the converting copy with its four modes and optional flip,
// in-place mip chains (2D and volume), the decode values shaders get for HDR-encoded textures, and the
// PVRTC helpers of the software decoder.
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Image/ImageReference.h"

// Copies src into dst: modes 0 to 2 convert/scale through the blitter, 3 resamples through an
// intermediate format (see the .cpp); with (x, y) not (0, 0) the source is copied unscaled at that
// position. flip reads the source upside down. The sRGB flag only concerns the resampler.
void BlitImage(const ImageReference& dst, int x, int y, const ImageReference& src, bool srgb, int mode,
               bool flip);
inline void BlitImage(const ImageReference& dst, const ImageReference& src, int mode)
{
    BlitImage(dst, 0, 0, src, false, mode, false);
}

// Fills levels 1 to n-1 of a tightly packed chain whose level 0 is at data.
void BuildMipChain(uint8_t* data, int width, int height, int depth, TextureFormat format);

// True when the format is block-compressed and the device cannot sample it: uploads then decode on the CPU.
bool IsCompressedFormatUnsupported(TextureFormat format);

struct HDRDecodeValues
{
    float x, y, z, w;
};
HDRDecodeValues ComputeHDRDecodeValues(int usageMode, bool srgbInLinear);
HDRDecodeValues ComputeHDRDecodeValuesScaled(int usageMode, bool srgb, int activeColorSpace, float intensity);

// PVRTC helpers. Colours are four integers r, g, b, a.
struct PVRTCColor
{
    int32_t r, g, b, a;
};
uint32_t PVRTCTwiddleEven(uint32_t a, uint32_t b, uint32_t c);
uint32_t PVRTCTwiddleOdd(uint32_t a, uint32_t b, uint32_t c);
void PVRTCUnpackColors(const uint8_t* block, PVRTCColor& colorA, PVRTCColor& colorB);
PVRTCColor PVRTCInterpolate4(const PVRTCColor& p, const PVRTCColor& q, const PVRTCColor& r,
                             const PVRTCColor& s, int x, int y);
PVRTCColor PVRTCInterpolate2(const PVRTCColor& p, const PVRTCColor& q, const PVRTCColor& r,
                             const PVRTCColor& s, int x, int y);
