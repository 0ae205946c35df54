#include <gtest/gtest.h>

#include "Modules/AI/NavMesh/NavMeshGeometry.h"

namespace Nav
{
namespace
{
// The unit square in the outline order of the tile polygons: (0,0) (0,1) (1,1) (1,0) in (x, z).
const Vector3f kSquare[4] = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)};

TEST(NavMeshGeometry, PointSegmentDistances)
{
    float t = -1.0f;
    EXPECT_FLOAT_EQ(2.0f, PointSegmentDistSqXZ(t, Vector3f(1, 5, 1), Vector3f(0, 0, 0), Vector3f(0, 9, 0)));
    EXPECT_EQ(0.0f, t); // a = b in the xz plane
    EXPECT_FLOAT_EQ(1.0f, PointSegmentDistSqXZ(t, Vector3f(1, 7, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 4)));
    EXPECT_FLOAT_EQ(0.75f, t);
    EXPECT_FLOAT_EQ(4.0f, PointSegmentDistSqXZ(t, Vector3f(0, 0, -2), Vector3f(0, 0, 0), Vector3f(0, 0, 4)));
    EXPECT_EQ(0.0f, t); // clamped
    EXPECT_FLOAT_EQ(50.0f, PointSegmentDistSq(t, Vector3f(1, 7, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 4)));
}

TEST(NavMeshGeometry, TriangleHeightTolerance)
{
    const Vector3f a(0, 0, 0), b(0, 1, 1), c(1, 2, 0);
    float h = 0.0f;
    EXPECT_TRUE(TriangleHeightAtPoint(h, Vector3f(0.25f, 9, 0.25f), a, b, c));
    EXPECT_FLOAT_EQ(0.75f, h);
    EXPECT_TRUE(TriangleHeightAtPoint(h, Vector3f(-0.00005f, 0, 0.5f), a, b, c)); // within 1e-4 outside
    EXPECT_FALSE(TriangleHeightAtPoint(h, Vector3f(-0.001f, 0, 0.5f), a, b, c));  // farther out
}

TEST(NavMeshGeometry, SegmentClippingAgainstASquare)
{
    struct Case
    {
        Vector3f p0, p1;
        bool result;
        float tmin, tmax;
        int segMin, segMax;
    } cases[] = {
        {Vector3f(-1, 0, 0.5f), Vector3f(2, 0, 0.5f), true, 1.0f / 3.0f, 2.0f / 3.0f, 0,
         2}, // enters by edge 0 (-x), leaves by 2 (+x)
        {Vector3f(0.5f, 0, 0.5f), Vector3f(2, 0, 0.5f), true, 0.0f, 1.0f / 3.0f, -1, 2}, // starts inside
        {Vector3f(-1, 0, 2), Vector3f(2, 0, 2), false, 0, 0, 0, 0},                      // parallel, outside
        {Vector3f(0.2f, 0, 0.2f), Vector3f(0.8f, 0, 0.8f), true, 0.0f, 1.0f, -1, -1},    // inside throughout
    };
    for (const Case& c : cases)
    {
        float tmin, tmax;
        int segMin, segMax;
        ASSERT_EQ(c.result, ClipSegmentByPolygonXZ(tmin, tmax, segMin, segMax, c.p0, c.p1, kSquare, 4));
        if (!c.result)
            continue;
        EXPECT_NEAR(c.tmin, tmin, 1e-6f);
        EXPECT_NEAR(c.tmax, tmax, 1e-6f);
        EXPECT_EQ(c.segMin, segMin);
        EXPECT_EQ(c.segMax, segMax);
    }
}

} // namespace
} // namespace Nav
