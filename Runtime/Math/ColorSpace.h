#pragma once
// The active colour space of the player and the curves between gamma (sRGB-encoded) and linear
// values. Rendering code asks IsActiveColorSpaceLinear before converting colours; every value other
// than linear counts as gamma.
#include "Runtime/Math/ColorRGBAf.h"

enum ColorSpace
{
    kUninitializedColorSpace = -1, // no player settings
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// The player settings' active colour space, or -1 while no source is installed or the source has no
// player settings to ask. The source is installed once by the layer that owns the player settings.
typedef int (*ActiveColorSpaceSource)();
void SetActiveColorSpaceSource(ActiveColorSpaceSource source);
int GetActiveColorSpace();
inline bool IsActiveColorSpaceLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// sRGB decoding: v / 12.92 up to 0.04045, ((v + 0.055) / 1.055)^2.4 below 1, exactly 1 at 1, and
// v^2.2 above 1.
float GammaToLinearSpace(float value);
// sRGB encoding: 0 for v <= 0, v·12.92 up to 0.0031308, 1.055·v^(1/2.4) - 0.055 below 1, exactly 1 at
// 1, and v^(1/2.2) above 1.
float LinearToGammaSpace(float value);

// The curves on r, g and b; alpha is kept.
ColorRGBAf GammaToLinearSpace(const ColorRGBAf& color);
ColorRGBAf LinearToGammaSpace(const ColorRGBAf& color);

// A colour authored in gamma space as rendering uses it: linear when the active colour space is
// linear, unchanged otherwise.
ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& color);
