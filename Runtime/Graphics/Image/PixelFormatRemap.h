#pragma once
// Row conversion between pixel formats. Every conversion is a routine that converts a run of pixels of one
// packed format into another; integer formats convert directly when a routine exists for the pair and
// otherwise through ARGB32, the hub every integer format converts to and from. Float and half formats
// convert among themselves directly and to and from integer formats through ARGB32.
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"

// One row (or run) of work for a conversion routine or a scaler.
struct BlitRowJob
{
    uint8_t* dst = nullptr;
    const uint8_t* src = nullptr;
    const uint8_t* src2 = nullptr; // scalers: the second source row
    int64_t count = 0;             // destination pixels
    uint32_t x = 0;                // scalers: 16.16 source column of the first pixel
    uint32_t xStep = 0;            // scalers: 16.16 step per destination pixel
    uint32_t yFraction = 0;        // integer scalers: weight of src2 in 0..65535
    float yFractionFloat = 0.0f;   // float scalers: weight of src2 in [0, 1)
};

using BlitRowFunction = void (*)(const BlitRowJob& job);

enum BlitFunctionKind
{
    kBlitFunctionConvert = 0,
    kBlitFunctionPoint = 1,
    kBlitFunctionBilinear = 2,
};

// The integer formats of the conversion table (index order; entry 0 is an empty placeholder) and the
// float formats of the float tables.
inline constexpr int kConversionFormats[13] = {-1, 1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4};
inline constexpr int kFloatFormats[8] = {18, 19, 23, 20, 6, 15, 16, 17};
int ConversionFormatIndex(int format); // -1 when absent
int FloatFormatIndex(int format);      // -1 when absent

// kind 0: the direct conversion routine of the pair (null when none); 1: the point scaler for the source's
// bytes per pixel; 2: the bilinear scaler of the source format; other kinds: null.
BlitRowFunction GetBlitFunction(int srcFormat, int dstFormat, int kind);

// A conversion built once per blit: one routine, or two through an ARGB32 row it owns.
struct FormatConversion
{
    bool viaHub = false;
    BlitRowFunction first = nullptr;
    BlitRowFunction second = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t intermediateBytesPerPixel = 0;

    FormatConversion() = default;
    FormatConversion(const FormatConversion&) = delete;
    FormatConversion& operator=(const FormatConversion&) = delete;
    ~FormatConversion();
    bool IsUsable() const { return first != nullptr && (!viaHub || second != nullptr); }
};

void BuildFormatConversion(int srcFormat, int dstFormat, FormatConversion& out);
void ApplyFormatConversion(FormatConversion& conversion, const BlitRowJob& job);
void ReserveConversionBuffer(FormatConversion& conversion, uint32_t pixels);

class ImageReference;
// Applies the conversion to min(widths) pixels of min(heights) rows, each side advancing by its own stride.
void ConvertImageRows(const ImageReference& dst, const ImageReference& src, FormatConversion& conversion);
// Conversions between integer and float/half images, and between two float/half images; false (nothing
// written) when the pair has no routine.
bool ConvertImageIntegerToFloat(const ImageReference& src, const ImageReference& dst);
bool ConvertImageFloatToInteger(const ImageReference& src, const ImageReference& dst);
bool ConvertImageFloatToFloat(const ImageReference& src, const ImageReference& dst);

// Luminance weights {trunc(i * 0.299), trunc(i * 0.587), trunc(i * 0.114), 0}, built once.
const uint8_t (*GetLuminanceWeights())[4];
