#pragma once
// Shared helpers of the math tests: conversions to the reference libraries (GLM, Eigen), seeded
// random inputs and tolerance comparisons that print both values on failure.
#include <gtest/gtest.h>
#include <eigen3/Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <random>
#include <sstream>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace MathTest
{
inline glm::mat4 ToGlm(const Matrix4x4f& m)
{
    return glm::make_mat4(m.m_Data);
}

inline glm::mat3 ToGlm(const Matrix3x3f& m)
{
    return glm::make_mat3(m.m_Data);
}

inline glm::quat ToGlm(const Quaternionf& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}

inline glm::vec3 ToGlm(const Vector3f& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

inline Matrix4x4f FromGlm(const glm::mat4& m)
{
    return Matrix4x4f(glm::value_ptr(m));
}

inline Quaternionf FromGlm(const glm::quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

inline Vector3f FromGlm(const glm::vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

template <int N, typename Matrix>
Eigen::Matrix<double, N, N> ToEigenSquare(const Matrix& m)
{
    Eigen::Matrix<double, N, N> e;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            e(r, c) = m.Get(r, c);
    return e;
}

inline Eigen::Matrix3d ToEigen(const Matrix3x3f& m)
{
    return ToEigenSquare<3>(m);
}

inline Eigen::Matrix4d ToEigen(const Matrix4x4f& m)
{
    return ToEigenSquare<4>(m);
}

inline Eigen::Vector3d ToEigen(const Vector3f& v)
{
    return Eigen::Vector3d(v.x, v.y, v.z);
}

inline Eigen::Quaterniond ToEigen(const Quaternionf& q)
{
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}

inline Matrix3x3f FromEigen(const Eigen::Matrix3d& e)
{
    Matrix3x3f m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = (float)e(r, c);
    return m;
}

template <typename T>
std::string Describe(const T* values, int count)
{
    std::ostringstream s;
    s.precision(9);
    s << "(";
    for (int i = 0; i < count; ++i)
        s << (i ? ", " : "") << values[i];
    s << ")";
    return s.str();
}

// Element-wise |actual - expected| <= tolerance·(1 + |expected|).
inline ::testing::AssertionResult FloatsNear(const float* actual, const float* expected, int count, float tolerance)
{
    for (int i = 0; i < count; ++i)
    {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance * (1.0f + std::fabs(expected[i]))))
        {
            return ::testing::AssertionFailure() << "element " << i << " differs: actual " << Describe(actual, count)
                                                 << " expected " << Describe(expected, count);
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    return FloatsNear(actual.m_Data, expected.m_Data, 16, tolerance);
}

inline ::testing::AssertionResult Near(const Matrix4x4f& actual, const glm::mat4& expected, float tolerance)
{
    return FloatsNear(actual.m_Data, glm::value_ptr(expected), 16, tolerance);
}

inline ::testing::AssertionResult Near(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance)
{
    return FloatsNear(actual.m_Data, expected.m_Data, 9, tolerance);
}

inline ::testing::AssertionResult Near(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    return FloatsNear(actual.GetPtr(), expected.GetPtr(), 3, tolerance);
}

// The same rotation within tolerance (q and -q are equal).
inline ::testing::AssertionResult SameRotationNear(const Quaternionf& actual, const Quaternionf& expected,
                                                   float tolerance)
{
    if (FloatsNear(actual.GetPtr(), expected.GetPtr(), 4, tolerance))
        return ::testing::AssertionSuccess();
    const Quaternionf negated = -expected;
    if (FloatsNear(actual.GetPtr(), negated.GetPtr(), 4, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << Describe(actual.GetPtr(), 4) << " expected ±"
                                         << Describe(expected.GetPtr(), 4);
}

// Seeded random inputs, the same on every run.
class Random
{
public:
    explicit Random(unsigned seed = 12345) : m_Engine(seed) {}

    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }

    Vector3f Vector(float lo, float hi) { return Vector3f(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }

    Vector3f UnitVector()
    {
        for (;;)
        {
            Vector3f v = Vector(-1.0f, 1.0f);
            float length = Magnitude(v);
            if (length > 0.1f && length <= 1.0f)
                return v / length;
        }
    }

    Quaternionf Rotation()
    {
        std::normal_distribution<float> normal;
        Quaternionf q(normal(m_Engine), normal(m_Engine), normal(m_Engine), normal(m_Engine));
        return Normalize(q);
    }

    Matrix4x4f Matrix(float lo, float hi)
    {
        Matrix4x4f m;
        for (float& v : m.m_Data)
            v = Range(lo, hi);
        return m;
    }

    // A well-conditioned affine matrix: rotation, positive scale and translation.
    Matrix4x4f AffineMatrix()
    {
        Matrix4x4f m;
        m.SetTRS(Vector(-10.0f, 10.0f), Rotation(), Vector(0.5f, 3.0f));
        return m;
    }

private:
    std::mt19937 m_Engine;
};
}
