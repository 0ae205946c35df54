#pragma once
// PNG encoding in memory over libpng: 8-bit RGB or RGBA pixels, rows top-down.
#include <cstdint>
#include <string>
#include <vector>

// PNG allows 2^31 - 1 pixels a side; the engine's images are far below this.
constexpr int kMaxPngSide = 1 << 16;

// Encodes width x height pixels of `channels` bytes (3: RGB, 4: RGBA), each row rowBytes apart, into png.
// False, with the reason in error, when the size or the channel count is invalid or libpng fails.
bool EncodePng(const uint8_t* pixels, int width, int height, int rowBytes, int channels,
               std::vector<uint8_t>& png, std::string& error);
