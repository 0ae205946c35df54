#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include "Runtime/Math/Tests/MathTestHelpers.h"

using namespace MathTest;

namespace
{
// Bound on the rounding of a float sum of four products: a few ulps of the sum of magnitudes.
double ProductTolerance(const glm::dmat4& a, const glm::dmat4& b, int column, int row)
{
    double magnitude = 0.0;
    for (int k = 0; k < 4; ++k)
        magnitude += std::fabs(a[k][row] * b[column][k]);
    return magnitude * 4.0 * 5.96e-8;
}

Matrix4x4f Diagonal(float a, float b, float c, float d)
{
    return Matrix4x4f(a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d);
}
}

TEST(Matrix4x4, StorageIsColumnMajor)
{
    // Row-major arguments, column-major storage: element (r, c) is float r + 4c.
    const Matrix4x4f m(0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m_Data[r + 4 * c], 10.0f * r + c);
    EXPECT_EQ(Vector3f(3, 13, 23), m.GetPosition());
    EXPECT_TRUE(Matrix4x4f::identity.IsIdentity(0.0f));
    EXPECT_EQ(ToGlm(m)[3][1], 13.0f); // GLM indexes [column][row]
}

TEST(Matrix4x4, ProductMatchesDoublePrecisionReference)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f a = random.Matrix(-10.0f, 10.0f), b = random.Matrix(-10.0f, 10.0f);
        Matrix4x4f out;
        MultiplyMatrices4x4(a, b, out);
        const glm::dmat4 da(ToGlm(a)), db(ToGlm(b));
        const glm::dmat4 expected = da * db;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                ASSERT_NEAR(out.Get(r, c), expected[c][r], ProductTolerance(da, db, c, r)) << r << "," << c;
        // The operator forms agree with the function bit for bit.
        EXPECT_EQ(out, a * b);
        Matrix4x4f inPlace = a;
        inPlace *= b;
        EXPECT_EQ(out, inPlace);
    }
}

TEST(Matrix4x4, ProductFusesEachMultiplyAddInColumnOrder)
{
    // Element (0, 0) of lhs·rhs is l00·r00 + l01·r10 + l02·r20 + l03·r30 (only row 0 of lhs and
    // column 0 of rhs matter).
    auto product00 = [](float l0, float l1, float l2, float l3, float r0, float r1, float r2, float r3) {
        Matrix4x4f lhs = Matrix4x4f::identity, rhs = Matrix4x4f::identity;
        lhs.SetRow(0, Vector4f(l0, l1, l2, l3));
        rhs.SetColumn(0, Vector4f(r0, r1, r2, r3));
        Matrix4x4f out;
        MultiplyMatrices4x4(lhs, rhs, out);
        return out.Get(0, 0);
    };
    const float up = 1.0f + std::ldexp(1.0f, -23), down = 1.0f - std::ldexp(1.0f, -23);
    // (1 + 2⁻²³)(1 - 2⁻²³) = 1 - 2⁻⁴⁶ rounds to 1 when multiplied alone; the next step, fused,
    // adds its exact product -(1 - 2⁻⁴⁶), leaving 2⁻⁴⁶. Unfused it would be 0.
    EXPECT_EQ(std::ldexp(1.0f, -46), product00(up, up, 0, 0, down, -down, 0, 0));
    // In order 1 + 2⁻²⁴ + 2⁻²⁴ - 1: each small term is lost against 1, so the sum is 0; in the
    // reverse order it would be 2⁻²³.
    const float tiny = std::ldexp(1.0f, -24);
    EXPECT_EQ(0.0f, product00(1, tiny, tiny, -1, 1, 1, 1, 1));
}

TEST(Matrix4x4, ProductMayWriteIntoAnOperand)
{
    Random random;
    const Matrix4x4f a = random.Matrix(-2.0f, 2.0f), b = random.Matrix(-2.0f, 2.0f);
    const Matrix4x4f expected = a * b;
    Matrix4x4f lhs = a, rhs = b;
    MultiplyMatrices4x4(lhs, b, lhs);
    MultiplyMatrices4x4(a, rhs, rhs);
    EXPECT_EQ(expected, lhs);
    EXPECT_EQ(expected, rhs);
    Matrix4x4f both = a;
    MultiplyMatrices4x4(both, both, both);
    EXPECT_EQ(a * a, both);
}

