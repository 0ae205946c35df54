#pragma once
// ASTC decoding through the ASTC codec kit (Debian's astcenc) into 8-bit R, G, B, A pixels.
#include <cstdint>

// Prepares the kit once per process; safe to call from several threads.
void EnsureASTCCodecReady();
// Decodes width x height pixels of 16-byte blocks (blockWidth x blockHeight each, raster order); writes
// min(height, destinationHeight) rows of min(width, destinationWidth) pixels, rows destinationWidth x 4
// bytes apart. False when the kit refuses the image (reported).
bool DecompressASTCImage(const uint8_t* blocks, int width, int height, int destinationWidth,
                         int destinationHeight, uint8_t* destination, int blockWidth, int blockHeight);
// The kit's internal-error hook.
void ReportASTCInternalError(const char* file, int line);
