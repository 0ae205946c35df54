#pragma once
// The 2D rules shared by carving and obstacle outlines: the orientation test, the convex hull of a point
// set and the simplification of an outline. 2D points are (x, z); Vector2f keeps z in its y.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

namespace Nav
{

// Positive at a convex corner of the outlines used by navigation.
inline float Turn2D(const Vector2f& p, const Vector2f& q, const Vector2f& n)
{
    return (q.y - p.y) * (n.x - p.x) - (q.x - p.x) * (n.y - p.y);
}

inline float Turn2D(const Vector3f& p, const Vector3f& q, const Vector3f& n)
{
    return (q.z - p.z) * (n.x - p.x) - (q.x - p.x) * (n.z - p.z);
}

// Monotone chain; points are sorted in place (x, then z). Collinear points are dropped; a single point
// gives an empty outline.
void ConvexHull2D(std::vector<Vector2f>& out, std::vector<Vector2f>& points);

// Removes, in place, every vertex closer than tolerance to the segment joining its neighbours; never
// below 2 vertices.
void SimplifyPolygon2D(std::vector<Vector2f>& polygon, float tolerance);

} // namespace Nav
