#include <glm/gtc/matrix_transform.hpp>
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using namespace MathTest;

namespace
{
Eigen::AlignedBox3d ToEigenBox(const AABB& box)
{
    return Eigen::AlignedBox3d(ToEigen(box.GetMin()), ToEigen(box.GetMax()));
}

// The box around the eight corners transformed by GLM: exact bounds of the transformed box.
AABB ReferenceTransformedBox(const AABB& box, const glm::mat4& m)
{
    glm::vec3 lo(HUGE_VALF), hi(-HUGE_VALF);
    for (int i = 0; i < 8; ++i)
    {
        const glm::vec3 corner(i & 1 ? box.GetMax().x : box.GetMin().x, i & 2 ? box.GetMax().y : box.GetMin().y,
                               i & 4 ? box.GetMax().z : box.GetMin().z);
        const glm::vec3 p = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return AABB((FromGlm(lo) + FromGlm(hi)) * 0.5f, (FromGlm(hi) - FromGlm(lo)) * 0.5f);
}

::testing::AssertionResult BoxNear(const AABB& actual, const AABB& expected, float tolerance)
{
    ::testing::AssertionResult center = Near(actual.m_Center, expected.m_Center, tolerance);
    if (!center)
        return center << " (centre)";
    ::testing::AssertionResult extent = Near(actual.m_Extent, expected.m_Extent, tolerance);
    if (!extent)
        return extent << " (extent)";
    return ::testing::AssertionSuccess();
}
}

TEST(AABB, CornersInBoxOrder)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    const Eigen::AlignedBox3d reference = ToEigenBox(box);
    // Eigen numbers its corners x fastest, then y, then z, as the engine does.
    for (int i = 0; i < 8; ++i)
    {
        const Eigen::Vector3d expected = reference.corner(Eigen::AlignedBox3d::CornerType(i));
        EXPECT_EQ(Vector3f(expected.x(), expected.y(), expected.z()), corners[i]) << i;
    }
    EXPECT_EQ(Vector3f(0.5f, 1, 1), corners[0]);
    EXPECT_EQ(Vector3f(1.5f, 3, 5), corners[7]);
}

TEST(AABB, DistancesAndContainmentMatchReference)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        const AABB box(random.Vector(-5.0f, 5.0f), random.Vector(0.0f, 3.0f));
        const Vector3f p = random.Vector(-10.0f, 10.0f);
        const Eigen::AlignedBox3d reference = ToEigenBox(box);
        const double expectedSqr = reference.squaredExteriorDistance(ToEigen(p));
        EXPECT_NEAR(SqrDistanceToAABB(p, box), expectedSqr, 1e-4 * (1 + expectedSqr));

        Vector3f closest;
        float sqrDistance;
        ClosestPointInAABB(p, box, &closest, &sqrDistance);
        EXPECT_NEAR(sqrDistance, expectedSqr, 1e-4 * (1 + expectedSqr));
        EXPECT_NEAR(SqrMagnitude(p - closest), expectedSqr, 1e-4 * (1 + expectedSqr));
        EXPECT_TRUE(reference.exteriorDistance(ToEigen(closest)) < 1e-5);

        EXPECT_EQ(reference.contains(ToEigen(p)), IsPointInsideAABB(box, p));
        EXPECT_EQ(IsPointInsideAABB(box, p), box.Contains(p));

        const AABB other(random.Vector(-5.0f, 5.0f), random.Vector(0.0f, 6.0f));
        EXPECT_EQ(ToEigenBox(other).contains(reference), IsAABBInsideAABB(box, other));
    }
}

TEST(AABB, ClosestPointEdgeCases)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Vector3f closest;
    float sqrDistance = -1;
    // A point inside comes back itself with distance 0.
    ClosestPointInAABB(Vector3f(0.5f, -1, 2), box, &closest, &sqrDistance);
    EXPECT_EQ(Vector3f(0.5f, -1, 2), closest);
    EXPECT_EQ(0.0f, sqrDistance);
    ClosestPointInAABB(Vector3f(3, 0, -5), box, &closest, &sqrDistance);
    EXPECT_EQ(Vector3f(1, 0, -3), closest);
    EXPECT_EQ(8.0f, sqrDistance);
    // Bounds are inside.
    EXPECT_TRUE(IsPointInsideAABB(box, Vector3f(1, 2, 3)));
    EXPECT_TRUE(IsAABBInsideAABB(box, box));
    EXPECT_FALSE(IsPointInsideAABB(box, Vector3f(1.0001f, 0, 0)));
    EXPECT_FALSE(IsPointInsideAABB(box, Vector3f(std::nanf(""), 0, 0)));
}

