#pragma once
// The orientation test of carving on the x and z of 3D points: positive at a convex corner of the outlines
// navigation uses (the same rule as Turn of the obstacle geometry on 2D points).
#include "Runtime/Math/Vector3.h"

namespace Nav
{

inline float Turn2D(const Vector3f& p, const Vector3f& q, const Vector3f& n)
{
    return (q.z - p.z) * (n.x - p.x) - (q.x - p.x) * (n.z - p.z);
}

} // namespace Nav
