// Matrix4x4f::GetRotation: the rotation part of an arbitrary matrix. Orthonormal and uniformly
// scaled matrices take a quick road; any other matrix (non-uniform scale, shear, mirroring, zero
// axes) goes through the polar decomposition, computed by the branch-light 3x3 singular value
// decomposition that uses Jacobi eigenanalysis with approximate Givens rotations followed by a
// Givens QR decomposition, rotations held as quaternions.
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Matrix4x4Rotation
{
constexpr float kGamma = 5.8284273f;    // 3 + 2·sqrt(2)
constexpr float kCosPiOver8 = 0.9238795f;
constexpr float kSinPiOver8 = 0.38268343f;
constexpr float kQREpsilon = 1e-15f;
constexpr int kJacobiSweeps = 5;

// 1/sqrt(x): the processor's estimate refined by two Newton steps.
inline float ReciprocalSqrt(float x)
{
#if defined(__SSE__)
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    float y = 1.0f / std::sqrt(x);
#endif
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

inline float TripleProduct(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2)
{
    return Dot(c2, Cross(c0, c1));
}

// One approximate Givens rotation of the symmetric matrix s in the (p, q) plane (a rotation about
// the remaining axis r): s = Gᵀ·s·G, and the accumulated rotation v = v·G.
void JacobiConjugation(float s[3][3], int p, int q, int r, Quaternionf& v)
{
    float ch = 2.0f * (s[p][p] - s[q][q]);
    float sh = s[p][q];
    if (kGamma * sh * sh < ch * ch)
    {
        const float w = ReciprocalSqrt(ch * ch + sh * sh);
        ch *= w;
        sh *= w;
    }
    else
    {
        ch = kCosPiOver8;
        sh = kSinPiOver8;
    }
    const float scale = ch * ch + sh * sh;
    const float a = (ch * ch - sh * sh) / scale;
    const float b = (2.0f * sh * ch) / scale;

    const float spp = s[p][p], spq = s[p][q], sqq = s[q][q], srp = s[r][p], srq = s[r][q];
    s[p][p] = a * (a * spp + b * spq) + b * (a * spq + b * sqq);
    s[p][q] = s[q][p] = a * (-b * spp + a * spq) + b * (-b * spq + a * sqq);
    s[q][q] = -b * (-b * spp + a * spq) + a * (-b * spq + a * sqq);
    s[r][p] = s[p][r] = a * srp + b * srq;
    s[r][q] = s[q][r] = -b * srp + a * srq;

    Quaternionf g(0.0f, 0.0f, 0.0f, ch);
    g[r] = sh;
    v = v * g;
}

// Exchanges two columns of b and of v when c holds, negating one so that v stays a rotation.
void ConditionalNegatedSwap(bool c, Matrix3x3f& b, Matrix3x3f& v, int i, int j)
{
    if (!c)
        return;
    const Vector3f bi = b.GetColumn(i), vi = v.GetColumn(i);
    b.SetColumn(i, b.GetColumn(j));
    b.SetColumn(j, -bi);
    v.SetColumn(i, v.GetColumn(j));
    v.SetColumn(j, -vi);
}

// Givens rotation (as the half-angle cosine and sine) that zeroes a2 against a1.
void QRGivensQuaternion(float a1, float a2, float& ch, float& sh)
{
    const float rho = std::sqrt(a1 * a1 + a2 * a2);
    sh = rho > kQREpsilon ? a2 : 0.0f;
    ch = std::fabs(a1) + FloatMax(rho, kQREpsilon);
    if (a1 < 0.0f)
    {
        const float t = sh;
        sh = ch;
        ch = t;
    }
    const float w = ReciprocalSqrt(ch * ch + sh * sh);
    ch *= w;
    sh *= w;
}

// Rows i and j of m replaced by (a·row i + b·row j, -b·row i + a·row j).
void RotateRows(Matrix3x3f& m, int i, int j, float a, float b)
{
    for (int c = 0; c < 3; ++c)
    {
        const float mi = m.Get(i, c), mj = m.Get(j, c);
        m.Get(i, c) = a * mi + b * mj;
        m.Get(j, c) = -b * mi + a * mj;
    }
}

// The rotation U·Vᵀ of the singular value decomposition A = U·Σ·Vᵀ.
Quaternionf PolarRotation(const Matrix3x3f& a)
{
    // Symmetric eigenanalysis of AᵀA.
    float s[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s[i][j] = Dot(a.GetColumn(i), a.GetColumn(j));
    Quaternionf qv = Quaternionf::identity();
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep)
    {
        JacobiConjugation(s, 0, 1, 2, qv);
        JacobiConjugation(s, 1, 2, 0, qv);
        JacobiConjugation(s, 2, 0, 1, qv);
    }

    // B = A·V with its columns by decreasing length.
    Matrix3x3f v = QuaternionToMatrix3x3(qv);
    Matrix3x3f b = a * v;
    float rho0 = SqrMagnitude(b.GetColumn(0)), rho1 = SqrMagnitude(b.GetColumn(1)), rho2 = SqrMagnitude(b.GetColumn(2));
    bool c = rho0 < rho1;
    ConditionalNegatedSwap(c, b, v, 0, 1);
    if (c)
        std::swap(rho0, rho1);
    c = rho0 < rho2;
    ConditionalNegatedSwap(c, b, v, 0, 2);
    if (c)
        std::swap(rho0, rho2);
    c = rho1 < rho2;
    ConditionalNegatedSwap(c, b, v, 1, 2);

    // QR decomposition of B by three Givens rotations: U = Q1·Q2·Q3.
    float ch, sh;
    QRGivensQuaternion(b.Get(0, 0), b.Get(1, 0), ch, sh);
    RotateRows(b, 0, 1, 1.0f - 2.0f * sh * sh, 2.0f * ch * sh);
    Quaternionf qu(0.0f, 0.0f, sh, ch);

    QRGivensQuaternion(b.Get(0, 0), b.Get(2, 0), ch, sh);
    RotateRows(b, 0, 2, 1.0f - 2.0f * sh * sh, 2.0f * ch * sh);
    qu = qu * Quaternionf(0.0f, -sh, 0.0f, ch);

    QRGivensQuaternion(b.Get(1, 1), b.Get(2, 1), ch, sh);
    RotateRows(b, 1, 2, 1.0f - 2.0f * sh * sh, 2.0f * ch * sh);
    qu = qu * Quaternionf(sh, 0.0f, 0.0f, ch);

    return MatrixToQuaternion(QuaternionToMatrix3x3(qu) * v.Transpose());
}
}

Quaternionf Matrix4x4f::GetRotation() const
{
    using namespace Matrix4x4Rotation;
    const Matrix3x3f a(*this);
    const Vector3f c0 = a.GetColumn(0), c1 = a.GetColumn(1), c2 = a.GetColumn(2);
    const float det = TripleProduct(c0, c1, c2);
    if (std::fabs(1.0f - det) < 0.000001f)
        return MatrixToQuaternion(a);

    if (std::fabs(det) > 0.000001f)
    {
        const Vector3f n0 = c0 * ReciprocalSqrt(SqrMagnitude(c0));
        const Vector3f n1 = c1 * ReciprocalSqrt(SqrMagnitude(c1));
        const Vector3f n2 = c2 * ReciprocalSqrt(SqrMagnitude(c2));
        if (std::fabs(TripleProduct(n0, n1, n2) - 1.0f) < 0.000001f)
        {
            Matrix3x3f normalized;
            normalized.SetAxes(n0, n1, n2);
            return MatrixToQuaternion(normalized);
        }
    }
    return PolarRotation(a);
}
