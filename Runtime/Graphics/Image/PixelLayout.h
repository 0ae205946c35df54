#pragma once
// Per-format pixel layouts of the CPU image code: which texture formats can back an image view, which are
// block-compressed or block-decodable, and one layout record per format (packed integer channels with
// their bit fields, or float/half components by index) that flips, fills and conversions read.
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"

struct PixelChannelLayout
{
    uint32_t bits;  // packed: channel bits; float/half: 1
    uint32_t shift; // packed: lowest bit in the little-endian pixel word; float/half: component index
    uint32_t mask;  // packed: the channel's mask; float/half: 1 << index; 0 when the channel is absent
};

struct PixelLayoutDescriptor
{
    uint8_t isPacked;
    uint8_t isFloat;
    uint8_t isHalf;
    uint32_t bytesPerPixel;
    PixelChannelLayout luminance, alpha, red, green, blue;
};

// The layout of a texture format; formats without a layout of their own (compressed, unknown, 9 to 12,
// 22, 1001) answer the RGBA32 layout.
const PixelLayoutDescriptor& GetPixelLayoutDescriptor(TextureFormat format);

// Formats that can back an image view: 1 to 8, 13 to 23, 62, 63, 1000 and 1002.
bool IsValidImageFormat(TextureFormat format);
// Block-compressed texture formats: 10 to 12, 24 to 36, 41 to 59, 64, 65.
bool IsCompressedTextureFormat(TextureFormat format);
// Compressed formats whose single pixels the reads can decode: ETC, ETC2, ASTC and the ETC crunched forms.
bool IsBlockDecodableFormat(TextureFormat format);
