#include <gtest/gtest.h>

#include <cmath>

#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"

namespace Nav
{
namespace
{
const Vector3f kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

TEST(ObstacleShapeGeometry, HullAndSimplification)
{
    dynamic_array<Vector2f> points(kMemTempAlloc), hull(kMemTempAlloc);
    for (const Vector2f& p :
         {Vector2f(1, 1), Vector2f(0, 0), Vector2f(0.5f, 0.5f), Vector2f(1, 0), Vector2f(0, 1)})
        points.push_back(p);
    ConvexHull2D(hull, points);
    ASSERT_EQ(4u, hull.size());
    EXPECT_EQ(0.0f, hull[0].x);
    EXPECT_EQ(0.0f, hull[0].y);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_GT(Turn(hull[i], hull[(i + 1) % 4], hull[(i + 2) % 4]), 0.0f);
    points.clear();
    points.push_back(Vector2f(3, 3));
    ConvexHull2D(hull, points);
    EXPECT_TRUE(hull.empty());

    dynamic_array<Vector2f> square(kMemTempAlloc);
    for (const Vector2f& p :
         {Vector2f(0, 0), Vector2f(0.5f, 0.001f), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        square.push_back(p);
    SimplifyPolygon2D(square, 0.01f);
    EXPECT_EQ(4u, square.size());
    SimplifyPolygon2D(square, 100.0f);
    EXPECT_EQ(2u, square.size());
}

TEST(ObstacleShapeGeometry, BoxSlicesAndPenetration)
{
    Vector3f corners[8];
    CalcBoxCorners(corners, Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f), kX, kY, kZ);
    dynamic_array<Vector2f> points(kMemTempAlloc);
    CollectBoxSlicePoints(points, corners, -0.25f, 0.25f);
    EXPECT_EQ(8u, points.size()); // two over each vertical edge
    float segments[32];
    Vector2f vertices[8];
    ASSERT_EQ(4, CalcBoxSliceOutline(segments, vertices, corners, -0.25f, 0.25f, 0.1f));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(0.5f, std::fabs(vertices[k].x));
        EXPECT_EQ(0.5f, std::fabs(vertices[k].y));
        EXPECT_NEAR(0.6f, std::max(std::fabs(segments[4 * k]), std::fabs(segments[4 * k + 1])), 1e-6f);
    }
    EXPECT_EQ(0, CalcBoxSliceOutline(segments, vertices, corners, 1.0f, 2.0f, 0.1f)); // box below the range
    CollectBoxSlicePoints(points, corners, -3.0f, -1.0f);
    EXPECT_TRUE(points.empty());

    struct Case
    {
        Vector2f point;
        bool hit;
        float depth;
    } cases[] = {
        {Vector2f(0.3f, 0.0f), true, 0.2f + 0.1f}, // inside: distance to the nearest edge plus the radius
        {Vector2f(0.55f, 0.0f), true, 0.05f},      // outside within the radius
        {Vector2f(0.7f, 0.0f), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        float depth = -1.0f;
        EXPECT_EQ(c.hit, CalcBoxPenetration(depth, corners, c.point, 0.1f, -0.25f, 0.25f));
        EXPECT_NEAR(c.depth, depth, 1e-5f);
    }
    // Extents of a box turned 45 degrees about y.
    const float h = std::sqrt(0.5f);
    const Vector3f e = CalcBoxWorldExtents(Vector3f(1, 1, 1), Vector3f(h, 0, h), kY, Vector3f(-h, 0, h));
    EXPECT_NEAR(2.0f * h, e.x, 1e-6f);
    EXPECT_NEAR(1.0f, e.y, 1e-6f);
}

TEST(ObstacleShapeGeometry, CapsuleSlices)
{
    // Upright capsule r 0.5, half height 1.5: its segment ends at y -1 and 1.
    Vector2f centres[2];
    float radius = 0.0f;
    const Vector3f extents(0.5f, 1.5f, 0.5f);
    EXPECT_EQ(1, CalcCapsuleSlice(centres, radius, Vector3f(0, 0, 0), extents, kY, 1.2f, 3.0f));
    EXPECT_NEAR(std::sqrt(0.25f - 0.04f), radius, 1e-6f); // upper end at 1.0, 0.2 below the range
    EXPECT_EQ(0, CalcCapsuleSlice(centres, radius, Vector3f(0, 0, 0), extents, kY, 1.6f, 3.0f));
    EXPECT_EQ(2, CalcCapsuleSlice(centres, radius, Vector3f(0, 0, 0), extents, kY, -0.5f, 0.5f));
    EXPECT_EQ(0.5f, radius);
    float depth = 0.0f;
    EXPECT_TRUE(
        CalcCapsulePenetration(depth, Vector3f::zero, extents, kY, Vector2f(0.55f, 0.0f), 0.1f, -0.5f, 0.5f));
    EXPECT_NEAR(0.05f, depth, 1e-6f);
    EXPECT_FALSE(
        CalcCapsulePenetration(depth, Vector3f::zero, extents, kY, Vector2f(0.7f, 0.0f), 0.1f, -0.5f, 0.5f));
    EXPECT_EQ(0.0f, depth);
    const Vector3f we = CalcCapsuleWorldExtents(extents, kY);
    EXPECT_EQ(Vector3f(0.5f, 1.5f, 0.5f), we);
}

} // namespace
} // namespace Nav
