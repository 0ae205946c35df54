#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include "Runtime/Math/Tests/MathTestHelpers.h"

using namespace MathTest;

namespace
{
// The axis rotations of each order, first applied to last: 0 x, 1 y, 2 z.
const int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
const int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};

Eigen::Matrix3d ReferenceEulerMatrix(const Vector3f& euler, int order)
{
    Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
    for (int axis : kOrderAxes[order])
        m = Eigen::AngleAxisd(euler[axis], Eigen::Vector3d::Unit(axis)).toRotationMatrix() * m;
    return m;
}

::testing::AssertionResult RotationMatchesEigen(const Quaternionf& q, const Eigen::Matrix3d& expected, double tolerance)
{
    const Eigen::Matrix3d actual = ToEigen(q).toRotationMatrix();
    const double error = (actual - expected).cwiseAbs().maxCoeff();
    if (error <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotation differs by " << error << "\nactual\n"
                                         << actual << "\nexpected\n"
                                         << expected;
}
}

TEST(Quaternion, HamiltonProductMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Quaternionf a = random.Rotation(), b = random.Rotation(), c = random.Rotation();
        EXPECT_TRUE(SameRotationNear(a * b, FromGlm(ToGlm(a) * ToGlm(b)), 1e-6f));
        EXPECT_TRUE(SameRotationNear(QuaternionMultiply3(a, b, c), FromGlm(ToGlm(a) * ToGlm(b) * ToGlm(c)), 1e-6f));
        // a·b applies b first.
        const Vector3f v = random.Vector(-5.0f, 5.0f);
        EXPECT_TRUE(Near(RotateVectorByQuat(a * b, v), RotateVectorByQuat(a, RotateVectorByQuat(b, v)), 1e-5f));
        EXPECT_TRUE(Near(RotateVectorByQuat(a, v), FromGlm(ToGlm(a) * ToGlm(v)), 1e-5f));
        Quaternionf product = a;
        product *= b;
        EXPECT_EQ(a * b, product);
    }
}

TEST(Quaternion, ToMatrixMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Quaternionf q = random.Rotation();
        Matrix4x4f m4;
        QuaternionToMatrix4x4(q, m4);
        EXPECT_TRUE(Near(m4, glm::mat4_cast(ToGlm(q)), 1e-6f));
        EXPECT_TRUE(Near(QuaternionToMatrix3x3(q), Matrix3x3f(m4), 0.0f));
    }
}

TEST(Quaternion, EulerToQuaternionInEveryOrder)
{
    Random random;
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (int i = 0; i < 50; ++i)
        {
            const Vector3f euler = random.Vector(-4.0f, 4.0f);
            EXPECT_TRUE(RotationMatchesEigen(EulerToQuaternion(euler, order), ReferenceEulerMatrix(euler, order), 1e-5))
                << "order " << order;
        }
    }
    // The default order is z, x, y.
    const Vector3f euler(0.3f, -0.7f, 1.1f);
    EXPECT_EQ(EulerToQuaternion(euler, kOrderZXY), EulerToQuaternion(euler));
}

TEST(Quaternion, EulerToMatrixIsTheDefaultOrder)
{
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f euler = random.Vector(-4.0f, 4.0f);
        EXPECT_TRUE(Near(EulerToMatrix(euler), FromEigen(ReferenceEulerMatrix(euler, kOrderZXY)), 1e-6f));
    }
}

TEST(Quaternion, QuaternionToEulerRecoversAnglesInEveryOrder)
{
    Random random;
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        EXPECT_EQ(Vector3f::zero, QuaternionToEuler(Quaternionf::identity(), order)) << order;
        for (int i = 0; i < 200; ++i)
        {
            // Inside the principal ranges the angles themselves come back.
            Vector3f euler = random.Vector(-3.1f, 3.1f);
            euler[kMiddleAxis[order]] = random.Range(-1.5f, 1.5f);
            const Quaternionf q = EulerToQuaternion(euler, order);
            EXPECT_TRUE(Near(QuaternionToEuler(q, order), euler, 2e-4f)) << "order " << order;
            // Any rotation survives the round trip.
            const Quaternionf r = random.Rotation();
            EXPECT_TRUE(SameRotationNear(EulerToQuaternion(QuaternionToEuler(r, order), order), r, 1e-4f)) << order;
        }
    }
}

