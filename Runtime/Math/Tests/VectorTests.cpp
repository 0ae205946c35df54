#include "Runtime/Math/Tests/MathTestHelpers.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

using namespace MathTest;

TEST(Vector, BasicOperationsMatchReference)
{
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f a = random.Vector(-10.0f, 10.0f), b = random.Vector(-10.0f, 10.0f);
        EXPECT_NEAR(Dot(a, b), glm::dot(ToGlm(a), ToGlm(b)), 1e-4f);
        EXPECT_TRUE(Near(Cross(a, b), FromGlm(glm::cross(ToGlm(a), ToGlm(b))), 1e-6f));
        EXPECT_NEAR(Magnitude(a), glm::length(ToGlm(a)), 1e-5f);
        EXPECT_TRUE(Near(Normalize(a), FromGlm(glm::normalize(ToGlm(a))), 1e-6f));
        EXPECT_TRUE(Near(Lerp(a, b, 0.25f), FromGlm(glm::mix(ToGlm(a), ToGlm(b), 0.25f)), 1e-6f));
        EXPECT_TRUE(Near(Min(a, b), FromGlm(glm::min(ToGlm(a), ToGlm(b))), 0.0f));
        EXPECT_TRUE(Near(Max(a, b), FromGlm(glm::max(ToGlm(a), ToGlm(b))), 0.0f));
        EXPECT_TRUE(Near(Scale(a, b), FromGlm(ToGlm(a) * ToGlm(b)), 0.0f));
    }
    Vector3f v(1, 2, 3);
    v += Vector3f(1, 1, 1);
    v *= 2.0f;
    EXPECT_EQ(Vector3f(4, 6, 8), v);
    EXPECT_EQ(Vector3f(-4, -6, -8), -v);
    EXPECT_EQ(2.0f, v[0] / 2.0f);
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 2, 3), Vector3f(1, 2, 3.0000005f)));
    EXPECT_FALSE(CompareApproximately(Vector3f(1, 2, 3), Vector3f(1, 2, 3.00001f)));
    EXPECT_EQ(Vector2f(4, 6), Vector2f(1, 2) + Vector2f(3, 4));
    EXPECT_EQ(11.0f, Dot(Vector2f(1, 2), Vector2f(3, 4)));
    EXPECT_EQ(70.0f, Dot(Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)));
}

TEST(Vector, SafeNormalisationOfDegenerateVectors)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Vector3f v;
    };
    const Case cases[] = {
        {"zero", Vector3f::zero},
        {"tiny", Vector3f(1e-6f, 0, 0)},
        {"denormal", Vector3f(1e-40f, 1e-40f, 0)},
        {"nan", Vector3f(nan, 1, 0)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Vector3f::zero, NormalizeSafe(c.v)) << c.name;
        EXPECT_EQ(Vector3f::yAxis, NormalizeSafe(c.v, Vector3f::yAxis)) << c.name;
    }
    EXPECT_EQ(Vector2f::zero, NormalizeSafe(Vector2f(0, 0)));
    EXPECT_EQ(Vector4f::zero, NormalizeSafe(Vector4f(0, 0, 0, 0)));
    EXPECT_EQ(Vector3f(0, 0, 1), NormalizeSafe(Vector3f(0, 0, 1e-4f)));
}

TEST(Vector, OrthoNormalVectorIsPerpendicularUnit)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f n = random.UnitVector();
        const Vector3f p = OrthoNormalVector(n);
        EXPECT_NEAR(0.0f, Dot(n, p), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(p), 1e-6f);
    }
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVector(Vector3f::zAxis));
    EXPECT_EQ(Vector3f(0, 1, 0), OrthoNormalVector(Vector3f::xAxis));
    // The zero vector has no perpendicular direction; any unit vector will do, never NaN.
    EXPECT_EQ(Vector3f::xAxis, OrthoNormalVector(Vector3f::zero));
}

TEST(Vector, OrthoNormalizeBuildsAnOrthonormalBasis)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f n0 = random.Vector(-3.0f, 3.0f), t0 = random.Vector(-3.0f, 3.0f), b0 = random.Vector(-3.0f, 3.0f);
        Vector3f n = n0, t = t0, b = b0;
        OrthoNormalize(&n, &t, &b);
        // Gram-Schmidt in double precision.
        const Eigen::Vector3d en = ToEigen(n0).normalized();
        const Eigen::Vector3d et = (ToEigen(t0) - en * en.dot(ToEigen(t0))).normalized();
        const Eigen::Vector3d eb = (ToEigen(b0) - en * en.dot(ToEigen(b0)) - et * et.dot(ToEigen(b0))).normalized();
        EXPECT_TRUE(Near(n, Vector3f(en.x(), en.y(), en.z()), 1e-5f));
        EXPECT_TRUE(Near(t, Vector3f(et.x(), et.y(), et.z()), 1e-4f));
        EXPECT_TRUE(Near(b, Vector3f(eb.x(), eb.y(), eb.z()), 1e-3f));

        Vector3f n2 = n0, t2 = t0;
        OrthoNormalize(&n2, &t2);
        EXPECT_EQ(n, n2);
        EXPECT_EQ(t, t2);
    }
}