TEST(Matrix4x4, AffineProductIgnoresRowThree)
{
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f a = random.Matrix(-5.0f, 5.0f), b = random.Matrix(-5.0f, 5.0f);
        Matrix4x4f out;
        MultiplyMatrices3x4(a, b, out);
        a.SetRow(3, Vector4f(0, 0, 0, 1));
        b.SetRow(3, Vector4f(0, 0, 0, 1));
        EXPECT_TRUE(Near(out, ToGlm(a) * ToGlm(b), 1e-5f));
        EXPECT_EQ(Vector4f(0, 0, 0, 1), out.GetRow(3));
    }
}

TEST(Matrix4x4, CompositionMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f t = random.Vector(-100.0f, 100.0f), s = random.Vector(-3.0f, 3.0f);
        const Quaternionf q = random.Rotation();
        const glm::mat4 T = glm::translate(glm::mat4(1.0f), ToGlm(t));
        const glm::mat4 R = glm::mat4_cast(ToGlm(q));
        const glm::mat4 S = glm::scale(glm::mat4(1.0f), ToGlm(s));

        Matrix4x4f m;
        EXPECT_TRUE(Near(m.SetTRS(t, q, s), T * R * S, 1e-5f));
        EXPECT_TRUE(Near(m.SetTR(t, q), T * R, 1e-5f));
        EXPECT_TRUE(Near(m.SetTRInverse(t, q), glm::inverse(T * R), 1e-4f));
        EXPECT_TRUE(Near(m.SetTranslate(t), T, 0.0f));
        EXPECT_TRUE(Near(m.SetScale(s), S, 0.0f));

        const Matrix4x4f base = random.Matrix(-2.0f, 2.0f);
        m = base;
        EXPECT_TRUE(Near(m.Scale(s), glm::scale(ToGlm(base), ToGlm(s)), 1e-6f));
        m = base;
        EXPECT_TRUE(Near(m.Translate(t), glm::translate(ToGlm(base), ToGlm(t)), 1e-5f));
        m = base;
        EXPECT_TRUE(Near(m.Transpose(), glm::transpose(ToGlm(base)), 0.0f));
    }
}

TEST(Matrix4x4, AxesRowsAndEmbeddedThreeByThree)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
    Matrix4x4f m;
    m.SetPositionAndAxes(p, x, y, z);
    EXPECT_EQ(x, m.GetAxisX());
    EXPECT_EQ(z, m.GetAxisZ());
    EXPECT_EQ(p, m.GetPosition());
    EXPECT_EQ(Vector4f(0, 0, 0, 1), m.GetRow(3));
    m.SetAxes(x, y, z);
    EXPECT_EQ(Vector3f::zero, m.GetPosition());
    Matrix4x4f rows;
    rows.SetRows(x, y, z);
    EXPECT_EQ(m.Transpose(), rows);

    const Matrix3x3f m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix4x4f embedded(m3);
    EXPECT_EQ(Matrix4x4f(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1), embedded);
    EXPECT_EQ(m3, Matrix3x3f(embedded));
}

TEST(Matrix4x4, ProjectionsMatchReference)
{
    struct Case
    {
        float left, right, bottom, top, zNear, zFar;
    };
    const Case cases[] = {{-1, 1, -1, 1, 0.1f, 10}, {-4, 2, -1.5f, 3, 0.3f, 1000}, {0, 1920, 0, 1080, -1, 1}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        EXPECT_TRUE(Near(m.SetOrtho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar),
                         glm::ortho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar), 1e-6f));
        if (c.zNear > 0)
        {
            EXPECT_TRUE(Near(m.SetFrustum(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar),
                             glm::frustum(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar), 1e-6f));
        }
    }
    const float perspectives[][4] = {{60, 1, 0.3f, 1000}, {90, 16.0f / 9.0f, 0.01f, 100}, {30, 0.5f, 1, 2}};
    for (const auto& p : perspectives)
    {
        Matrix4x4f m;
        EXPECT_TRUE(Near(m.SetPerspective(p[0], p[1], p[2], p[3]), glm::perspective(glm::radians(p[0]), p[1], p[2], p[3]),
                         1e-5f));
        const float cotangent = 1.0f / std::tan(glm::radians(p[0]) * 0.5f);
        EXPECT_TRUE(Near(m.SetPerspectiveCotan(cotangent, p[2], p[3]), glm::perspective(glm::radians(p[0]), 1.0f, p[2], p[3]),
                         1e-5f));
    }
}