TEST(Quaternion, QuaternionToEulerAtThePoles)
{
    Random random;
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (float pole : {kPI * 0.5f, -kPI * 0.5f})
        {
            for (int i = 0; i < 20; ++i)
            {
                Vector3f euler = random.Vector(-3.0f, 3.0f);
                euler[kMiddleAxis[order]] = pole;
                const Quaternionf q = EulerToQuaternion(euler, order);
                const Vector3f back = QuaternionToEuler(q, order);
                EXPECT_NEAR(pole, back[kMiddleAxis[order]], 2e-3f) << order;
                // The first axis applied carries no angle; the rotation is kept.
                EXPECT_EQ(0.0f, back[kOrderAxes[order][0]]) << order;
                EXPECT_TRUE(RotationMatchesEigen(EulerToQuaternion(back, order), ReferenceEulerMatrix(euler, order), 1e-3))
                    << order;
            }
        }
    }
    // Order 4: a quarter turn about x, then about y.
    const Vector3f back = QuaternionToEuler(EulerToQuaternion(Vector3f(kPI * 0.5f, 0.4f, 0.0f), kOrderZXY), kOrderZXY);
    EXPECT_TRUE(Near(back, Vector3f(kPI * 0.5f, 0.4f, 0.0f), 2e-3f));
    const Vector3f upright = QuaternionToEuler(EulerToQuaternion(Vector3f(0, kPI * 0.5f, 0), kOrderZXY), kOrderZXY);
    EXPECT_TRUE(Near(upright, Vector3f(0, kPI * 0.5f, 0), 1e-6f));
}

TEST(Quaternion, AxisAngleConversionsMatchReference)
{
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        const Vector3f axis = random.UnitVector();
        const float angle = random.Range(-6.0f, 6.0f);
        const Eigen::Matrix3d expected = Eigen::AngleAxisd(angle, ToEigen(axis)).toRotationMatrix();
        EXPECT_TRUE(Near(AxisAngleToMatrix(axis, angle), FromEigen(expected), 1e-5f));
        const Quaternionf q = AxisAngleToQuaternion(axis, angle);
        EXPECT_TRUE(SameRotationNear(q, FromGlm(glm::angleAxis(angle, ToGlm(axis))), 1e-6f));

        Vector3f backAxis;
        float backAngle;
        QuaternionToAxisAngle(q, &backAxis, &backAngle);
        EXPECT_TRUE(RotationMatchesEigen(AxisAngleToQuaternion(backAxis, backAngle), expected, 1e-4));
    }
    Vector3f axis;
    float angle;
    QuaternionToAxisAngle(Quaternionf::identity(), &axis, &angle);
    EXPECT_EQ(Vector3f::xAxis, axis);
    EXPECT_EQ(0.0f, angle);
}

