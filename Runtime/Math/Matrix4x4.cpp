#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Matrix3x3.h"

#if defined(__FMA__)
#include <immintrin.h>
#endif

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    SetColumn(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    std::memset(m_Data, 0, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndAxes(Vector3f::zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetIdentity();
    for (int j = 0; j < 3; ++j)
    {
        Get(0, j) = a[j];
        Get(1, j) = b[j];
        Get(2, j) = c[j];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                           const Vector3f& z)
{
    SetColumn(0, Vector4f(x, 0.0f));
    SetColumn(1, Vector4f(y, 0.0f));
    SetColumn(2, Vector4f(z, 0.0f));
    SetColumn(3, Vector4f(position, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    MultiplyMatrices4x4(*this, rhs, *this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[r + 4] *= s.y;
        m_Data[r + 8] *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        m_Data[r + 12] += m_Data[r] * t.x + m_Data[r + 4] * t.y + m_Data[r + 8] * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = r + 1; c < 4; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(3, 3) = 1.0f;
    return AdjustDepthRange(zNear, zFar);
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Half the angle in radians, in this order in single precision.
    float halfAngle = ((fovY * 0.5f) / 360.0f) * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (bottom + top) / (top - bottom);
    Get(3, 2) = -1.0f;
    return AdjustDepthRange(zNear, zFar);
}

namespace Matrix4x4Projection
{
// Row 3 is (0, 0, 0, 1): an orthographic projection; anything else is taken as perspective.
inline bool IsOrthographic(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    if (!Matrix4x4Projection::IsOrthographic(*this))
    {
        Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        Get(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    }
    else
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
    return *this;
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float expected = r == c ? 1.0f : 0.0f;
            // Written so that a NaN element fails.
            if (!(epsilon >= std::fabs(Get(r, c) - expected)))
                return false;
        }
    }
    return true;
}

namespace Matrix4x4Determinant
{
struct Permutation
{
    unsigned char column[4];
    signed char sign;
};

// The 24 permutations of four columns with their signs.
constexpr Permutation kPermutations[24] = {
    {{0, 1, 2, 3}, 1},  {{0, 1, 3, 2}, -1}, {{0, 2, 1, 3}, -1}, {{0, 2, 3, 1}, 1},  {{0, 3, 1, 2}, 1},
    {{0, 3, 2, 1}, -1}, {{1, 0, 2, 3}, -1}, {{1, 0, 3, 2}, 1},  {{1, 2, 0, 3}, 1},  {{1, 2, 3, 0}, -1},
    {{1, 3, 0, 2}, -1}, {{1, 3, 2, 0}, 1},  {{2, 0, 1, 3}, 1},  {{2, 0, 3, 1}, -1}, {{2, 1, 0, 3}, -1},
    {{2, 1, 3, 0}, 1},  {{2, 3, 0, 1}, 1},  {{2, 3, 1, 0}, -1}, {{3, 0, 1, 2}, -1}, {{3, 0, 2, 1}, 1},
    {{3, 1, 0, 2}, 1},  {{3, 1, 2, 0}, -1}, {{3, 2, 0, 1}, -1}, {{3, 2, 1, 0}, 1},
};
}

float Matrix4x4f::GetDeterminant() const
{
    double sum = 0.0;
    for (const Matrix4x4Determinant::Permutation& p : Matrix4x4Determinant::kPermutations)
    {
        double product = p.sign;
        for (int r = 0; r < 4; ++r)
            product *= (double)Get(r, p.column[r]);
        sum += product;
    }
    return (float)sum;
}

bool Matrix4x4f::ValidTRS() const
{
    return Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && std::fabs(Get(3, 3)) == 1.0f;
}

float Matrix4x4f::GetAxisXLength() const
{
    return Magnitude(GetAxisX());
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f* out) const
{
    Vector4f v = MultiplyVector4(Vector4f(p, 1.0f));
    if (std::fabs(v.w) > 1e-7f)
    {
        *out = Vector3f(v.x, v.y, v.z) / v.w;
        return true;
    }
    *out = Vector3f::zero;
    return false;
}

bool Matrix4x4f::operator==(const Matrix4x4f& m) const
{
    for (int i = 0; i < 16; ++i)
    {
        if (m_Data[i] != m.m_Data[i])
            return false;
    }
    return true;
}

void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
#if defined(__FMA__)
    const __m128 c0 = _mm_loadu_ps(lhs.m_Data);
    const __m128 c1 = _mm_loadu_ps(lhs.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(lhs.m_Data + 8);
    const __m128 c3 = _mm_loadu_ps(lhs.m_Data + 12);
    __m128 result[4];
    for (int j = 0; j < 4; ++j)
    {
        const __m128 r = _mm_loadu_ps(rhs.m_Data + 4 * j);
        __m128 sum = _mm_mul_ps(c0, _mm_shuffle_ps(r, r, 0x00));
        sum = _mm_fmadd_ps(c1, _mm_shuffle_ps(r, r, 0x55), sum);
        sum = _mm_fmadd_ps(c2, _mm_shuffle_ps(r, r, 0xAA), sum);
        sum = _mm_fmadd_ps(c3, _mm_shuffle_ps(r, r, 0xFF), sum);
        result[j] = sum;
    }
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(out.m_Data + 4 * j, result[j]);
#else
    float result[16];
    const float* a = lhs.m_Data;
    const float* b = rhs.m_Data;
    for (int j = 0; j < 4; ++j)
    {
        for (int i = 0; i < 4; ++i)
        {
            float sum = a[i] * b[4 * j];
            sum = std::fma(a[i + 4], b[4 * j + 1], sum);
            sum = std::fma(a[i + 8], b[4 * j + 2], sum);
            sum = std::fma(a[i + 12], b[4 * j + 3], sum);
            result[4 * j + i] = sum;
        }
    }
    std::memcpy(out.m_Data, result, sizeof(result));
#endif
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    Matrix4x4f result;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            float sum = lhs.Get(i, 0) * rhs.Get(0, j) + lhs.Get(i, 1) * rhs.Get(1, j) + lhs.Get(i, 2) * rhs.Get(2, j);
            result.Get(i, j) = j == 3 ? sum + lhs.Get(i, 3) : sum;
        }
    }
    result.SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    out = result;
}

void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    std::memcpy(destination.m_Data, source.m_Data, sizeof(destination.m_Data));
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

Vector3f GetLossyScale(const Matrix4x4f& m)
{
    Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    Vector3f scale(Magnitude(x), Magnitude(y), Magnitude(z));
    if (Matrix3x3f(m).GetDeterminant() < 0.0f)
        scale.x = -scale.x;
    return scale;
}

int ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    const float lengths[3] = {SqrMagnitude(m.GetAxisX()), SqrMagnitude(m.GetAxisY()), SqrMagnitude(m.GetAxisZ())};
    float minLength = lengths[0], maxLength = lengths[0];
    for (int i = 1; i < 3; ++i)
    {
        minLength = FloatMin(minLength, lengths[i]);
        maxLength = FloatMax(maxLength, lengths[i]);
    }
    if (minLength >= 1.0f - epsilon && maxLength <= 1.0f + epsilon)
        return kNoScaleTransform;
    if (minLength == 0.0f)
        return kNonUniformScaleTransform;
    if (std::sqrt(maxLength) / std::sqrt(minLength) < 1.0f + epsilon)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

FrustumPlanes DecomposeProjection(const Matrix4x4f& m)
{
    FrustumPlanes planes;
    if (Matrix4x4Projection::IsOrthographic(m))
    {
        planes.zNear = (m.Get(2, 3) + 1.0f) / m.Get(2, 2);
        planes.zFar = (m.Get(2, 3) - 1.0f) / m.Get(2, 2);
        planes.left = (-1.0f - m.Get(0, 3)) / m.Get(0, 0);
        planes.right = (1.0f - m.Get(0, 3)) / m.Get(0, 0);
        planes.bottom = (-1.0f - m.Get(1, 3)) / m.Get(1, 1);
        planes.top = (1.0f - m.Get(1, 3)) / m.Get(1, 1);
    }
    else
    {
        planes.zNear = m.Get(2, 3) / (m.Get(2, 2) - 1.0f);
        planes.zFar = m.Get(2, 3) / (m.Get(2, 2) + 1.0f);
        planes.left = planes.zNear * (m.Get(0, 2) - 1.0f) / m.Get(0, 0);
        planes.right = planes.zNear * (m.Get(0, 2) + 1.0f) / m.Get(0, 0);
        planes.bottom = planes.zNear * (m.Get(1, 2) - 1.0f) / m.Get(1, 1);
        planes.top = planes.zNear * (m.Get(1, 2) + 1.0f) / m.Get(1, 1);
    }
    return planes;
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    const Matrix3x3f m3(m);
    for (int i = 0; i < count; ++i)
        out[i] = m3.MultiplyVector3(in[i]);
}

namespace Matrix4x4Batch
{
// Applies transform to count vectors of three floats read and written at byte strides.
template <typename Transform>
void TransformStrided(const void* in, size_t inStride, void* out, size_t outStride, int count, Transform transform)
{
    const unsigned char* src = static_cast<const unsigned char*>(in);
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        float v[3];
        std::memcpy(v, src, sizeof(v));
        const Vector3f r = transform(Vector3f(v));
        std::memcpy(dst, r.GetPtr(), sizeof(v));
    }
}
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                                int count)
{
    Matrix4x4Batch::TransformStrided(in, inStride, out, outStride, count,
                                     [&m](const Vector3f& v) { return m.MultiplyVector3(v); });
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                            int count)
{
    Matrix4x4Batch::TransformStrided(in, inStride, out, outStride, count,
                                     [&m](const Vector3f& p) { return m.MultiplyPoint3(p); });
}
