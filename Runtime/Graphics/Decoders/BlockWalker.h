#pragma once
// Walks the 4x4 blocks of a compressed image in raster order and hands each block's bits to one or two
// block decoders, which write the block's pixels (cut at the right and bottom image edges) into a
// destination of 2- or 4-byte pixels. One 64-byte scratch serves the whole image.
#include <cstdint>

// Fetches the 64 bits a decoder reads for block `index` (big-endian: the first byte in the top bits).
using BlockFetch = uint64_t (*)(const uint8_t* blocks, uint64_t index);
// Decodes one block: (bits, destination of the block's top-left pixel, row pitch in bytes, block width,
// block height, columns to write, rows to write, bytes per destination pixel, 64-byte scratch).
using BlockDecoder = void (*)(uint64_t bits, uint8_t* dst, int pitch, int blockWidth, int blockHeight,
                              int columns, int rows, int bytesPerPixel, uint8_t* scratch);

uint64_t FetchBlock8(const uint8_t* blocks, uint64_t index);
uint64_t FetchBlock16Low(const uint8_t* blocks, uint64_t index);
uint64_t FetchBlock16High(const uint8_t* blocks, uint64_t index);
uint64_t FetchNoBlock(const uint8_t* blocks, uint64_t index);
void SkipBlock(uint64_t bits, uint8_t* dst, int pitch, int blockWidth, int blockHeight, int columns, int rows,
               int bytesPerPixel, uint8_t* scratch);

// Destination rows are destinationWidth pixels apart; the destination must hold the width x height image.
void BlockWalker32(BlockFetch firstFetch, BlockDecoder firstDecoder, BlockFetch secondFetch,
                   BlockDecoder secondDecoder, uint8_t* dst, const uint8_t* blocks, int width, int height,
                   int destinationWidth, int destinationHeight);
void BlockWalker16(BlockFetch firstFetch, BlockDecoder firstDecoder, BlockFetch secondFetch,
                   BlockDecoder secondDecoder, uint8_t* dst, const uint8_t* blocks, int width, int height,
                   int destinationWidth, int destinationHeight);