TEST(Quaternion, MatrixToQuaternionMatchesReference)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        const Quaternionf q = random.Rotation();
        const Eigen::Matrix3d m = ToEigen(q).toRotationMatrix();
        const Eigen::Quaterniond expected(m);
        const Quaternionf actual = MatrixToQuaternion(FromEigen(m));
        EXPECT_TRUE(SameRotationNear(actual, Quaternionf((float)expected.x(), (float)expected.y(), (float)expected.z(),
                                                         (float)expected.w()),
                                     1e-5f));
        EXPECT_NEAR(1.0f, Magnitude(actual), 1e-6f);
    }
    // Half turns take the branch of the largest diagonal element.
    struct Case
    {
        Matrix3x3f m;
        Quaternionf expected;
    };
    const Case cases[] = {
        {Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternionf(1, 0, 0, 0)},
        {Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternionf(0, 1, 0, 0)},
        {Matrix3x3f(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternionf(0, 0, 1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameRotationNear(MatrixToQuaternion(c.m), c.expected, 0.0f));
    // The 4x4 form reads the upper 3x3 only.
    Matrix4x4f m4(Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1));
    m4.SetPosition(Vector3f(5, 6, 7));
    EXPECT_TRUE(SameRotationNear(MatrixToQuaternion(m4), Quaternionf(0, 1, 0, 0), 0.0f));
}

TEST(Quaternion, SlerpMatchesReference)
{
    Random random;
    int spherical = 0, linear = 0;
    for (int i = 0; i < 400; ++i)
    {
        const Quaternionf a = random.Rotation(), b = random.Rotation();
        const float t = random.Range(0.0f, 1.0f);
        const Quaternionf actual = Slerp(a, b, t);
        if (std::fabs(Dot(a, b)) < 0.95f)
        {
            ++spherical;
            EXPECT_TRUE(SameRotationNear(actual, FromGlm(glm::slerp(ToGlm(a), ToGlm(b), t)), 1e-5f));
        }
        else
        {
            // Close rotations are interpolated linearly and normalised.
            ++linear;
            const Eigen::Vector4d ea(a.x, a.y, a.z, a.w);
            Eigen::Vector4d eb(b.x, b.y, b.z, b.w);
            if (ea.dot(eb) < 0)
                eb = -eb;
            const Eigen::Vector4d expected = (ea + (eb - ea) * t).normalized();
            EXPECT_TRUE(SameRotationNear(actual, Quaternionf(expected[0], expected[1], expected[2], expected[3]), 1e-6f));
        }
    }
    EXPECT_GT(spherical, 100);
    // Force a few close pairs for the linear branch.
    for (int i = 0; i < 20; ++i)
    {
        const Quaternionf a = random.Rotation();
        const Quaternionf b = a * AxisAngleToQuaternion(random.UnitVector(), 0.3f);
        const Quaternionf actual = Slerp(a, b, 0.5f);
        // The normalised linear result stays within a small angle of the spherical one.
        EXPECT_LT(AngularDistance(actual, FromGlm(glm::slerp(ToGlm(a), ToGlm(b), 0.5f))), 1e-3f);
        if (std::fabs(Dot(a, b)) >= 0.95f)
            ++linear;
    }
    EXPECT_GT(linear, 0);
}

TEST(Quaternion, SlerpEdgeCases)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // q and -q are the same rotation: the negation makes them equal and the result is q.
    EXPECT_TRUE(CompareApproximately(q, Slerp(q, -q, 0.5f), 1e-6f));
    // t is not clamped: t = 2 doubles the turn.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f::yAxis, 1.2f);
    EXPECT_TRUE(SameRotationNear(Slerp(Quaternionf::identity(), turn, 2.0f), AxisAngleToQuaternion(Vector3f::yAxis, 2.4f),
                                 1e-5f));
    EXPECT_TRUE(SameRotationNear(Slerp(Quaternionf::identity(), turn, -1.0f),
                                 AxisAngleToQuaternion(Vector3f::yAxis, -1.2f), 1e-5f));
    // Endpoints.
    EXPECT_TRUE(SameRotationNear(Slerp(q, turn, 0.0f), q, 1e-6f));
    EXPECT_TRUE(SameRotationNear(Slerp(q, turn, 1.0f), turn, 1e-6f));
    // Normalised linear interpolation.
    EXPECT_TRUE(SameRotationNear(Lerp(Quaternionf::identity(), turn, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, 0.6f),
                                 1e-6f));
}

TEST(Quaternion, AngularDistanceMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Quaternionf a = random.Rotation(), b = random.Rotation();
        EXPECT_NEAR(AngularDistance(a, b), ToEigen(a).angularDistance(ToEigen(b)), 2e-3);
    }
    // Nearly identical rotations must not produce NaN from a dot product above 1.
    const Quaternionf q = Normalize(Quaternionf(0.3f, 0.3f, 0.3f, 0.3f));
    EXPECT_EQ(0.0f, AngularDistance(q, q * 1.0000001f));
}

TEST(Quaternion, FromToRotation)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f from = random.Vector(-5.0f, 5.0f), to = random.Vector(-5.0f, 5.0f);
        const Quaternionf q = FromToRotation(from, to);
        EXPECT_TRUE(Near(RotateVectorByQuat(q, Normalize(from)), Normalize(to), 1e-5f));
        // The shortest arc: the turn about from × to by the angle between them, in double precision.
        const Eigen::Vector3d a = ToEigen(from), b = ToEigen(to), axis = a.cross(b);
        const Eigen::Quaterniond expected(Eigen::AngleAxisd(std::atan2(axis.norm(), a.dot(b)), axis.normalized()));
        EXPECT_TRUE(SameRotationNear(q, Quaternionf(expected.x(), expected.y(), expected.z(), expected.w()), 1e-4f));
    }
    // Opposite x directions: the half turn about y.
    EXPECT_TRUE(Near(FromToRotationMatrix(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)), Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1),
                     1e-7f));
    // Opposite general directions: a half turn that maps from onto to.
    const Vector3f from = Normalize(Vector3f(1, 2, 3));
    const Matrix3x3f half = FromToRotationMatrix(from, -from);
    EXPECT_TRUE(Near(half.MultiplyVector3(from), -from, 1e-6f));
    EXPECT_NEAR(1.0f, half.GetDeterminant(), 1e-5f);
    // Equal directions and degenerate vectors give the identity.
    EXPECT_TRUE(Near(FromToRotationMatrix(from, from), Matrix3x3f::identity, 0.0f));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f::zero, Vector3f::xAxis));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f::xAxis, Vector3f(0, 0.000001f, 0)));
}

