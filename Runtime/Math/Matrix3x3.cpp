#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
    {
        m_Data[c * 3] *= s[c];
        m_Data[c * 3 + 1] *= s[c];
        m_Data[c * 3 + 2] *= s[c];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = r + 1; c < 3; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    }
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs)
{
    Matrix3x3f out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
    return out;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    *this = *this * rhs;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& v : m_Data)
        v *= s;
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * (Get(1, 1) * Get(2, 2) - Get(1, 2) * Get(2, 1)) -
           Get(0, 1) * (Get(1, 0) * Get(2, 2) - Get(1, 2) * Get(2, 0)) +
           Get(0, 2) * (Get(1, 0) * Get(2, 1) - Get(1, 1) * Get(2, 0));
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    bool ok = InvertMatrix4x4_Full(m, m);
    *this = Matrix3x3f(m);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    bool ok = Invert();
    Transpose();
    return ok;
}

bool Matrix3x3f::operator==(const Matrix3x3f& m) const
{
    for (int i = 0; i < 9; ++i)
    {
        if (m_Data[i] != m.m_Data[i])
            return false;
    }
    return true;
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float epsilon)
{
    for (int i = 0; i < 9; ++i)
    {
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    Matrix4x4f rotation;
    QuaternionToMatrix4x4(q, rotation);
    m = Matrix3x3f(rotation);
}

Matrix3x3f QuaternionToMatrix3x3(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m;
}

Matrix3x3f EulerToMatrix(const Vector3f& euler)
{
    const float cx = std::cos(euler.x), sx = std::sin(euler.x);
    const float cy = std::cos(euler.y), sy = std::sin(euler.y);
    const float cz = std::cos(euler.z), sz = std::sin(euler.z);
    Matrix3x3f m;
    m.Get(0, 0) = cy * cz + sx * sy * sz;
    m.Get(0, 1) = sy * sx * cz - cy * sz;
    m.Get(0, 2) = cx * sy;
    m.Get(1, 0) = cx * sz;
    m.Get(1, 1) = cx * cz;
    m.Get(1, 2) = -sx;
    m.Get(2, 0) = sx * cy * sz - sy * cz;
    m.Get(2, 1) = sx * cy * cz + sy * sz;
    m.Get(2, 2) = cx * cy;
    return m;
}

Matrix3x3f AxisAngleToMatrix(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Matrix3x3f m;
    m.Get(0, 0) = c + t * x * x;
    m.Get(0, 1) = t * x * y - s * z;
    m.Get(0, 2) = t * x * z + s * y;
    m.Get(1, 0) = t * x * y + s * z;
    m.Get(1, 1) = c + t * y * y;
    m.Get(1, 2) = t * y * z - s * x;
    m.Get(2, 0) = t * x * z - s * y;
    m.Get(2, 1) = t * y * z + s * x;
    m.Get(2, 2) = c + t * z * z;
    return m;
}

Matrix3x3f FromToRotationMatrix(const Vector3f& from, const Vector3f& to)
{
    const double kParallel = 0.9999990000000025;
    const float e = Dot(from, to);
    Matrix3x3f m;
    if ((double)e > kParallel)
        return Matrix3x3f::identity;

    if ((double)e < -kParallel)
    {
        // Opposite directions: a half turn about an axis perpendicular to from.
        Vector3f u = from.y * from.y + from.z * from.z < 0.000001f ? Vector3f(-from.z, 0.0f, from.x)
                                                                  : Vector3f(0.0f, from.z, -from.y);
        u = Normalize(u);
        const Vector3f v = Cross(u, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) = v[r] * v[c] - from[r] * from[c] - u[r] * u[c];
        return m;
    }

    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    m.Get(0, 0) = e + h * v.x * v.x;
    m.Get(1, 1) = e + h * v.y * v.y;
    m.Get(2, 2) = e + h * v.z * v.z;
    m.Get(0, 1) = h * v.x * v.y - v.z;
    m.Get(1, 0) = h * v.x * v.y + v.z;
    m.Get(0, 2) = h * v.x * v.z + v.y;
    m.Get(2, 0) = h * v.x * v.z - v.y;
    m.Get(1, 2) = h * v.y * v.z - v.x;
    m.Get(2, 1) = h * v.y * v.z + v.x;
    return m;
}

bool LookRotationMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 0.00001f)
    {
        *out = Matrix3x3f::identity;
        return false;
    }
    const Vector3f z = forward / forwardLength;
    Vector3f x = Cross(up, z);
    const float xLength = Magnitude(x);
    if (xLength < 0.00001f)
    {
        *out = Matrix3x3f::identity;
        return false;
    }
    x = x / xLength;
    const Vector3f y = Cross(z, x);
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;
    out->SetAxes(x, y, z);
    return true;
}
