#pragma once
// CPU decompression of compressed texture formats the device cannot sample, the one-line warnings that
// announce it, and the conversion between two graphics formats that the OpenGL ES upload path uses for
// every level whose format it has to replace.
#include <cstdint>
#include "Runtime/Graphics/FormatDesc.h"

// Decodes width x height pixels of source blocks into a caller-owned destination of destinationWidth-pixel
// rows (at most destinationWidth x destinationHeight pixels are written). Decoders: ETC/ETC2 (RGB565,
// RGBA4444 or RGBA32 destinations), PVRTC, EAC R/RG and ASTC (RGBA32 only). False, with nothing written,
// when the source has no decoder, when it is asked for a destination format its decoder cannot write, or
// for a PVRTC level whose sizes are not powers of two. The source must hold GetDecompressSourceSize bytes.
bool DecompressTextureImage(TextureFormat sourceFormat, TextureFormat destinationFormat, int width,
                            int height, const uint8_t* source, int destinationWidth, int destinationHeight,
                            uint8_t* destination);
// The same with one ignored argument between height and the source blocks.
bool DecompressTextureImageEntry(TextureFormat sourceFormat, TextureFormat destinationFormat, int width,
                                 int height, int unused, const uint8_t* source, int destinationWidth,
                                 int destinationHeight, uint8_t* destination);
// Bytes the decoder of the format reads for a width x height level (whole blocks: an ETC level of 5x5
// reads four blocks although its stored level size is 13 bytes); 0 when the format has no decoder.
int64_t GetDecompressSourceSize(TextureFormat format, int width, int height);
// DecompressTextureImage over a source of known length: refuses (and reports) a source shorter than the
// decoder reads.
bool DecompressTextureImageChecked(TextureFormat sourceFormat, TextureFormat destinationFormat, int width,
                                   int height, const uint8_t* source, size_t sourceBytes,
                                   int destinationWidth, int destinationHeight, uint8_t* destination);

// One console line per call, chosen by the format's family.
void WarnTextureFormatDecompressed(TextureFormat format);
void WarnGfxFormatDecompressed(GraphicsFormat format);

// Converts slices of width x height pixels from one graphics format into another; destination rows are
// destinationRowBytes apart and slices GetGfxFormatLevelSize bytes apart on both sides. Compressed sources
// decode (into RGBA scratch when the destination has fewer channels, so nothing past the destination's
// level size is written); uncompressed ones are copied or converted. False when the pair cannot be
// converted (nothing written for the failing slice).
bool ConvertGfxFormatImage(GraphicsFormat sourceFormat, const uint8_t* source,
                           GraphicsFormat destinationFormat, uint8_t* destination, int destinationRowBytes,
                           int width, int height, int slices);
// Destination rows tightly packed: block bytes x width / block width.
bool ConvertGfxFormatImageTight(GraphicsFormat sourceFormat, const uint8_t* source,
                                GraphicsFormat destinationFormat, uint8_t* destination, int width, int height,
                                int slices);
