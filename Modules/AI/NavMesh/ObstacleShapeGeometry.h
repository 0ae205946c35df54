#pragma once
// Geometry of the navigation obstacles (oriented boxes and capsules) shared by carving and the crowd:
// corners, world-aligned extents, the outline of a shape cut to a height range, how deep a circle reaches
// into it, and the 2D convex hull and simplification. 2D points are (x, z) stored as Vector2f (x, y).
// Outlines wind so that Turn is positive at a convex corner.
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace Nav
{

inline float Turn(const Vector2f& p, const Vector2f& q, const Vector2f& n)
{
    return (q.y - p.y) * (n.x - p.x) - (q.x - p.x) * (n.y - p.y);
}

// Monotone chain; points are sorted in place. Collinear points are dropped; one point gives nothing.
void ConvexHull2D(dynamic_array<Vector2f>& out, dynamic_array<Vector2f>& points);
// Removes vertices closer than tolerance to the segment joining their neighbours; keeps at least 2.
void SimplifyPolygon2D(dynamic_array<Vector2f>& polygon, float tolerance);

void CalcBoxCorners(Vector3f corners[8], const Vector3f& centre, const Vector3f& extents,
                    const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);
Vector3f CalcBoxWorldExtents(const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY,
                             const Vector3f& axisZ);
Vector3f CalcCapsuleWorldExtents(const Vector3f& extents, const Vector3f& axisY);

void CollectBoxSlicePoints(dynamic_array<Vector2f>& out, const Vector3f corners[8], float yMin, float yMax);
// Per outline vertex k: segments[4k..4k+3] = the edge k -> k+1 pushed out by radius; vertices[k] = vertex k.
// Returns the vertex count, 0 when the slice is not an area. Both outputs need room for 8 vertices.
int CalcBoxSliceOutline(float* segments, Vector2f* vertices, const Vector3f corners[8], float yMin,
                        float yMax, float radius);
bool CalcBoxPenetration(float& depth, const Vector3f corners[8], const Vector2f& point, float radius,
                        float yMin, float yMax);
bool CalcPolygonPenetration(float& depth, const dynamic_array<Vector2f>& outline, const Vector2f& point,
                            float radius);
// The capsule cut to [yMin, yMax]: 0 (misses), 1 (one circle) or 2 (a swept circle between two centres).
int CalcCapsuleSlice(Vector2f centres[2], float& radius, const Vector3f& centre, const Vector3f& extents,
                     const Vector3f& axis, float yMin, float yMax);
bool CalcCapsulePenetration(float& depth, const Vector3f& centre, const Vector3f& extents,
                            const Vector3f& axis, const Vector2f& point, float radius, float yMin,
                            float yMax);

} // namespace Nav
