#pragma once
// Triangle strips as triangle lists: a strip of n indices has the windows (s[j], s[j+1], s[j+2]) for
// j = 0..n-3; a window with two equal indices is degenerate and skipped; odd windows swap their first two
// indices so that every triangle keeps the strip's winding.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/dynamic_array.h"

size_t CountStripTriangles16(const uint16_t* strip, size_t count);
size_t CountStripTriangles32(const uint32_t* strip, size_t count);
// Write 3 indices per non-degenerate window into destination (room for 3 x the count above); return the
// number of indices written.
size_t StripToTriangles32(const uint32_t* strip, size_t count, uint32_t* destination);
size_t StripToTriangles16To32(const uint16_t* strip, size_t count, uint32_t* destination);
size_t StripToTriangles16(const uint16_t* strip, size_t count, uint16_t* destination);
// Grow the array by the strip's triangles, written after its old end.
void AppendStripAsTriangles16(const uint16_t* strip, size_t count, dynamic_array<uint16_t>& out);
void AppendStripAsTriangles16To32(const uint16_t* strip, size_t count, dynamic_array<uint32_t>& out);
void AppendStripAsTriangles32(const uint32_t* strip, size_t count, dynamic_array<uint32_t>& out);

// The triangle list (count / 3 triangles; triangles with two equal indices draw nothing and are dropped) as
// one strip that keeps every triangle's winding. The array is emptied first; true with the strip in it when
// the triangles join into a single strip, false (array empty) for an empty list or one that needs several.
bool StripifyTriangleList(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& strip);
