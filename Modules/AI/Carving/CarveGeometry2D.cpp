#include "Modules/AI/Carving/CarveGeometry2D.h"

#include <algorithm>
#include <cmath>

namespace Nav
{

void ConvexHull2D(std::vector<Vector2f>& out, std::vector<Vector2f>& points)
{
    out.clear();
    if (points.empty())
        return;
    std::sort(points.begin(), points.end(),
              [](const Vector2f& a, const Vector2f& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    for (const Vector2f& p : points)
    {
        while (out.size() >= 2 && Turn2D(out[out.size() - 2], out.back(), p) <= 0)
            out.pop_back();
        out.push_back(p);
    }
    const size_t lower = out.size() + 1;
    for (size_t k = points.size() - 1; k-- > 0;)
    {
        const Vector2f& p = points[k];
        while (out.size() >= lower && Turn2D(out[out.size() - 2], out.back(), p) <= 0)
            out.pop_back();
        out.push_back(p);
    }
    out.pop_back();
}

namespace
{
float DistanceToSegment2D(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float len = ab.x * ab.x + ab.y * ab.y;
    float t = 0.0f;
    if (len > 0.0f)
        t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len, 0.0f, 1.0f);
    const float dx = a.x + ab.x * t - p.x;
    const float dz = a.y + ab.y * t - p.y;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

void SimplifyPolygon2D(std::vector<Vector2f>& polygon, float tolerance)
{
    size_t i = 0;
    while (i < polygon.size() && polygon.size() > 2)
    {
        const size_t n = polygon.size();
        const Vector2f& prev = polygon[(i + n - 1) % n];
        const Vector2f& next = polygon[(i + 1) % n];
        if (DistanceToSegment2D(polygon[i], prev, next) < tolerance)
            polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

} // namespace Nav
