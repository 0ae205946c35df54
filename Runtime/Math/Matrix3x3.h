#pragma once
// 3x3 float matrix stored column by column: the element in row r and column c is m_Data[r + 3c].
// Vectors are columns: M·v.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
struct Quaternionf;

class Matrix3x3f
{
public:
    float m_Data[9];

    // Uninitialised, like a plain array; use identity, zero or a Set* call.
    Matrix3x3f() = default;
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                         float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    // The upper-left 3x3 of a 4x4 matrix.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[c * 3] = v.x;
        m_Data[c * 3 + 1] = v.y;
        m_Data[c * 3 + 2] = v.z;
    }
    Vector3f GetRow(int r) const { return Vector3f(m_Data[r], m_Data[r + 3], m_Data[r + 6]); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // Columns from three axes.
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Column c multiplied by s[c]: this = this·scale(s).
    Matrix3x3f& Scale(const Vector3f& s);
    Matrix3x3f& Transpose();
    // this = this·rhs.
    Matrix3x3f& operator*=(const Matrix3x3f& rhs);
    Matrix3x3f& operator*=(float s);

    // The 3x3 determinant in single precision.
    float GetDeterminant() const;
    // Inverse through the general 4x4 inversion; false (all zeros) when singular.
    bool Invert();
    // Invert, then transpose: the normal matrix of a non-uniformly scaled transform.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    // Transposed matrix times v (the inverse rotation for an orthonormal matrix).
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(Dot(GetColumn(0), v), Dot(GetColumn(1), v), Dot(GetColumn(2), v));
    }

    bool operator==(const Matrix3x3f& m) const;
    bool operator!=(const Matrix3x3f& m) const { return !(*this == m); }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Matrix3x3f Matrix3x3f::zero{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

inline Vector3f operator*(const Matrix3x3f& m, const Vector3f& v) { return m.MultiplyVector3(v); }
Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs);

// True when all nine elements differ by at most epsilon.
bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon = kCompareEpsilon);

// Rotation matrix of a unit quaternion (not normalised first).
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q);

// Rotation of Euler angles (radians) in the default order: Ry·Rx·Rz.
Matrix3x3f EulerToMatrix(const Vector3f& euler);
// Rotation by angle radians about a unit axis.
Matrix3x3f AxisAngleToMatrix(const Vector3f& axis, float angle);
// Rotation turning the unit vector from onto the unit vector to.
Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to);
// Rotation whose columns are x = normalised up × z, y = z × x, z = normalised forward. False with
// out the identity when forward is zero or parallel to up; false with out untouched when the
// resulting y is not unit length.
bool LookRotationMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
