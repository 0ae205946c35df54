#pragma once
// A separable image resampler: scales an image of 1 to 64 interleaved channels to another size, with a
// filter and an edge rule per axis, linear or sRGB values and four sample types. One allocation per
// call, from the caller's allocator; no state between calls. Functions answer 1 on success and 0, with
// the output untouched, on invalid options or a failed allocation.
#include <cstddef>
#include <cstdint>

enum ResampleSampleType : int
{
    kResampleUInt8 = 0,
    kResampleUInt16 = 1,
    kResampleUInt32 = 2,
    kResampleFloat = 3,
};

enum ResampleFilter : int
{
    kResampleFilterDefault = 0, // Catmull-Rom on an enlarged axis, Mitchell otherwise
    kResampleFilterBox = 1,     // a trapezoid whose slopes depend on the scale
    kResampleFilterTriangle = 2,
    kResampleFilterCubicBSpline = 3,
    kResampleFilterCatmullRom = 4,
    kResampleFilterMitchell = 5,
    kResampleFilterNonNegativeMitchell = 6, // Mitchell raised by 2/27 and scaled by 27/35: no ringing
    kResampleFilterCount = 7,
};

enum ResampleEdge : int
{
    kResampleEdgeClamp = 1,
    kResampleEdgeReflect = 2,
    kResampleEdgeWrap = 3,
    kResampleEdgeZero = 4,
};

enum ResampleColorSpace : int
{
    kResampleLinear = 0,
    kResampleSRGB = 1,
};

enum ResampleFlags : uint32_t
{
    kResampleAlphaPremultiplied = 1u << 0,  // the colour is already multiplied by the alpha
    kResampleAlphaUsesColorSpace = 1u << 1, // the alpha channel goes through the sRGB curve too
};

inline constexpr int kResampleMaxChannels = 64;
// The largest image side, scale, inverse scale and offset (in pixels) that a call accepts.
inline constexpr int kResampleMaxDimension = 1 << 24;

// One block serves the whole call; null allocate means malloc and free.
struct ResampleAllocator
{
    void* (*allocate)(size_t size, void* userData) = nullptr;
    void (*free)(void* block, void* userData) = nullptr;
    void* userData = nullptr;
};

// Strides are bytes per row; 0 means tightly packed. An alpha channel of -1 means none (both flags are
// then forced on).
int ResampleImage(const void* input, int inputWidth, int inputHeight, int inputStride, void* output,
                  int outputWidth, int outputHeight, int outputStride, int channels, int alphaChannel,
                  uint32_t flags, int sampleType, int horizontalFilter, int verticalFilter,
                  int horizontalEdge, int verticalEdge, int colorSpace, const ResampleAllocator& allocator);

// The same for the source rectangle s0, t0 - s1, t1 of the input in normalised coordinates. transform,
// when given, is {horizontal scale, vertical scale, horizontal offset, vertical offset}; otherwise the
// scale is output size / input size / (s1 - s0) and the offset output size * s0 / (s1 - s0) (t for the
// vertical axis).
int ResampleImageRegion(const void* input, int inputWidth, int inputHeight, int inputStride, void* output,
                        int outputWidth, int outputHeight, int outputStride, int channels, int alphaChannel,
                        uint32_t flags, int sampleType, int horizontalFilter, int verticalFilter,
                        int horizontalEdge, int verticalEdge, int colorSpace,
                        const ResampleAllocator& allocator, float s0, float t0, float s1, float t1,
                        const float* transform);

// The filter kernel of a kind (1-6) at the distance x; scale matters to the box filter only.
float ResampleKernel(int filter, float x, float scale);
// Its support (the kernel is 0 from there on).
float ResampleSupport(int filter, float scale);
