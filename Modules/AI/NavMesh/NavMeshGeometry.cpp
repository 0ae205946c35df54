#include "Modules/AI/NavMesh/NavMeshGeometry.h"

#include <cmath>

namespace Nav
{

float PointSegmentDistSqXZ(float& t, const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float d = dx * dx + dz * dz;
    t = 0.0f;
    if (d != 0.0f)
    {
        t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / d;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    const float ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
    return ex * ex + ez * ez;
}

bool TriangleHeightAtPoint(float& h, const Vector3f& p, const Vector3f& a, const Vector3f& b,
                           const Vector3f& c)
{
    const float e0x = c.x - a.x, e0z = c.z - a.z;
    const float e1x = b.x - a.x, e1z = b.z - a.z;
    const float e2x = p.x - a.x, e2z = p.z - a.z;
    const float d00 = e0x * e0x + e0z * e0z;
    const float d01 = e0x * e1x + e0z * e1z;
    const float d02 = e0x * e2x + e0z * e2z;
    const float d11 = e1x * e1x + e1z * e1z;
    const float d12 = e1x * e2x + e1z * e2z;
    const float denom = d00 * d11 - d01 * d01;
    if (denom == 0.0f)
        return false;
    const float u = (d11 * d02 - d01 * d12) / denom;
    const float w = (d00 * d12 - d01 * d02) / denom;
    const float eps = 1e-4f;
    if (u >= -eps && w >= -eps && u + w <= 1.0f + eps)
    {
        h = a.y + u * (c.y - a.y) + w * (b.y - a.y);
        return true;
    }
    return false;
}

bool ClipSegmentByPolygonXZ(float& tmin, float& tmax, int& segMin, int& segMax, const Vector3f& p0,
                            const Vector3f& p1, const Vector3f* verts, int count)
{
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = -1;
    segMax = -1;
    const Vector3f dir = p1 - p0;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const Vector3f edge = verts[i] - verts[j];
        const float n = dir.z * edge.x - dir.x * edge.z;
        const float d = edge.z * (p0.x - verts[j].x) - edge.x * (p0.z - verts[j].z);
        if (std::fabs(n) < 1e-8f)
        {
            if (d < 0.0f)
                return false;
            continue;
        }
        const float t = d / n;
        if (n < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else if (t < tmax)
        {
            tmax = t;
            segMax = j;
            if (tmax < tmin)
                return false;
        }
    }
    return true;
}

Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Voronoi regions of the triangle's vertices, edges and face.
    const Vector3f ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3f bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vector3f cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

} // namespace Nav