TEST(Quaternion, LookRotationMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f forward = random.Vector(-5.0f, 5.0f), up = random.Vector(-5.0f, 5.0f);
        Quaternionf q;
        ASSERT_TRUE(LookRotation(forward, up, &q));
        EXPECT_TRUE(SameRotationNear(q, FromGlm(glm::quatLookAtLH(glm::normalize(ToGlm(forward)), ToGlm(up))), 1e-5f));
        EXPECT_TRUE(Near(RotateVectorByQuat(q, Vector3f::zAxis), Normalize(forward), 1e-5f));
    }
}

TEST(Quaternion, LookRotationDegenerateInputs)
{
    struct Case
    {
        const char* name;
        Vector3f forward, up;
    };
    const Case cases[] = {
        {"zero forward", Vector3f::zero, Vector3f::yAxis},
        {"tiny forward", Vector3f(0, 0, 0.000001f), Vector3f::yAxis},
        {"forward along up", Vector3f(0, 3, 0), Vector3f::yAxis},
        {"forward against up", Vector3f(0, -3, 0), Vector3f::yAxis},
        {"zero up", Vector3f::zAxis, Vector3f::zero},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m = Matrix3x3f::zero;
        EXPECT_FALSE(LookRotationMatrix(c.forward, c.up, &m)) << c.name;
        EXPECT_EQ(Matrix3x3f::identity, m) << c.name;
        Quaternionf q(1, 2, 3, 4);
        EXPECT_FALSE(LookRotation(c.forward, c.up, &q)) << c.name;
        EXPECT_EQ(Quaternionf(1, 2, 3, 4), q) << c.name; // untouched
    }
}

TEST(Quaternion, DegenerateQuaternions)
{
    const Quaternionf zero(0, 0, 0, 0);
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(zero));
    EXPECT_EQ(Quaternionf::identity(), Inverse(zero));
    EXPECT_EQ(Quaternionf::identity(), Lerp(zero, zero, 0.5f));
    const Quaternionf q(0, 0, 0, 2);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0.5f), Inverse(q));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), NormalizeSafe(q));
    Random random;
    const Quaternionf r = random.Rotation();
    EXPECT_TRUE(SameRotationNear(r * Inverse(r), Quaternionf::identity(), 1e-6f));
}

TEST(Matrix3x3, InverseMatchesReference)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        Matrix3x3f m(random.Matrix(-5.0f, 5.0f));
        if (std::fabs(ToEigen(m).determinant()) < 1.0)
            continue;
        Matrix3x3f inverse = m;
        ASSERT_TRUE(inverse.Invert());
        EXPECT_TRUE(Near(inverse, FromEigen(ToEigen(m).inverse()), 1e-4f));
        Matrix3x3f normalMatrix = m;
        ASSERT_TRUE(normalMatrix.InvertTranspose());
        const glm::mat3 expected = glm::inverseTranspose(ToGlm(m));
        EXPECT_TRUE(FloatsNear(normalMatrix.m_Data, glm::value_ptr(expected), 9, 1e-4f));
    }
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 0);
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(Matrix3x3f::zero, singular);
}

TEST(Matrix3x3, ProductsScaleAndTranspose)
{
    Random random;
    const Matrix3x3f a(random.Matrix(-2.0f, 2.0f)), b(random.Matrix(-2.0f, 2.0f));
    const glm::mat3 expected = ToGlm(a) * ToGlm(b);
    EXPECT_TRUE(FloatsNear((a * b).m_Data, glm::value_ptr(expected), 9, 1e-6f));
    Matrix3x3f inPlace = a;
    inPlace *= b;
    EXPECT_EQ(a * b, inPlace);
    Matrix3x3f scaled = a;
    scaled.Scale(Vector3f(2, 3, 4));
    EXPECT_EQ(a.GetColumn(1) * 3.0f, scaled.GetColumn(1));
    Matrix3x3f transposed = a;
    transposed.Transpose();
    EXPECT_EQ(a.GetRow(2), transposed.GetColumn(2));
    const Vector3f v(1, -2, 3);
    EXPECT_TRUE(Near(a.MultiplyVector3Transpose(v), transposed.MultiplyVector3(v), 1e-6f));
}
