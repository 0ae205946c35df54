#pragma once
// The shared 2D upload: one image with its mip levels described by an UploadDescription reaches the
// device after the top levels that the master texture limit and the device's maximum size ask to skip
// are stepped over. Data that does not hold the levels it describes, and crunched data the device cannot
// take, never reach the device: the 1x1 substitute texel does instead.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct UploadDescription
{
    TextureID textureID = 0;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    int32_t format = 0;
    int32_t fallbackFormat = 4;
    int32_t uploadFlags = 1;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    int32_t mipLimit = 0;
    GfxDevice* device = nullptr;
    bool reduceSkip = false;
    bool downscaleFallback = false;
};

// The texel uploaded in place of a texture that cannot be: ARGB32 FF FF 80 FF (in memory order).
inline constexpr uint8_t kTextureSubstituteTexel[4] = {0xFF, 0xFF, 0x80, 0xFF};
inline constexpr int kTextureSubstituteFormat = 5;

// Skips up to `requested` top levels (never below an 8x8 top level; `reduce` skips one level fewer once a
// qualifying level is found), then further levels while the top exceeds the device's maximum size.
// Advances offset, width and height past the skipped levels. True when the remaining top level fits.
bool SkipMipLevels(int requested, int format, int mipCount, uint64_t& offset, int& width, int& height,
                   int& skipped, int reduce);

// True when the described pixels reached the device.
bool UploadTexture2DFromDescription(const UploadDescription& description);
