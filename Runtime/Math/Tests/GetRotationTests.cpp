// The rotation part of arbitrary matrices: orthonormal and uniformly scaled matrices directly,
// everything else through the polar decomposition, checked against a double-precision SVD.
#include "Runtime/Math/Tests/MathTestHelpers.h"

using namespace MathTest;

namespace
{
// The rotation of the polar decomposition A = R·P by singular value decomposition: R = U·Vᵀ.
Eigen::Matrix3d ReferencePolarRotation(const Eigen::Matrix3d& a)
{
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    return svd.matrixU() * svd.matrixV().transpose();
}

Quaternionf ToQuaternion(const Eigen::Matrix3d& m)
{
    const Eigen::Quaterniond q(m);
    return Quaternionf((float)q.x(), (float)q.y(), (float)q.z(), (float)q.w());
}
}

TEST(GetRotation, RotationAndUniformScale)
{
    Random random;
    for (int i = 0; i < 100; ++i)
    {
        const Quaternionf q = random.Rotation();
        const float scale = random.Range(0.1f, 10.0f);
        Matrix4x4f m;
        m.SetTRS(random.Vector(-10.0f, 10.0f), q, Vector3f(scale, scale, scale));
        EXPECT_TRUE(SameRotationNear(m.GetRotation(), q, 1e-5f));
        m.SetTR(Vector3f::zero, q);
        EXPECT_TRUE(SameRotationNear(m.GetRotation(), q, 1e-5f));
    }
    Matrix4x4f m;
    const Quaternionf q = AxisAngleToQuaternion(Vector3f::yAxis, 0.8f);
    m.SetTRS(Vector3f(1, 2, 3), q, Vector3f(2, 2, 2));
    EXPECT_TRUE(SameRotationNear(m.GetRotation(), q, 1e-6f));
}

TEST(GetRotation, NonUniformScaleWithoutRotationIsIdentity)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1, 2, 3));
    EXPECT_TRUE(SameRotationNear(m.GetRotation(), Quaternionf::identity(), 1e-6f));
    Random random;
    for (int i = 0; i < 50; ++i)
    {
        const Quaternionf q = random.Rotation();
        m.SetTRS(Vector3f::zero, q, random.Vector(0.2f, 5.0f));
        EXPECT_TRUE(SameRotationNear(m.GetRotation(), q, 2e-4f));
    }
}

TEST(GetRotation, ShearedMatricesMatchPolarDecomposition)
{
    Random random;
    for (int i = 0; i < 200; ++i)
    {
        // Rotation times a symmetric positive definite stretch: shear in every direction.
        Eigen::Matrix3d b;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                b(r, c) = random.Range(-1.0f, 1.0f);
        const Eigen::Matrix3d stretch = b * b.transpose() + Eigen::Matrix3d::Identity() * 0.5;
        const Eigen::Matrix3d rotation = ToEigen(random.Rotation()).toRotationMatrix();
        const Matrix3x3f a = FromEigen(rotation * stretch);
        Matrix4x4f m(a);
        const Eigen::Matrix3d expected = ReferencePolarRotation(ToEigen(a));
        EXPECT_TRUE(SameRotationNear(m.GetRotation(), ToQuaternion(expected), 2e-4f)) << i;
    }
}

TEST(GetRotation, DegenerateMatricesStillGiveUnitQuaternions)
{
    struct Case
    {
        const char* name;
        Matrix3x3f m;
    };
    const Case cases[] = {
        {"zero column", Matrix3x3f(1, 0, 0, 0, 0, 0, 0, 0, 1)},
        {"zero matrix", Matrix3x3f::zero},
        {"mirror", Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, 1)},
        {"rank one", Matrix3x3f(1, 2, 3, 2, 4, 6, 3, 6, 9)},
        {"tiny", Matrix3x3f(1e-20f, 0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f)},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = Matrix4x4f(c.m).GetRotation();
        EXPECT_TRUE(IsFinite(q)) << c.name;
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-5f) << c.name;
    }
    // A zero axis beside two orthonormal ones keeps their rotation.
    const Quaternionf zeroColumn = Matrix4x4f(Matrix3x3f(1, 0, 0, 0, 0, 0, 0, 0, 1)).GetRotation();
    EXPECT_TRUE(SameRotationNear(zeroColumn, Quaternionf::identity(), 1e-4f));
}
