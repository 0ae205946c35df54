#include <glm/gtc/matrix_transform.hpp>
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using namespace MathTest;

namespace
{
Matrix4x4f PerspectiveClipToWorld(float fovDegrees, float zNear, float zFar)
{
    return FromGlm(glm::inverse(glm::perspective(glm::radians(fovDegrees), 1.0f, zNear, zFar)));
}

ClipPolygon MakePolygon(std::initializer_list<Vector3f> points)
{
    ClipPolygon polygon;
    for (const Vector3f& p : points)
        polygon.Push(p);
    return polygon;
}

bool InsideBox(const Vector3f& p, const MinMaxAABB& box, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < box.m_Min[i] - tolerance || p[i] > box.m_Max[i] + tolerance)
            return false;
    }
    return true;
}
}

TEST(FrustumGeometry, CornersOfPerspectiveFrustum)
{
    // A 90° frustum from near 1 to far 10: the near plane spans ±1, the far plane ±10.
    Vector3f corners[8];
    GetFrustumCorners(PerspectiveClipToWorld(90, 1, 10), corners);
    const Vector3f expected[8] = {{-1, -1, -1},   {1, -1, -1},   {1, 1, -1},   {-1, 1, -1},
                                  {-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Near(corners[i], expected[i], 1e-5f)) << i;

    // Corners whose w is 0 come out as the origin: here w = x + y + 2, zero for (-1, -1).
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetRow(3, Vector4f(1, 1, 0, 2));
    GetFrustumCorners(m, corners);
    EXPECT_EQ(Vector3f::zero, corners[0]);
    EXPECT_EQ(Vector3f::zero, corners[4]);
    EXPECT_TRUE(Near(corners[2], Vector3f(0.25f, 0.25f, -0.25f), 1e-7f));
}

TEST(FrustumGeometry, SliceAndSpotPyramid)
{
    Vector3f corners[8], slice[8];
    GetFrustumCorners(PerspectiveClipToWorld(90, 1, 10), corners);
    GetFrustumSliceCorners(corners, 0.0f, 0.5f, slice);
    EXPECT_TRUE(Near(slice[1], Vector3f(1, -1, -1), 1e-5f));
    EXPECT_TRUE(Near(slice[5], Vector3f(5.5f, -5.5f, -5.5f), 1e-5f));
    GetFrustumSliceCorners(corners, 0.25f, 1.0f, slice);
    EXPECT_TRUE(Near(slice[3], Vector3f(-3.25f, 3.25f, -3.25f), 1e-5f));
    EXPECT_TRUE(Near(slice[7], corners[7], 1e-5f));

    Matrix4x4f light;
    light.SetPositionAndAxes(Vector3f(1, 2, 3), Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
    Vector3f pyramid[5];
    GetSpotPyramidPoints(light, 4.0f, 2.0f, pyramid);
    // Apex, then the base at 4 along +x offset by ±2 along the x axis (-z) and y axis.
    EXPECT_EQ(Vector3f(1, 2, 3), pyramid[0]);
    EXPECT_EQ(Vector3f(5, 0, 5), pyramid[1]);
    EXPECT_EQ(Vector3f(5, 0, 1), pyramid[2]);
    EXPECT_EQ(Vector3f(5, 4, 1), pyramid[3]);
    EXPECT_EQ(Vector3f(5, 4, 5), pyramid[4]);
}

TEST(FrustumGeometry, ClipPolygonByPlane)
{
    const Plane xAtMostOne(Vector3f(-1, 0, 0), 1);
    ClipPolygon out, added;
    // A triangle with one vertex outside becomes a quadrilateral with two added points.
    ASSERT_TRUE(ClipPolygonByPlane(MakePolygon({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), xAtMostOne, out, added));
    ASSERT_EQ(4, out.count);
    const Vector3f expected[4] = {{1, 0, 0}, {1, 1, 0}, {0, 2, 0}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(out.points[i], expected[i], 1e-6f)) << i;
    ASSERT_EQ(2, added.count);
    EXPECT_TRUE(Near(added.points[0], Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(added.points[1], Vector3f(1, 1, 0), 1e-6f));

    // Added points accumulate over calls; a polygon wholly inside adds none.
    ASSERT_TRUE(ClipPolygonByPlane(MakePolygon({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}), xAtMostOne, out, added));
    EXPECT_EQ(3, out.count);
    EXPECT_EQ(2, added.count);

    // Wholly outside, or fewer than three points: empty.
    EXPECT_FALSE(ClipPolygonByPlane(MakePolygon({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}), xAtMostOne, out, added));
    EXPECT_EQ(0, out.count);
    EXPECT_FALSE(ClipPolygonByPlane(MakePolygon({{0, 0, 0}, {3, 0, 0}}), xAtMostOne, out, added));
    EXPECT_EQ(0, out.count);
    EXPECT_EQ(2, added.count);
}

TEST(FrustumGeometry, ClipPolygonThatWouldOverflowFails)
{
    // A zigzag crossing the plane on every edge: 30 points inside plus 60 crossings do not fit.
    ClipPolygon zigzag;
    for (int i = 0; i < 60; ++i)
        zigzag.Push(Vector3f(i % 2 ? -1.0f : 1.0f, (float)i, 0));
    ClipPolygon out, added;
    added.Push(Vector3f(7, 7, 7));
    EXPECT_FALSE(ClipPolygonByPlane(zigzag, Plane(Vector3f(1, 0, 0), 0), out, added));
    EXPECT_EQ(0, out.count);
    EXPECT_EQ(1, added.count);
    ClipPolygon full;
    for (int i = 0; i < ClipPolygon::kMaxPoints; ++i)
        EXPECT_TRUE(full.Push(Vector3f::zero));
    EXPECT_FALSE(full.Push(Vector3f::zero));
}

TEST(FrustumGeometry, ClipSpaceBoundsOfPolygons)
{
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f);
    const Matrix4x4f m = FromGlm(projection);
    auto ndc = [&](const Vector3f& p) {
        const glm::vec4 c = projection * glm::vec4(ToGlm(p), 1.0f);
        return Vector3f(c.x / c.w, c.y / c.w, c.z / c.w);
    };

    // In front of the camera: the bounds of the projected points.
    const Vector3f square[4] = {{-1, -1, -5}, {1, -1, -5}, {1, 1, -5}, {-1, 1, -5}};
    const int squareCount[1] = {4};
    MinMaxAABB box;
    EXPECT_TRUE(ClipSpaceBoundsOfPolygons(square, squareCount, 1, m, box));
    EXPECT_TRUE(Near(box.m_Min, ndc(square[0]), 1e-6f));
    EXPECT_TRUE(Near(box.m_Max, Vector3f(0.2f, 0.2f, ndc(square[2]).z), 1e-6f));

    // Across the near plane: cut where the plane crosses, z = -1.
    const Vector3f floor[4] = {{-0.5f, -0.5f, -5}, {0.5f, -0.5f, -5}, {0.5f, -0.5f, 5}, {-0.5f, -0.5f, 5}};
    box.Init();
    EXPECT_TRUE(ClipSpaceBoundsOfPolygons(floor, squareCount, 1, m, box));
    EXPECT_TRUE(Near(box.m_Min, Vector3f(-0.5f, -0.5f, -1), 1e-5f));
    EXPECT_TRUE(Near(box.m_Max, Vector3f(0.5f, -0.1f, ndc(floor[0]).z), 1e-5f));

    // Wholly behind the eye: the box only gets clamped to [-1, 1]; an empty box stays empty.
    const Vector3f behind[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 6}};
    const int behindCount[1] = {3};
    box = MinMaxAABB(Vector3f(-3, -0.5f, -3), Vector3f(0.5f, 4, 0.25f));
    EXPECT_TRUE(ClipSpaceBoundsOfPolygons(behind, behindCount, 1, m, box));
    EXPECT_EQ(MinMaxAABB(Vector3f(-1, -0.5f, -1), Vector3f(0.5f, 1, 0.25f)), box);
    box.Init();
    EXPECT_TRUE(ClipSpaceBoundsOfPolygons(behind, behindCount, 1, m, box));
    EXPECT_FALSE(box.IsValid());

    // Several polygons; one too large to clip is skipped and reported.
    Vector3f many[4 + 70];
    for (int i = 0; i < 4; ++i)
        many[i] = square[i];
    for (int i = 0; i < 70; ++i)
        many[4 + i] = Vector3f(std::cos(i * 0.09f) * 9, std::sin(i * 0.09f) * 9, -2);
    const int counts[2] = {70, 4};
    Vector3f reordered[74];
    for (int i = 0; i < 70; ++i)
        reordered[i] = many[4 + i];
    for (int i = 0; i < 4; ++i)
        reordered[70 + i] = square[i];
    box.Init();
    EXPECT_FALSE(ClipSpaceBoundsOfPolygons(reordered, counts, 2, m, box));
    EXPECT_TRUE(Near(box.m_Max, Vector3f(0.2f, 0.2f, ndc(square[2]).z), 1e-6f));
}

TEST(FrustumGeometry, FocusFrustumInsideBoxKeepsEveryFace)
{
    Vector3f corners[8];
    GetFrustumCorners(PerspectiveClipToWorld(90, 1, 10), corners);
    const MinMaxAABB box(Vector3f(-20, -20, -20), Vector3f(20, 20, 20));
    Vector3f out[kFocusFrustumMaxPoints];
    // Six faces of four points, each followed by where the upward ray leaves the box.
    const int count = FocusFrustumInAABB(corners, Vector3f(0, -1, 0), box, out, kFocusFrustumMaxPoints);
    ASSERT_EQ(48, count);
    for (int i = 0; i < count; i += 2)
        EXPECT_TRUE(Near(out[i + 1], Vector3f(out[i].x, 20, out[i].z), 1e-6f)) << i;
    // Each corner belongs to three faces.
    for (int k = 0; k < 8; ++k)
    {
        int uses = 0;
        for (int i = 0; i < count; i += 2)
            uses += out[i] == corners[k] ? 1 : 0;
        EXPECT_EQ(3, uses) << k;
    }

    // A smaller capacity is never exceeded.
    EXPECT_EQ(5, FocusFrustumInAABB(corners, Vector3f(0, -1, 0), box, out, 5));
    // Wholly outside the box: nothing.
    const MinMaxAABB away(Vector3f(100, 100, 100), Vector3f(200, 200, 200));
    EXPECT_EQ(0, FocusFrustumInAABB(corners, Vector3f(0, -1, 0), away, out, kFocusFrustumMaxPoints));
}

TEST(FrustumGeometry, FocusFrustumClipsToTheBox)
{
    // The orthographic frustum is the cube [-1, 1]³; the box keeps its corner [0, 1]³.
    Vector3f corners[8];
    GetFrustumCorners(Matrix4x4f::identity, corners);
    const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    Vector3f out[kFocusFrustumMaxPoints];
    const Vector3f direction = Normalize(Vector3f(-1, -2, -3));
    const int count = FocusFrustumInAABB(corners, direction, box, out, kFocusFrustumMaxPoints);
    ASSERT_GT(count, 0);
    const MinMaxAABB kept(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    bool cornerFound[8] = {};
    for (int i = 0; i < count; ++i)
    {
        EXPECT_TRUE(InsideBox(out[i], box, 1e-5f)) << i;
        for (int k = 0; k < 8; ++k)
        {
            const Vector3f corner((float)(k & 1), (float)((k >> 1) & 1), (float)((k >> 2) & 1));
            if (SqrMagnitude(out[i] - corner) < 1e-10f)
                cornerFound[k] = true;
        }
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(cornerFound[k]) << "corner " << k << " of the kept cube";
    // Points of the clipped faces lie in the kept cube; their exit points on the box's faces
    // that the ray along -direction reaches (x, y or z = 2).
    int onFarFaces = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!InsideBox(out[i], kept, 1e-5f))
        {
            ++onFarFaces;
            EXPECT_TRUE(std::fabs(out[i].x - 2) < 1e-5f || std::fabs(out[i].y - 2) < 1e-5f ||
                        std::fabs(out[i].z - 2) < 1e-5f)
                << i;
        }
    }
    EXPECT_GT(onFarFaces, 0);
}

TEST(FrustumGeometry, BoundingSphere)
{
    // A symmetric frustum: all eight corners lie on the sphere through four of them.
    Vector3f corners[8];
    GetFrustumCorners(PerspectiveClipToWorld(60, 1, 10), corners);
    Vector3f center;
    float radius;
    GetFrustumBoundingSphere(corners, &center, &radius);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(radius, Magnitude(corners[i] - center), radius * 1e-5f) << i;
    // Against the circumcentre of corners 0, 3, 5 and 7 solved in double precision.
    Eigen::Matrix3d a;
    Eigen::Vector3d b;
    const int used[4] = {0, 3, 5, 7};
    for (int r = 0; r < 3; ++r)
    {
        const Eigen::Vector3d p0 = ToEigen(corners[used[0]]), pi = ToEigen(corners[used[r + 1]]);
        a.row(r) = 2.0 * (pi - p0).transpose();
        b(r) = pi.squaredNorm() - p0.squaredNorm();
    }
    const Eigen::Vector3d expected = a.fullPivLu().solve(b);
    EXPECT_TRUE(Near(center, Vector3f(expected.x(), expected.y(), expected.z()), 1e-5f));

    // A wide, shallow frustum: the sphere on the far diagonal already holds the near corners.
    GetFrustumCorners(PerspectiveClipToWorld(120, 1, 2), corners);
    GetFrustumBoundingSphere(corners, &center, &radius);
    EXPECT_TRUE(Near(center, Vector3f(0, 0, -2), 1e-5f));
    EXPECT_NEAR(2.0f * std::tan(glm::radians(60.0f)) * std::sqrt(2.0f), radius, 1e-4f);

    // Four coplanar points have no sphere through them: still a finite sphere around them.
    Vector3f flat[8] = {{0, 0, 0}, {}, {}, {0, 1, 0}, {}, {10, 0, 0}, {}, {10, 0.1f, 0}};
    GetFrustumBoundingSphere(flat, &center, &radius);
    ASSERT_TRUE(IsFinite(center));
    ASSERT_TRUE(std::isfinite(radius));
    for (int i : used)
        EXPECT_LE(Magnitude(flat[i] - center), radius * (1 + 1e-6f)) << i;
}
