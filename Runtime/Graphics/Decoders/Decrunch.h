#pragma once
// Decoding of crunched texture data through the crunch kit: all mip levels of every image into one new
// block of the compressed format the crunched format stands for.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/FormatTypes.h"

// data/size: the crunched bytes; on success size becomes the decoded byte count (all images) and format
// the decoded texture format, and the returned block (16-byte aligned, `label`) holds imageCount images
// of mipCount levels each. Null (reported) on failure.
uint8_t* DecrunchTextureData(const uint8_t* data, size_t& size, TextureFormat& format, int mipCount,
                             int width, int height, int imageCount, MemLabelId label);