TEST(Matrix4x4, AdjustDepthRangeKeepsTheProjectionKind)
{
    Matrix4x4f m;
    m.SetPerspective(60, 1.5f, 0.3f, 1000).AdjustDepthRange(1, 50);
    EXPECT_TRUE(Near(m, glm::perspective(glm::radians(60.0f), 1.5f, 1.0f, 50.0f), 1e-5f));
    m.SetOrtho(-2, 2, -1, 1, 0.1f, 10).AdjustDepthRange(-5, 5);
    EXPECT_TRUE(Near(m, glm::ortho(-2.0f, 2.0f, -1.0f, 1.0f, -5.0f, 5.0f), 1e-6f));
}

TEST(Matrix4x4, DecomposeProjectionGivesBackThePlanes)
{
    Matrix4x4f m;
    FrustumPlanes p = DecomposeProjection(m.SetPerspective(60, 1, 0.3f, 1000));
    EXPECT_NEAR(0.3f, p.zNear, 1e-5f);
    // m[2][2] + 1 is about 6e-4, so float rounding of m[2][2] moves far by about 1e-4 of itself.
    EXPECT_NEAR(1000.0f, p.zFar, 1000.0f * 2e-4f);
    const float halfHeight = 0.3f * std::tan(glm::radians(30.0f));
    EXPECT_NEAR(halfHeight, p.top, 1e-6f);
    EXPECT_NEAR(-halfHeight, p.left, 1e-6f);

    p = DecomposeProjection(m.SetOrtho(-1, 1, -1, 1, 0.1f, 10));
    const float expected[6] = {-1, 1, -1, 1, 0.1f, 10};
    EXPECT_TRUE(FloatsNear(&p.left, expected, 6, 1e-6f));

    p = DecomposeProjection(m.SetFrustum(-0.2f, 0.4f, -0.1f, 0.3f, 0.5f, 20));
    const float frustum[6] = {-0.2f, 0.4f, -0.1f, 0.3f, 0.5f, 20};
    EXPECT_TRUE(FloatsNear(&p.left, frustum, 6, 1e-4f));
}

TEST(Matrix4x4, FullInverseMatchesReference)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f m = random.Matrix(-10.0f, 10.0f);
        if (std::fabs(ToEigen(m).determinant()) < 10.0)
            continue; // keep to well-conditioned matrices
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_Full(m, inverse));
        const Eigen::Matrix4d expected = ToEigen(m).inverse();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(inverse.Get(r, c), expected(r, c), 1e-4 * (1.0 + std::fabs(expected(r, c))));
        EXPECT_TRUE(Near(m * inverse, Matrix4x4f::identity, 1e-4f));
        // In place.
        ASSERT_TRUE(InvertMatrix4x4_Full(m, m));
        EXPECT_EQ(inverse, m);
    }
}

TEST(Matrix4x4, FullInverseOfPermutationIsItsTransposeExactly)
{
    int order[4] = {0, 1, 2, 3};
    do
    {
        Matrix4x4f p;
        p.SetZero();
        for (int r = 0; r < 4; ++r)
            p.Get(r, order[r]) = 1.0f;
        Matrix4x4f inverse, transposed = p;
        ASSERT_TRUE(InvertMatrix4x4_Full(p, inverse));
        EXPECT_EQ(transposed.Transpose(), inverse) << order[0] << order[1] << order[2] << order[3];
    } while (std::next_permutation(order, order + 4));
}

