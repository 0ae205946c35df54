#include "Runtime/Graphics/TriangleUtility.h"
#include <cmath>

Vector3f GetBarycentricCoordinates(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                   const Vector3f& point)
{
    const Vector3f e1 = p1 - p0;
    const Vector3f e2 = p2 - p0;
    const float nx = std::abs(e1.y * e2.z - e1.z * e2.y);
    const float ny = std::abs(e1.z * e2.x - e1.x * e2.z);
    const float nz = std::abs(e1.x * e2.y - e1.y * e2.x);
    // The two axes kept: (y, z) when x dominates, (x, z) when y does, else (x, y).
    int a = 0, b = 1;
    if (nx >= ny && nx >= nz)
    {
        a = 1;
        b = 2;
    }
    else if (ny >= nx && ny >= nz)
    {
        a = 0;
        b = 2;
    }
    const float d = e1[a] * e2[b] - e1[b] * e2[a];
    if (d == 0.0f || !std::isfinite(d))
        return Vector3f(1.0f, 0.0f, 0.0f);
    const float r = (point[a] - p1[a]) * (p1[b] - p2[b]) - (p1[a] - p2[a]) * (point[b] - p1[b]);
    const float t = (point[a] - p2[a]) * (p2[b] - p0[b]) - (p2[a] - p0[a]) * (point[b] - p2[b]);
    const float k = 1.0f / d;
    const float w0 = k * r;
    const float w1 = k * t;
    return Vector3f(w0, w1, 1.0f - w0 - w1);
}
