#pragma once
// ETC, ETC2 and EAC block decoding on the CPU. Each entry point decodes a whole image (source blocks in
// raster order) into a destination of destinationWidth-pixel rows; blocks cut by the image edge write only
// their pixels inside the image. EAC single- and two-channel blocks decode with the 8-bit alpha formula.
#include <cstdint>

void DecompressETCToRGB565(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                           int dstHeight);
void DecompressETCToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                           int dstHeight);
void DecompressETC2PunchthroughToRGBA4444(uint8_t* dst, const uint8_t* src, int width, int height,
                                          int dstWidth, int dstHeight);
void DecompressETC2PunchthroughToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                                        int dstHeight);
void DecompressETC2RGBAToRGBA4444(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                                  int dstHeight);
void DecompressETC2RGBAToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                                int dstHeight);
void DecompressEACRToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                            int dstHeight);
void DecompressEACRGToRGBA32(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth,
                             int dstHeight);

// The 16 pixels of one block as R, G, B, A bytes, row by row (pixel (x, y) at 16 y + 4 x).
void DecodeETC2ColorBlock(uint64_t bits, uint8_t* scratch);
void DecodeETC2PunchthroughBlock(uint64_t bits, uint8_t* scratch);
// The EAC values into channel `channel` (0 R, 1 G, 3 A) of the scratch.
void DecodeEACBlock(uint64_t bits, uint8_t* scratch, int channel);