TEST(Matrix4x4, SingularMatricesFailWithZeroResult)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        bool affineSingular; // the upper 3x3 is singular too
    };
    const Case cases[] = {
        {"zero", Matrix4x4f(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), true},
        {"zero column", Matrix4x4f(1, 0, 3, 4, 2, 0, 5, 6, 7, 0, 8, 9, 0, 0, 0, 1), true},
        {"equal rows", Matrix4x4f(1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1), true},
        {"rank two", Matrix4x4f(1, 2, 3, 0, 2, 4, 6, 0, 3, 5, 7, 0, 0, 0, 0, 0), true},
        {"zero last row only", Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), false},
        {"flattened scale", Diagonal(1, 0, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(InvertMatrix4x4_Full(c.m, out)) << c.name;
        EXPECT_EQ(Diagonal(0, 0, 0, 0), out) << c.name;
        out = Matrix4x4f::identity;
        EXPECT_EQ(!c.affineSingular, Matrix4x4f::Invert_General3D(c.m, out)) << c.name;
        if (c.affineSingular)
        {
            EXPECT_EQ(Diagonal(0, 0, 0, 0), out) << c.name;
        }
    }
    // A NaN passes neither the pivot nor the determinant test: no success is claimed.
    Matrix4x4f out;
    EXPECT_FALSE(Matrix4x4f::Invert_General3D(Diagonal(nan, 1, 1, 1), out));
    EXPECT_FALSE(InvertMatrix4x4_Full(Diagonal(1, nan, 1, 1), out));
    EXPECT_FALSE(InvertMatrix4x4_Full(Diagonal(1, 1, 1, nan), out));
}

TEST(Matrix4x4, AffineInverseMatchesReference)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        Matrix4x4f m = random.AffineMatrix();
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert_General3D(m, inverse));
        EXPECT_TRUE(Near(inverse, glm::affineInverse(ToGlm(m)), 1e-4f));
        EXPECT_EQ(Vector4f(0, 0, 0, 1), inverse.GetRow(3));
        // Row 3 of the input is ignored, and in-place inversion gives the same result.
        m.SetRow(3, Vector4f(5, 6, 7, 8));
        ASSERT_TRUE(Matrix4x4f::Invert_General3D(m, m));
        EXPECT_EQ(inverse, m);
    }
}

TEST(Matrix4x4, AffineInverseDeterminantThreshold)
{
    Matrix4x4f out;
    // Squared determinant 1e-26 is below 1e-25; 1e-24 is not.
    EXPECT_FALSE(Matrix4x4f::Invert_General3D(Diagonal(1e-13f, 1, 1, 1), out));
    EXPECT_TRUE(Matrix4x4f::Invert_General3D(Diagonal(1e-12f, 1, 1, 1), out));
    EXPECT_NEAR(1e12f, out.Get(0, 0), 1e12f * 1e-6f);
}

TEST(Matrix4x4, DeterminantMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Matrix4x4f m = random.Matrix(-10.0f, 10.0f);
        const double expected = ToEigen(m).determinant();
        EXPECT_NEAR(m.GetDeterminant(), expected, 1e-6 * std::fabs(expected) + 1e-6);
        const Matrix3x3f m3(m);
        EXPECT_NEAR(m3.GetDeterminant(), ToEigen(m3).determinant(), 1e-3);
    }
    // Double accumulation keeps a determinant whose terms cancel in float.
    const float a = 10000001.0f;
    EXPECT_EQ(1.0f, Matrix4x4f(a, a - 1, 0, 0, a + 1, a, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).GetDeterminant());
}

TEST(Matrix4x4, Queries)
{
    const float nan = std::nanf("");
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(1, 2) = 0.00001f;
    EXPECT_TRUE(m.IsIdentity(0.00001f));
    m.Get(1, 2) = 0.00002f;
    EXPECT_FALSE(m.IsIdentity());
    EXPECT_FALSE(Diagonal(1, 1, nan, 1).IsIdentity(1e30f));

    EXPECT_TRUE(Diagonal(2, 3, 4, -1).ValidTRS());
    EXPECT_FALSE(Diagonal(1, 1, 1, 0.99f).ValidTRS());
    Matrix4x4f projective = Matrix4x4f::identity;
    projective.Get(3, 1) = 0.5f;
    EXPECT_FALSE(projective.ValidTRS());

    EXPECT_TRUE(CompareApproximately(Diagonal(1, 1, 1, 1), Diagonal(1, 1.0000005f, 1, 1), 1e-6f));
    EXPECT_FALSE(CompareApproximately(Diagonal(1, 1, 1, 1), Diagonal(1, 1.00001f, 1, 1), 1e-6f));
    EXPECT_FALSE(CompareApproximately(Diagonal(1, 1, 1, 1), Diagonal(1, nan, 1, 1), 1.0f));

    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.7f), Vector3f(3, 4, 5));
    EXPECT_NEAR(3.0f, trs.GetAxisXLength(), 1e-6f);
}

