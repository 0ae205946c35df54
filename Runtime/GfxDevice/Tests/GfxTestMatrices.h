#pragma once
// Matrices the device tests build their transforms from, and vertex layouts they key declarations by.
#include <cstdint>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Math/Matrix4x4.h"

namespace gfx_test
{
inline Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// A vertex channel layout told apart by its first and last words.
inline VertexChannelsLayout Layout(uint64_t first, uint64_t last = 0)
{
    VertexChannelsLayout layout;
    layout.words[0] = first;
    layout.words[3] = last;
    return layout;
}
} // namespace gfx_test
