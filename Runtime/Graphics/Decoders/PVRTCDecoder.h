#pragma once
// PVRTC 4 and 2 bits-per-pixel decoding into 8-bit R, G, B, A pixels. Blocks are stored in twiddled
// (Morton) order over a grid of at least 2x2 blocks; level sizes must be powers of two.
#include <cstdint>

// Decodes width x height pixels into rows destinationWidth x 4 bytes apart (at most destinationWidth x
// destinationHeight pixels are written). False, with nothing written, for a size that is not a power of
// two (the twiddled addressing would read past the level).
bool DecompressPVRTC(const uint8_t* blocks, int width, int height, uint8_t* destination, int destinationWidth,
                     int destinationHeight, bool twoBitsPerPixel);
// Bytes the decoder reads for a level: 8 per block of the grid.
int64_t GetPVRTCDataSize(int width, int height, bool twoBitsPerPixel);
