#pragma once
// A texture filled from the active render target, and a texture encoded as PNG bytes.
#include <cstdint>
#include <vector>

class Texture2D;

// Reads the active render target's rectangle (x, y, width, height; origin bottom-left) into the texture's
// CPU copy at (destinationX, destinationY) of its first level; with recalculateMipMaps the smaller levels
// are rebuilt from it. The pixels reach the device at the next Apply. A rectangle that reaches past the
// texture is cut to it (logged). False, logged, when the texture cannot hold read pixels (not readable,
// compressed or of a format a read-back cannot produce), the rectangle is empty or starts outside the
// texture, or the device cannot read the target.
bool ReadScreenPixels(Texture2D& texture, int x, int y, int width, int height, int destinationX,
                      int destinationY, bool recalculateMipMaps);

// The texture's first level as PNG: 8-bit RGBA when its format has alpha, else RGB; compressed levels are
// decoded. False, logged, for a texture whose pixels cannot be read.
bool EncodeToPNG(Texture2D& texture, std::vector<uint8_t>& png);
