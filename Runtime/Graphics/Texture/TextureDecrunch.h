#pragma once
// Decoding of crunched texture data through the crunch kit into the block format it stands for.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

// Decodes imageCount images with mipCount levels each (image j at j x the image size, its levels after
// one another). On success: out holds the bytes, format the decoded texture format (DXT1, DXT3, DXT5,
// ETC_RGB or ETC2_RGBA). False, with the reason logged, when the data cannot be decoded.
bool DecrunchTextureData(const uint8_t* data, size_t size, int& format, int mipCount, int width, int height,
                         int imageCount, dynamic_array<uint8_t>& out);
