#pragma once
// 4x4 float matrix stored column by column: the element in row r and column c is m_Data[r + 4c].
// Columns 0 to 2 hold the images of the x, y and z axes, column 3 the translation; an affine
// matrix has row 3 equal to (0, 0, 0, 1). Points are columns, p' = M·p, so in A·B B applies first.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

class Matrix3x3f;

// Extents of a projection's view volume on the near plane, and its near and far distances.
struct FrustumPlanes
{
    float left, right, bottom, top, zNear, zFar;
};

// Scale classes of ComputeTransformType. kOddNegativeScaleTransform is set by the transform code.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

class Matrix4x4f
{
public:
    float m_Data[16];

    // Uninitialised, like a plain array; use identity or a Set* call.
    Matrix4x4f() = default;
    // Sixteen floats in storage (column) order.
    explicit Matrix4x4f(const float data[16]);
    // The 3x3 in the upper left, zero translation, row 3 (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& m);
    constexpr Matrix4x4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m_Data{m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33}
    {
    }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector4f GetColumn(int c) const { return Vector4f(m_Data[c * 4], m_Data[c * 4 + 1], m_Data[c * 4 + 2], m_Data[c * 4 + 3]); }
    void SetColumn(int c, const Vector4f& v)
    {
        m_Data[c * 4] = v.x;
        m_Data[c * 4 + 1] = v.y;
        m_Data[c * 4 + 2] = v.z;
        m_Data[c * 4 + 3] = v.w;
    }
    Vector4f GetRow(int r) const { return Vector4f(m_Data[r], m_Data[r + 4], m_Data[r + 8], m_Data[r + 12]); }
    void SetRow(int r, const Vector4f& v)
    {
        m_Data[r] = v.x;
        m_Data[r + 4] = v.y;
        m_Data[r + 8] = v.z;
        m_Data[r + 12] = v.w;
    }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }

    // Construction. Each returns *this.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    // Columns 0 to 2 from the axes, zero translation, row 3 (0, 0, 0, 1).
    Matrix4x4f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rows 0 to 2 of the upper 3x3, zero translation, row 3 (0, 0, 0, 1).
    Matrix4x4f& SetRows(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    // T·R.
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    // T·R·S.
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // (T·R)⁻¹ = R⁻¹·T⁻¹ for a unit rotation.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);

    // In-place changes.
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);
    // this = this·scale(s): columns 0 to 2 multiplied by s.x, s.y, s.z.
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this·translate(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();

    // Projections: clip-space z from -1 (near) to +1 (far), the camera looking down -z.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // fovY in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // Replaces the depth terms m[2][2] and m[2][3] for new near and far planes.
    Matrix4x4f& AdjustDepthRange(float zNear, float zFar);

    // Inverse of an affine matrix (row 3 ignored, out's row 3 (0, 0, 0, 1)); false with out all
    // zeros when the upper 3x3 is singular. in and out may be the same matrix.
    static bool Invert_General3D(const Matrix4x4f& in, Matrix4x4f& out);

    // Queries.
    bool IsIdentity(float epsilon = 0.00001f) const;
    // Full determinant, accumulated in double precision.
    float GetDeterminant() const;
    // Row 3 is (0, 0, 0, ±1).
    bool ValidTRS() const;
    float GetAxisXLength() const;
    // The rotation of the matrix with scale and shear removed (always a unit quaternion).
    Quaternionf GetRotation() const;

    // Affine transform of a point (row 3 ignored).
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // Upper 3x3 times a direction.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full projective transform of a point; false (out zero) when |w| is below 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f* out) const;

    bool operator==(const Matrix4x4f& m) const;
    bool operator!=(const Matrix4x4f& m) const { return !(*this == m); }

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// out = lhs·rhs. Column j of out is the sum over k = 0..3 of column k of lhs times rhs[k][j],
// accumulated in that order with fused multiply-add. out may alias either operand.
void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
inline Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(lhs, rhs, out);
    return out;
}
// Product of two affine matrices ignoring their row 3; out's row 3 is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
void CopyMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);

// General inverse by Gauss-Jordan elimination with partial pivoting; false with out all zeros when
// singular. in and out may be the same matrix.
bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out);

// Rotation matrix of a unit quaternion (not normalised first), zero translation.
inline void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    m = Matrix4x4f(1.0f - (q.y * y2 + q.z * z2), q.x * y2 - q.w * z2, q.x * z2 + y2 * q.w, 0.0f,
                   q.x * y2 + q.w * z2, 1.0f - (q.x * x2 + q.z * z2), q.y * z2 - x2 * q.w, 0.0f,
                   q.x * z2 - y2 * q.w, q.y * z2 + x2 * q.w, 1.0f - (q.x * x2 + q.y * y2), 0.0f,
                   0.0f, 0.0f, 0.0f, 1.0f);
}

inline Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    QuaternionToMatrix4x4(rotation, *this);
    SetPosition(position);
    return *this;
}

inline Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    *this = Matrix4x4f((1.0f - (q.y * y2 + q.z * z2)) * scale.x, (q.x * y2 - q.w * z2) * scale.y,
                       (q.x * z2 + y2 * q.w) * scale.z, position.x,
                       (q.x * y2 + q.w * z2) * scale.x, (1.0f - (q.x * x2 + q.z * z2)) * scale.y,
                       (q.y * z2 - x2 * q.w) * scale.z, position.y,
                       (q.x * z2 - y2 * q.w) * scale.x, (q.y * z2 + x2 * q.w) * scale.y,
                       (1.0f - (q.x * x2 + q.y * y2)) * scale.z, position.z,
                       0.0f, 0.0f, 0.0f, 1.0f);
    return *this;
}

// True when all sixteen elements differ by at most epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = kCompareEpsilon);

// Lengths of the axes; x negated when the upper 3x3 mirrors (negative determinant).
Vector3f GetLossyScale(const Matrix4x4f& m);

// Scale class of the upper 3x3: kNoScaleTransform, kUniformScaleTransform or
// kNonUniformScaleTransform.
int ComputeTransformType(const Matrix4x4f& m, float epsilon = 0.00001f);

// Near and far distances and near-plane extents of an orthographic or perspective projection.
FrustumPlanes DecomposeProjection(const Matrix4x4f& m);

// out[i] = upper 3x3 of m times in[i], for count packed vectors (nothing for count <= 0).
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// Upper 3x3 of m applied to count directions read and written at byte strides.
void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                                int count);
// Affine transform (upper 3x4, no division by w) of count points read and written at byte strides.
void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, void* out, size_t outStride,
                            int count);
