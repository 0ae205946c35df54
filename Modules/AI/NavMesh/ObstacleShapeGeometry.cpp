#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace Nav
{
namespace
{
inline Vector2f XZ(const Vector3f& v)
{
    return Vector2f(v.x, v.z);
}

// Distance from p to the segment a-b (to a when the segment has no length), and the closest point.
float DistanceToSegment2D(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = 0.0f;
    if (len2 > 0.0f)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
    const float ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

const int kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
} // namespace

void ConvexHull2D(dynamic_array<Vector2f>& out, dynamic_array<Vector2f>& points)
{
    out.clear();
    if (points.empty())
        return;
    std::sort(points.begin(), points.end(),
              [](const Vector2f& a, const Vector2f& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (const Vector2f& p : points)
    {
        while (out.size() >= 2 && Turn(out[out.size() - 2], out[out.size() - 1], p) <= 0.0f)
            out.pop_back();
        out.push_back(p);
    }
    const size_t lower = out.size();
    for (size_t i = points.size() - 1; i-- > 0;)
    {
        while (out.size() >= lower + 1 && Turn(out[out.size() - 2], out[out.size() - 1], points[i]) <= 0.0f)
            out.pop_back();
        out.push_back(points[i]);
    }
    out.pop_back();
}

void SimplifyPolygon2D(dynamic_array<Vector2f>& polygon, float tolerance)
{
    size_t i = 0;
    while (i < polygon.size() && polygon.size() > 2)
    {
        const size_t n = polygon.size();
        const Vector2f& prev = polygon[(i + n - 1) % n];
        const Vector2f& next = polygon[(i + 1) % n];
        if (DistanceToSegment2D(polygon[i], prev, next) < tolerance)
            polygon.erase(polygon.begin() + (ptrdiff_t)i);
        else
            ++i;
    }
}

void CalcBoxCorners(Vector3f corners[8], const Vector3f& centre, const Vector3f& extents,
                    const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
        corners[i] = centre + axisX * (sx * extents.x) + axisY * (sy * extents.y) + axisZ * (sz * extents.z);
    }
}

Vector3f CalcBoxWorldExtents(const Vector3f& e, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Vector3f out;
    for (int w = 0; w < 3; ++w)
        out[w] = std::fabs(x[w]) * e.x + std::fabs(y[w]) * e.y + std::fabs(z[w]) * e.z;
    return out;
}

Vector3f CalcCapsuleWorldExtents(const Vector3f& e, const Vector3f& axisY)
{
    const float r = std::max(e.x, e.z);
    const float h = std::max(e.y - r, 0.0f);
    Vector3f out;
    for (int w = 0; w < 3; ++w)
        out[w] = r + std::fabs(axisY[w]) * h;
    return out;
}

void CollectBoxSlicePoints(dynamic_array<Vector2f>& out, const Vector3f corners[8], float yMin, float yMax)
{
    out.clear();
    for (int i = 0; i < 8; ++i)
        if (yMin < corners[i].y && corners[i].y < yMax)
            out.push_back(XZ(corners[i]));
    for (const auto& edge : kBoxEdges)
    {
        Vector3f a = corners[edge[0]], b = corners[edge[1]];
        if (a.y > b.y)
            std::swap(a, b);
        for (float y : {yMax, yMin})
            if (a.y < y && y < b.y)
                out.push_back(XZ(Lerp(a, b, (y - a.y) / (b.y - a.y))));
    }
}

int CalcBoxSliceOutline(float* segments, Vector2f* vertices, const Vector3f corners[8], float yMin,
                        float yMax, float radius)
{
    dynamic_array<Vector2f> points(kMemTempAlloc), outline(kMemTempAlloc);
    CollectBoxSlicePoints(points, corners, yMin, yMax);
    ConvexHull2D(outline, points);
    const int n = (int)outline.size();
    if (n <= 2)
        return 0;
    for (int k = 0; k < n; ++k)
    {
        const Vector2f& a = outline[(size_t)k];
        const Vector2f& b = outline[(size_t)((k + 1) % n)];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float len = std::sqrt(dx * dx + dz * dz);
        const Vector2f normal = len > 1e-5f ? Vector2f(-dz / len, dx / len) : Vector2f(0.0f, 0.0f);
        float* s = segments + 4 * k;
        s[0] = a.x + normal.x * radius;
        s[1] = a.y + normal.y * radius;
        s[2] = b.x + normal.x * radius;
        s[3] = b.y + normal.y * radius;
        vertices[k] = a;
    }
    return n;
}

bool CalcPolygonPenetration(float& depth, const dynamic_array<Vector2f>& outline, const Vector2f& point,
                            float radius)
{
    depth = 0.0f;
    const size_t n = outline.size();
    if (n == 0)
        return false;
    Vector2f c(0.0f, 0.0f);
    for (const Vector2f& v : outline)
        c = Vector2f(c.x + v.x, c.y + v.y);
    c = Vector2f(c.x / (float)n, c.y / (float)n);
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const Vector2f& a = outline[j];
        const Vector2f& b = outline[i];
        if (Turn(c, a, point) < 0.0f || Turn(c, point, b) < 0.0f)
            continue;
        const float dist = DistanceToSegment2D(point, a, b);
        if (Turn(a, b, point) > 0.0f)
        {
            depth = dist + radius;
            return true;
        }
        if (dist * dist >= radius * radius)
            return false;
        depth = radius - dist;
        return true;
    }
    return false;
}

bool CalcBoxPenetration(float& depth, const Vector3f corners[8], const Vector2f& point, float radius,
                        float yMin, float yMax)
{
    dynamic_array<Vector2f> points(kMemTempAlloc), outline(kMemTempAlloc);
    CollectBoxSlicePoints(points, corners, yMin, yMax);
    ConvexHull2D(outline, points);
    if (outline.size() > 2)
        return CalcPolygonPenetration(depth, outline, point, radius);
    depth = 0.0f;
    return false;
}

int CalcCapsuleSlice(Vector2f centres[2], float& radius, const Vector3f& centre, const Vector3f& extents,
                     const Vector3f& axisIn, float yMin, float yMax)
{
    const Vector3f axis = axisIn.y < 0.0f ? -axisIn : axisIn;
    const float r = std::max(extents.x, extents.z);
    const float h = std::max(extents.y - r, 0.0f);
    const Vector3f lo = centre - axis * h, hi = centre + axis * h;
    const float yl = lo.y, yu = hi.y;
    const float s = r * (1.0f - axis.y);
    auto at = [&](float t) { return XZ(Lerp(lo, hi, std::clamp(t, 0.0f, 1.0f))); };
    const float span = yu - yl;
    auto param = [&](float v) { return span > 0.0f ? v / span : 0.0f; };
    if (yl > yMax)
    {
        const float e = yl - yMax;
        if (e > r)
            return 0;
        centres[0] = XZ(lo);
        radius = std::sqrt(r * r - e * e);
        if (axis.y > 0.99f)
            return 1;
        centres[1] = (yu - yMax < r) ? XZ(hi) : at(param(s + e));
        return 2;
    }
    if (yu < yMin)
    {
        const float e = yMin - yu;
        if (e > r)
            return 0;
        centres[0] = XZ(hi);
        radius = std::sqrt(r * r - e * e);
        if (axis.y > 0.99f)
            return 1;
        centres[1] = (yMin - yl < r) ? XZ(lo) : at(param(yMin - yl - s));
        return 2;
    }
    centres[0] = yl < yMin ? at(param(yMin - yl - s)) : XZ(lo);
    centres[1] = yu > yMax ? at(param(yMax - yl + s)) : XZ(hi);
    radius = r;
    return 2;
}

bool CalcCapsulePenetration(float& depth, const Vector3f& centre, const Vector3f& extents,
                            const Vector3f& axis, const Vector2f& point, float radius, float yMin, float yMax)
{
    depth = 0.0f;
    Vector2f centres[2];
    float sliceRadius = 0.0f;
    const int n = CalcCapsuleSlice(centres, sliceRadius, centre, extents, axis, yMin, yMax);
    if (n == 0)
        return false;
    const float dist = n == 1 ? DistanceToSegment2D(point, centres[0], centres[0])
                              : DistanceToSegment2D(point, centres[0], centres[1]);
    const float d = dist - sliceRadius - radius;
    if (d > 0.0f)
        return false;
    depth = -d;
    return true;
}

} // namespace Nav
