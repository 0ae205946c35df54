#pragma once
// Pixel-level reads and writes of texture levels (data, width, height, format with tight rows): single
// pixels in any uncompressed format, clamped or wrapped coordinates, bilinear samples, rectangle reads
// into float or 8-bit colours and rectangle writes from float colours, and the partial decoding that lets
// block-compressed levels be read. Failures are logged as errors and leave the target unchanged.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"

// Level data of unknown length: the readers trust the caller's level.
constexpr size_t kUnknownDataSize = SIZE_MAX;

// One pixel at `pixel` in the format; false (reported) for formats that cannot be written.
bool WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);
// One pixel; unsupported formats are reported and read as white.
ColorRGBAf ReadPixelColor(const uint8_t* pixel, TextureFormat format);

// A coordinate outside 0..size-1 clamped (to 0 or size-1) or wrapped (non-negative remainder).
int AdjustPixelCoordinate(int coordinate, int size, bool clamp);

void SetImagePixel(const ImageReference& image, int x, int y, bool clampX, bool clampY,
                   const ColorRGBAf& color);
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clampX,
                         bool clampY, int x, int y, size_t dataSize = kUnknownDataSize);
// u, v normalised, no half-texel offset.
ColorRGBAf SampleImageBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clampU,
                               bool clampV, float u, float v, size_t dataSize = kUnknownDataSize);

// Rectangle reads (row-major output, row 0 first) and writes; false (reported) on any refused argument.
bool ReadPixelRect(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                   int rectWidth, int rectHeight, ColorRGBAf* output, size_t dataSize = kUnknownDataSize);
bool ReadPixelRect32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                     int rectWidth, int rectHeight, ColorRGBA32* output, size_t dataSize = kUnknownDataSize);
bool WritePixelRect(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, int64_t inputCount, const ColorRGBAf* input);

// Decodes the blocks of a compressed level that cover the rectangle into a temporary RGBA32 buffer
// (label TempAlloc; free it with FreeDecompressedBlockRect). The caller's pixel (x, y) is at
// (x mod blockEdge, y mod blockEdge) of a buffer bufferWidth pixels wide. Null (reported) when the format
// has no decoder, the level cannot be decoded, or dataSize is shorter than the blocks read.
uint8_t* DecompressBlockRect(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                             int rectWidth, int rectHeight, int& blockEdge, int& bufferWidth,
                             size_t dataSize = kUnknownDataSize);
void FreeDecompressedBlockRect(uint8_t* buffer);

// Shared-exponent RGB9E5 packing (channels clamped to 0..65408, negative and NaN to 0) and unpacking.
uint32_t EncodeRGB9E5(float r, float g, float b);
ColorRGBAf DecodeRGB9E5(uint32_t packed);
// One stored RGB9E5 pixel (any alignment) as bytes: each channel clamped to [0, 1] and rounded; alpha 255.
ColorRGBA32 DecodeRGB9E5ToColor32(const void* pixel);
