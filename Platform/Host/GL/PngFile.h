#pragma once
// Writes RGBA8 pixels (rows top-down, 4 bytes a pixel, rows of rowBytes) as a PNG file. False, with a
// logged message, when the size is empty or too large or the file cannot be written.
#include <cstdint>

bool WritePngRGBA8(const char* path, const uint8_t* pixels, int width, int height, int rowBytes);
