#pragma once
// Small planar and spatial routines shared by the nav mesh, its queries, the crowd and carving. y is up;
// "XZ" routines work on the horizontal plane.
#include "Runtime/Math/Vector3.h"

namespace Nav
{

float PointSegmentDistSqXZ(float& t, const Vector3f& p, const Vector3f& a, const Vector3f& b);
// Inline: the path search calls it for every polygon it reaches.
inline float PointSegmentDistSq(float& t, const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float dd = Dot(d, d);
    t = 0.0f;
    if (dd != 0.0f)
    {
        t = Dot(p - a, d) / dd;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    return SqrMagnitude(a + d * t - p);
}
// Height of triangle a, b, c under p when p lies over it on the xz plane (barycentric tolerance 1e-4).
bool TriangleHeightAtPoint(float& h, const Vector3f& p, const Vector3f& a, const Vector3f& b,
                           const Vector3f& c);
// Parametric clip of p0-p1 against a convex polygon on the xz plane; segMin/segMax are the entry and exit
// edges (the edge from verts[j] to verts[j + 1], -1 when the segment starts or ends inside).
bool ClipSegmentByPolygonXZ(float& tmin, float& tmax, int& segMin, int& segMax, const Vector3f& p0,
                            const Vector3f& p1, const Vector3f* verts, int count);
// Closest point to p on triangle a, b, c in three dimensions.
Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);

} // namespace Nav
