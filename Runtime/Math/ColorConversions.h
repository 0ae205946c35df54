#pragma once
// Conversions between float and 8-bit colours, between RGB and HSV, from a colour temperature to RGB,
// and from HTML colour strings. The float-to-byte conversions clamp each channel to [0, 1] first; a
// NaN channel gives 0.
#include <string_view>
#include "Runtime/Math/ColorRGBAf.h"

// clamp(v, 0, 1)·255 + 0.5, truncated: the nearest byte.
inline uint8_t ConvertChannelToByteRounded(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return (uint8_t)(v * 255.0f + 0.5f);
}

// clamp(v, 0, 1)·255 truncated toward zero (0.999 gives 254, 0.5 gives 127).
inline uint8_t ConvertChannelToByteTruncated(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return (uint8_t)(v * 255.0f);
}

// Each channel rounded to the nearest byte (the engine's conversion).
inline ColorRGBA32 ConvertColorToColor32(const ColorRGBAf& c)
{
    return ColorRGBA32(ConvertChannelToByteRounded(c.r), ConvertChannelToByteRounded(c.g),
                       ConvertChannelToByteRounded(c.b), ConvertChannelToByteRounded(c.a));
}

// Each channel truncated (the managed Color to Color32 conversion).
inline ColorRGBA32 ConvertColorToColor32Truncated(const ColorRGBAf& c)
{
    return ColorRGBA32(ConvertChannelToByteTruncated(c.r), ConvertChannelToByteTruncated(c.g),
                       ConvertChannelToByteTruncated(c.b), ConvertChannelToByteTruncated(c.a));
}

// Each byte divided by 255.
inline ColorRGBAf ConvertColor32ToColor(const ColorRGBA32& c)
{
    return ColorRGBAf(c);
}

// Hue (0 to 1), saturation and value of r, g and b; alpha is ignored. Black gives (0, 0, 0) and a grey
// has hue and saturation 0.
void RGBToHSV(const ColorRGBAf& color, float& hue, float& saturation, float& value);

// The colour of a hue, saturation and value, alpha 1. The sector of hue·6 picks the channel order;
// hue·6 in [-1, 7) covers the sectors, anything else gives black. Without hdr the channels are
// clamped to [0, 1]; a saturation of 0 gives (v, v, v) unclamped.
ColorRGBAf HSVToRGB(float hue, float saturation, float value, bool hdr = true);

// The colour of a black body at a correlated colour temperature in kelvin (1000 to 40000; values
// outside are taken at the nearer end), each channel in [0, 1], alpha 1.
ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin);

// Parses "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (hex digits of either case) or one of the named
// colours (ASCII case ignored). The result is set to opaque white first and keeps it on failure;
// without alpha digits the alpha stays 255.
bool ParseHtmlColor(std::string_view text, ColorRGBA32& result);
