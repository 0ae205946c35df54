#pragma once
// Integer x/z predicates on grid vertices (four i32 per vertex: x, y, z, data) shared by the contour hole
// merging and the polygon ear clipping.
#include <cstdint>

namespace Nav
{

inline int64_t rcArea2(const int* a, const int* b, const int* c)
{
    return static_cast<int64_t>(b[0] - a[0]) * (c[2] - a[2]) -
           static_cast<int64_t>(c[0] - a[0]) * (b[2] - a[2]);
}

inline bool rcLeft(const int* a, const int* b, const int* c)
{
    return rcArea2(a, b, c) < 0;
}

inline bool rcLeftOn(const int* a, const int* b, const int* c)
{
    return rcArea2(a, b, c) <= 0;
}

inline bool rcCollinear(const int* a, const int* b, const int* c)
{
    return rcArea2(a, b, c) == 0;
}

inline bool rcEqualXZ(const int* a, const int* b)
{
    return a[0] == b[0] && a[2] == b[2];
}

// Proper crossing: no three end points collinear and each segment's ends strictly on opposite sides.
inline bool rcIntersectProp(const int* a, const int* b, const int* c, const int* d)
{
    if (rcCollinear(a, b, c) || rcCollinear(a, b, d) || rcCollinear(c, d, a) || rcCollinear(c, d, b))
        return false;
    return (rcLeft(a, b, c) != rcLeft(a, b, d)) && (rcLeft(c, d, a) != rcLeft(c, d, b));
}

// c lies on segment a-b (collinear and within its x range, or its z range when a-b is vertical in x).
inline bool rcBetween(const int* a, const int* b, const int* c)
{
    if (!rcCollinear(a, b, c))
        return false;
    if (a[0] != b[0])
        return (a[0] <= c[0] && c[0] <= b[0]) || (a[0] >= c[0] && c[0] >= b[0]);
    return (a[2] <= c[2] && c[2] <= b[2]) || (a[2] >= c[2] && c[2] >= b[2]);
}

inline bool rcIntersectSeg(const int* a, const int* b, const int* c, const int* d)
{
    if (rcIntersectProp(a, b, c, d))
        return true;
    return rcBetween(a, b, c) || rcBetween(a, b, d) || rcBetween(c, d, a) || rcBetween(c, d, b);
}

// Whether point c lies in the cone of vertex i (previous p, next q).
inline bool rcInConeOf(const int* p, const int* i, const int* q, const int* c)
{
    if (rcLeftOn(p, i, q))
        return rcLeft(i, c, p) && rcLeft(c, i, q);
    return !(rcLeftOn(i, c, q) && rcLeftOn(c, i, p));
}

} // namespace Nav
