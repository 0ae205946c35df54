#pragma once
// Matrices the device tests build their transforms from.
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
} // namespace gfx_test