TEST(Vector, OrthoNormalizeDegenerateInputs)
{
    Vector3f n = Vector3f::zero, t(0, 0, 2);
    OrthoNormalize(&n, &t);
    EXPECT_EQ(Vector3f::xAxis, n);
    EXPECT_EQ(Vector3f::zAxis, t);

    // Tangent along the normal: a perpendicular is chosen.
    n = Vector3f(0, 3, 0);
    t = Vector3f(0, 1, 0);
    Vector3f b(0, 5, 0);
    OrthoNormalize(&n, &t, &b);
    EXPECT_EQ(Vector3f::yAxis, n);
    EXPECT_NEAR(0.0f, Dot(n, t), 1e-7f);
    EXPECT_NEAR(1.0f, Magnitude(t), 1e-6f);
    // Binormal in the plane of the others: normal × tangent.
    EXPECT_TRUE(Near(b, Cross(n, t), 1e-6f));
}

TEST(Vector, MoveTowards)
{
    struct Case
    {
        Vector3f current, target;
        float maxDelta;
        Vector3f expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
        {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}}, // reaches the target
        {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
        {{0, 0, 0}, {10, 0, 0}, -3, {-3, 0, 0}}, // a negative step moves away
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(MoveTowards(c.current, c.target, c.maxDelta), c.expected, 1e-6f));
}

TEST(Vector, RotateTowards)
{
    const float s = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        Vector3f current, target;
        float maxRadians, maxMagnitude;
        Vector3f expected;
    };
    const Case cases[] = {
        {"quarter of the way", {1, 0, 0}, {0, 1, 0}, kPI / 4, 0, {s, s, 0}},
        {"reaches the direction", {2, 0, 0}, {0, 1, 0}, 10, 0.5f, {0, 1.5f, 0}},
        {"grows by the limit", {1, 0, 0}, {0, 5, 0}, kPI / 2, 1, {0, 2, 0}},
        {"same direction moves", {1, 0, 0}, {4, 0, 0}, 1, 2, {3, 0, 0}},
        {"zero vector moves", {0, 0, 0}, {4, 0, 0}, 1, 1, {1, 0, 0}},
        // Opposite: the axis is OrthoNormalVector (1, 0, 0) = (0, 1, 0).
        {"opposite turns about a perpendicular", {1, 0, 0}, {-1, 0, 0}, kPI / 2, 0, {0, 0, -1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(RotateTowards(c.current, c.target, c.maxRadians, c.maxMagnitude), c.expected, 1e-6f)) << c.name;
}

TEST(Vector, SlerpVector)
{
    const float s = std::sqrt(0.5f);
    // Directions turn, lengths interpolate linearly.
    EXPECT_TRUE(Near(SlerpVector(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f), Vector3f(s, s, 0) * 1.5f, 1e-6f));
    EXPECT_TRUE(Near(SlerpVector(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.0f), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(SlerpVector(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 1.0f), Vector3f(0, 2, 0), 1e-6f));
    // Opposite directions turn about a perpendicular axis.
    const Vector3f half = SlerpVector(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(0.0f, half.x, 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(half), 1e-6f);
    // Degenerate and parallel vectors interpolate linearly.
    EXPECT_TRUE(Near(SlerpVector(Vector3f::zero, Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0), 1e-7f));
    EXPECT_TRUE(Near(SlerpVector(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0), 1e-7f));
    // Against a reference spherical interpolation for unit vectors.
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f a = random.UnitVector(), b = random.UnitVector();
        const float t = random.Range(0.0f, 1.0f);
        const double angle = std::acos(std::clamp(ToEigen(a).dot(ToEigen(b)), -1.0, 1.0));
        if (angle < 0.01 || angle > 3.1)
            continue;
        const Eigen::Vector3d expected =
            (std::sin((1 - t) * angle) * ToEigen(a) + std::sin(t * angle) * ToEigen(b)) / std::sin(angle);
        EXPECT_TRUE(Near(SlerpVector(a, b, t), Vector3f(expected.x(), expected.y(), expected.z()), 1e-4f));
    }
}

TEST(Vector, NormalizeRobust)
{
    struct Case
    {
        Vector3f v;
        float epsilon;
        Vector3f expected;
        float expectedInverseLength;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, {0, 1, 0}, 0},
        {{1e-30f, 0, 0}, 0, {1, 0, 0}, 1e30f},
        {{1e-30f, 0, 0}, 1e-20f, {0, 1, 0}, 0}, // below epsilon counts as zero
        {{0, -3e30f, 4e30f}, 0, {0, -0.6f, 0.8f}, 2e-31f},
        {{3, 3, 3}, 0, {0.57735027f, 0.57735027f, 0.57735027f}, 0.19245009f}, // ties pick x
        {{-2, 0, 0}, 0, {-1, 0, 0}, 0.5f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        const Vector3f n = NormalizeRobust(c.v, c.epsilon, &inverseLength);
        EXPECT_TRUE(Near(n, c.expected, 1e-6f));
        EXPECT_NEAR(c.expectedInverseLength, inverseLength, std::fabs(c.expectedInverseLength) * 1e-6f);
    }
    // Against double precision for ordinary vectors.
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f v = random.Vector(-100.0f, 100.0f);
        const Eigen::Vector3d expected = ToEigen(v).normalized();
        EXPECT_TRUE(Near(NormalizeRobust(v), Vector3f(expected.x(), expected.y(), expected.z()), 1e-6f));
    }
}
