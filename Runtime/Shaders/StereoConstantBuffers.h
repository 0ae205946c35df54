#pragma once
// The built-in stereo constant buffers shaders declare and the engine fills: their name ids and sizes, shared
// by the device, the variant builder and single-pass stereo.
#include <cstdint>

struct BuiltinStereoConstantBuffer
{
    int32_t name; // FastPropertyName id
    int32_t size; // bytes
};

enum BuiltinStereoBufferIndex : int32_t
{
    kStereoBufferGlobals = 0,
    kStereoBufferGlobalsLeftRight,
    kStereoBufferEyeIndex,
    kStereoBufferEyeIndexLeft,
    kStereoBufferEyeIndexRight,
    kStereoBufferEyeIndices,
    kStereoBufferEyeIndicesLeftRight,
    kStereoBufferDrawCallInfo,
    kBuiltinStereoBufferCount,
};
// The last five records form one run (the per-eye indices and the draw-call information).
inline constexpr int kStereoEyeIndexBufferFirst = kStereoBufferEyeIndexLeft;
inline constexpr int kStereoEyeIndexBufferCount = kBuiltinStereoBufferCount - kStereoBufferEyeIndexLeft;
static_assert(kStereoEyeIndexBufferCount == 5);

// The eight records, their names interned on first use (thread-safe).
const BuiltinStereoConstantBuffer* GetBuiltinStereoConstantBuffers();
// The record's index of a name id, or -1.
int FindBuiltinStereoConstantBuffer(int32_t name);