TEST(Matrix4x4, LossyScaleCarriesMirroringOnX)
{
    const Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 1.1f);
    struct Case
    {
        Vector3f scale, expected;
    };
    const Case cases[] = {
        {{2, 3, 4}, {2, 3, 4}},
        {{-2, 3, 4}, {-2, 3, 4}},
        {{2, -3, 4}, {-2, 3, 4}}, // one mirrored axis shows on x
        {{-2, -3, 4}, {2, 3, 4}}, // two mirrored axes are a rotation
        {{-1, -1, -1}, {-1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), q, c.scale);
        EXPECT_TRUE(Near(GetLossyScale(m), c.expected, 1e-5f));
    }
}

TEST(Matrix4x4, TransformTypeClassification)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        int expected;
    };
    Matrix4x4f rotated;
    rotated.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::zAxis, 0.5f), Vector3f(2, 2, 2));
    Matrix4x4f mirrored;
    mirrored.SetTRS(Vector3f::zero, Quaternionf::identity(), Vector3f(-1, 1, 1));
    const Case cases[] = {
        {"identity", Matrix4x4f::identity, kNoScaleTransform},
        {"uniform", Diagonal(2, 2, 2, 1), kUniformScaleTransform},
        {"uniform rotated", rotated, kUniformScaleTransform},
        {"non-uniform", Diagonal(1, 2, 1, 1), kNonUniformScaleTransform},
        {"zero column", Diagonal(1, 0, 1, 1), kNonUniformScaleTransform},
        {"within epsilon", Diagonal(1.000004f, 1, 1, 1), kNoScaleTransform},
        {"mirror has no scale", mirrored, kNoScaleTransform},
        {"nearly uniform", Diagonal(3, 3.00001f, 3, 1), kUniformScaleTransform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ComputeTransformType(c.m, 0.00001f)) << c.name;
}

TEST(Matrix4x4, BatchTransformsMatchReference)
{
    Random random;
    const Matrix4x4f m = random.Matrix(-3.0f, 3.0f);
    const glm::mat4 g = ToGlm(m);
    Vector3f in[7], out[7];
    for (Vector3f& v : in)
        v = random.Vector(-10.0f, 10.0f);

    TransformPoints3x3(m, in, out, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Near(out[i], FromGlm(glm::mat3(g) * ToGlm(in[i])), 1e-5f));

    // Strided: positions interleaved with a fourth float that must stay untouched.
    struct Vertex
    {
        float p[3];
        float tag;
    };
    Vertex vertices[7], results[7];
    for (int i = 0; i < 7; ++i)
    {
        vertices[i] = {{in[i].x, in[i].y, in[i].z}, (float)i};
        results[i].tag = -1.0f;
    }
    TransformPointsStrided(m, vertices, sizeof(Vertex), results, sizeof(Vertex), 7);
    for (int i = 0; i < 7; ++i)
    {
        const glm::vec4 expected = g * glm::vec4(ToGlm(in[i]), 1.0f);
        EXPECT_TRUE(Near(Vector3f(results[i].p), Vector3f(expected.x, expected.y, expected.z), 1e-5f));
        EXPECT_EQ(-1.0f, results[i].tag);
    }
    TransformDirectionsStrided(m, vertices, sizeof(Vertex), out, sizeof(Vector3f), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Near(out[i], FromGlm(glm::mat3(g) * ToGlm(in[i])), 1e-5f));

    // Nothing is written for a count of zero or less.
    out[0] = Vector3f(9, 9, 9);
    TransformPoints3x3(m, in, out, 0);
    TransformPointsStrided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), -1);
    EXPECT_EQ(Vector3f(9, 9, 9), out[0]);
}

TEST(Matrix4x4, PointAndVectorProducts)
{
    Random random;
    const Matrix4x4f m = random.Matrix(-3.0f, 3.0f);
    const Vector3f p = random.Vector(-5.0f, 5.0f);
    const glm::vec4 full = ToGlm(m) * glm::vec4(ToGlm(p), 1.0f);
    Vector3f projected;
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(p, &projected));
    EXPECT_TRUE(Near(projected, Vector3f(full.x, full.y, full.z) / full.w, 1e-4f));

    Matrix4x4f flat = Matrix4x4f::identity;
    flat.SetRow(3, Vector4f(0, 0, 0, 0));
    EXPECT_FALSE(flat.PerspectiveMultiplyPoint3(p, &projected));
    EXPECT_EQ(Vector3f::zero, projected);
}
