#pragma once
// Regenerates levels 1 to mipCount-1 of one tightly packed chain (a 2D image, or a volume with depth > 1)
// from its level 0 with the image operations' mip builder. The builder makes a full chain, so it works on
// a scratch copy when the texture keeps fewer levels: nothing is written past the chain's own bytes.
#include <cstdint>

bool RebuildMipLevels(uint8_t* chain, int width, int height, int depth, int format, int mipCount);
