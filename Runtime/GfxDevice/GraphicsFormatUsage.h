#pragma once
// The per-format capability tables of GraphicsCaps: one usage bit set per graphics format, and the older
// boolean tables per texture format and render-texture format that most engine code and the managed
// queries read, with the sample-count masks. Their sizes follow the format enumerations.
#include <cstdint>
#include "Runtime/Graphics/FormatTypes.h"

// Bits of GraphicsCaps::graphicsFormatUsage.
enum GraphicsFormatUsageBits : uint32_t
{
    kUsageSample = 2,    // can be sampled
    kUsageLoadStore = 4, // random-write target
    kUsageBlend = 8,     // rendering into it can blend
    kUsageRender = 16,   // can be rendered into
};

// Usage indices of the usage queries. Index i tests bit 4 + i of a format's usage word, so index 0 is
// kUsageRender; the engine asks only that one.
enum GraphicsFormatUsage : int32_t
{
    kGraphicsFormatUsageRender = 0,
    kGraphicsFormatUsageCount = 4,
};
constexpr uint32_t GetGraphicsFormatUsageBit(GraphicsFormatUsage usage) { return 1u << (4 + usage); }
static_assert(GetGraphicsFormatUsageBit(kGraphicsFormatUsageRender) == kUsageRender);

// supportedSampleCounts: 28 entries by render-texture format, 28 more by render-texture format, then one
// per depth format.
inline constexpr int kSampleCountTableSize = 2 * kRenderTextureFormatCount + kDepthFormatCount;
static_assert(kSampleCountTableSize == 59, "59 sample-count masks");
// Bit n of a sample-count mask: n samples (1 to 32) are supported.
inline constexpr uint64_t kAllSampleCounts = ~uint64_t(0);

// Bounds of the managed format queries.
inline constexpr int kFirstQueryableTextureFormat = 1;
inline constexpr int kLastQueryableTextureFormat = kTextureFormatCount - 1;