TEST(AABB, TransformsMatchTransformedCorners)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const AABB box(random.Vector(-5.0f, 5.0f), random.Vector(0.0f, 3.0f));
        const Vector3f position = random.Vector(-10.0f, 10.0f);
        const Quaternionf rotation = random.Rotation();
        Matrix4x4f m;
        m.SetTRS(position, rotation, random.Vector(-2.0f, 2.0f));
        m.m_Data[4] += 0.5f; // shear
        const AABB expected = ReferenceTransformedBox(box, ToGlm(m));
        EXPECT_TRUE(BoxNear(TransformAABB(box, m), expected, 1e-5f));
        EXPECT_TRUE(BoxNear(TransformAABBSlow(box, m), expected, 1e-5f));
        const MinMaxAABB minMax = TransformMinMaxAABB(MinMaxAABB(box), m);
        EXPECT_TRUE(BoxNear(AABB(minMax), expected, 1e-5f));

        const glm::mat4 pose = glm::translate(glm::mat4(1.0f), ToGlm(position)) * glm::mat4_cast(ToGlm(rotation));
        EXPECT_TRUE(BoxNear(TransformAABBByPose(box, position, rotation), ReferenceTransformedBox(box, pose), 1e-5f));
        EXPECT_TRUE(BoxNear(InverseTransformAABBByPose(box, position, rotation),
                            ReferenceTransformedBox(box, glm::inverse(pose)), 1e-4f));
    }
    // A quarter turn about z swaps the x and y extents.
    Matrix4x4f turn;
    turn.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f::zAxis, kPI * 0.5f));
    const AABB turned = TransformAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), turn);
    EXPECT_TRUE(BoxNear(turned, AABB(Vector3f(0, 1, 0), Vector3f(2, 1, 3)), 1e-6f));
}

TEST(AABB, BoxAroundPoints)
{
    // Without points: centre 0 and infinite extent.
    const AABB none = AABBFromPoints(Matrix4x4f::identity, nullptr, 0);
    EXPECT_EQ(Vector3f::zero, none.m_Center);
    EXPECT_EQ(Vector3f::infinityVec, none.m_Extent);
    const Vector3f points[4] = {{1, 2, 3}, {-1, 0, 5}, {4, -2, 0}, {0, 0, 0}};
    EXPECT_EQ(Vector3f::infinityVec, AABBFromPoints(Matrix4x4f::identity, points, 0).m_Extent);

    const AABB plain = AABBFromPoints(Matrix4x4f::identity, points, 4);
    EXPECT_EQ(AABB(Vector3f(1.5f, 0, 2.5f), Vector3f(2.5f, 2, 2.5f)), plain);

    Random random;
    Matrix4x4f m;
    m.SetTRS(random.Vector(-3.0f, 3.0f), random.Rotation(), Vector3f(1, 2, 3));
    glm::vec3 lo(HUGE_VALF), hi(-HUGE_VALF);
    for (const Vector3f& p : points)
    {
        const glm::vec3 t = glm::vec3(ToGlm(m) * glm::vec4(ToGlm(p), 1.0f));
        lo = glm::min(lo, t);
        hi = glm::max(hi, t);
    }
    const AABB moved = AABBFromPoints(m, points, 4);
    EXPECT_TRUE(Near(moved.GetMin(), FromGlm(lo), 1e-5f));
    EXPECT_TRUE(Near(moved.GetMax(), FromGlm(hi), 1e-5f));
}

TEST(MinMaxAABB, EmptyBoxEncapsulatesAndIntersects)
{
    MinMaxAABB box;
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(Vector3f::infinityVec, box.m_Min);
    box.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box.m_Min, box.m_Max);
    box.Encapsulate(MinMaxAABB(Vector3f(-1, 0, 0), Vector3f(0, 5, 1)));
    EXPECT_EQ(MinMaxAABB(Vector3f(-1, 0, 0), Vector3f(1, 5, 3)), box);
    box.Expand(1);
    EXPECT_EQ(MinMaxAABB(Vector3f(-2, -1, -1), Vector3f(2, 6, 4)), box);
    EXPECT_EQ(AABB(Vector3f(0, 2.5f, 1.5f), Vector3f(2, 3.5f, 2.5f)), AABB(box));

    struct Case
    {
        MinMaxAABB other;
        bool intersects;
    };
    const Case cases[] = {
        {MinMaxAABB(Vector3f(2, 6, 4), Vector3f(3, 7, 5)), true}, // touching corners
        {MinMaxAABB(Vector3f(2.1f, 0, 0), Vector3f(3, 1, 1)), false},
        {MinMaxAABB(Vector3f(-10, -10, -10), Vector3f(10, 10, 10)), true}, // containing
        {MinMaxAABB(Vector3f(0, 0, 5), Vector3f(1, 1, 6)), false},
        {MinMaxAABB(), false}, // empty
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.intersects, MinMaxAABB::Intersects(box, c.other));
        EXPECT_EQ(c.intersects, MinMaxAABB::Intersects(c.other, box));
    }
    AABB centred(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    centred.Encapsulate(Vector3f(3, 0, 0));
    EXPECT_EQ(AABB(Vector3f(1, 0, 0), Vector3f(2, 1, 1)), centred);
}
