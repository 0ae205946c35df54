#pragma once
// CPU blits between image views: copies with format conversion and optional scaling (nearest or bilinear,
// positions in 16.16 fixed point), offset copies clipped to the destination, flipped copies, in-place
// vertical flips and masked clears.
#include <cstdint>
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Math/ColorRGBA32.h"

enum ImageBlitMode
{
    kBlitNoScale = 0,  // convert; differing sizes are cropped to the smaller width and height
    kBlitPoint = 1,    // scale with nearest sampling
    kBlitBilinear = 2, // scale with bilinear filtering
    kBlitResample = 3, // the image layer's filtered resampling (BlitImage only)
};

struct RectInt
{
    int x, y, width, height;
};
// a becomes the intersection of a and b (empty: zero width or height).
void IntersectRectInt(RectInt& a, const RectInt& b);

// Copies src into dst with mode 0 to 2. Unsupported format pairs are reported and leave dst unchanged.
void BlitImageRemap(const ImageReference& src, const ImageReference& dst, int mode);
// Whether an unscaled copy from one format into the other has a conversion (equal formats always do).
bool CanBlitImageRemap(int srcFormat, int dstFormat);
// The same with the source read bottom row first.
void BlitImageFlipped(const ImageReference& src, const ImageReference& dst, int mode);
// Copies src unscaled with its top-left pixel at (x, y) of dst, clipped to dst.
void BlitImageAt(const ImageReference& src, const ImageReference& dst, int x, int y);
void BlitImageAtFlipped(const ImageReference& src, const ImageReference& dst, int x, int y);
// The texture layer's name for the converting copy (modes 0 to 2).
inline void ConvertImagePixels(const ImageReference& src, const ImageReference& dst, int mode)
{
    BlitImageRemap(src, dst, mode);
}
// Bilinear scaling between two float or half images of the same format.
void BlitImageBilinearFloat(const ImageReference& src, const ImageReference& dst);

void FlipImageVertically(const ImageReference& image);
// flags: bit 0 writes the colour channels, bit 1 alpha; half and float images are refused.
void ClearImage(const ImageReference& image, const ColorRGBA32& color, uint32_t flags);
