#pragma once
// Plane as normal and distance: a point p is on the inner side when Dot(normal, p) + distance >= 0.
#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    constexpr Plane() : normal(), distance(0.0f) {}
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    // The plane through point with the given normal.
    static Plane FromNormalAndPosition(const Vector3f& n, const Vector3f& point) { return Plane(n, -Dot(n, point)); }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
