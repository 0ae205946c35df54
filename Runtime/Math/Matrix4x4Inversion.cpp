// The two inversions of Matrix4x4f: the general Gauss-Jordan inverse and the affine inverse.
#include "Runtime/Math/Matrix4x4.h"
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Matrix4x4Inversion
{
inline bool Fail(Matrix4x4f& out)
{
    out.SetZero();
    return false;
}


#if defined(__SSE2__)
// The augmented rows live in registers: m_Left[i] is row i of the input side, m_Right[i] row i of
// the identity side.
struct Rows
{
    __m128 m_Left[4];
    __m128 m_Right[4];
};

template <int K>
inline __m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(K, K, K, K));
}

// Exchanges rows I - 1 and I when |row I [K]| > |row I - 1 [K]| (a tie keeps the upper row). A
// branch rather than a select: the swaps of a caller's matrices repeat from call to call, and a
// predicted branch does not hold up the elimination that follows.
template <int K, int I>
inline void BubbleUp(Rows& rows)
{
    const float upper = std::fabs(_mm_cvtss_f32(Broadcast<K>(rows.m_Left[I - 1])));
    const float lower = std::fabs(_mm_cvtss_f32(Broadcast<K>(rows.m_Left[I])));
    if (lower > upper)
    {
        std::swap(rows.m_Left[I - 1], rows.m_Left[I]);
        std::swap(rows.m_Right[I - 1], rows.m_Right[I]);
    }
}

// Row I loses pivot row K times factor (its element over the pivot). In the identity half, columns where
// the pivot row holds 0 are skipped (subtracting a zero product would only flip the sign of a
// zero); the input half is updated in full, as its columns up to K are never read again.
template <int K, int I>
inline void EliminateRow(Rows& rows, __m128 factor, __m128 nonZero)
{
    rows.m_Left[I] = _mm_sub_ps(rows.m_Left[I], _mm_mul_ps(factor, rows.m_Left[K]));
    rows.m_Right[I] = _mm_sub_ps(rows.m_Right[I], _mm_and_ps(nonZero, _mm_mul_ps(factor, rows.m_Right[K])));
}

// Partial pivoting on column K (the largest magnitude bubbles up from the bottom), then
// elimination below the pivot. False for a zero or NaN pivot.
template <int K>
inline bool EliminateColumn(Rows& rows)
{
    if constexpr (K < 3)
        BubbleUp<K, 3>(rows);
    if constexpr (K < 2)
        BubbleUp<K, 2>(rows);
    if constexpr (K < 1)
        BubbleUp<K, 1>(rows);
    const __m128 pivot = Broadcast<K>(rows.m_Left[K]);
    if (!(std::fabs(_mm_cvtss_f32(pivot)) > 0.0f))
        return false;
    const __m128 nonZero = _mm_cmpneq_ps(rows.m_Right[K], _mm_setzero_ps());
    if constexpr (K < 1)
        EliminateRow<K, 1>(rows, _mm_div_ps(Broadcast<K>(rows.m_Left[1]), pivot), nonZero);
    if constexpr (K < 2)
        EliminateRow<K, 2>(rows, _mm_div_ps(Broadcast<K>(rows.m_Left[2]), pivot), nonZero);
    EliminateRow<K, 3>(rows, _mm_div_ps(Broadcast<K>(rows.m_Left[3]), pivot), nonZero);
    return true;
}

// Row I loses pivot row K (already divided by its pivot) times its element in column K.
template <int K, int I>
inline void RemoveColumn(Rows& rows)
{
    rows.m_Right[I] = _mm_sub_ps(rows.m_Right[I], _mm_mul_ps(rows.m_Right[K], Broadcast<K>(rows.m_Left[I])));
}

// The reciprocals of the four pivots (row K, column K), in one division.
inline __m128 PivotReciprocals(const Rows& rows)
{
    const __m128 first = _mm_move_ss(rows.m_Left[1], rows.m_Left[0]);
    const __m128 last = _mm_shuffle_ps(rows.m_Left[2], rows.m_Left[3], _MM_SHUFFLE(3, 3, 2, 2));
    return _mm_div_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(first, last, _MM_SHUFFLE(2, 0, 1, 0)));
}

// Divides pivot row K by its pivot and removes its column from the rows above.
template <int K>
inline void SubstituteBack(Rows& rows, __m128 reciprocals)
{
    rows.m_Right[K] = _mm_mul_ps(rows.m_Right[K], Broadcast<K>(reciprocals));
    if constexpr (K > 0)
        RemoveColumn<K, 0>(rows);
    if constexpr (K > 1)
        RemoveColumn<K, 1>(rows);
    if constexpr (K > 2)
        RemoveColumn<K, 2>(rows);
}
#else
inline void SwapRowsIf(bool swap, float*& upper, float*& lower)
{
    float* const a = upper;
    float* const b = lower;
    upper = swap ? b : a;
    lower = swap ? a : b;
}
#endif
}

bool InvertMatrix4x4_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    using namespace Matrix4x4Inversion;
#if defined(__SSE2__)
    Rows rows;
    for (int i = 0; i < 4; ++i)
        rows.m_Left[i] = _mm_loadu_ps(in.m_Data + 4 * i);
    _MM_TRANSPOSE4_PS(rows.m_Left[0], rows.m_Left[1], rows.m_Left[2], rows.m_Left[3]);
    rows.m_Right[0] = _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f);
    rows.m_Right[1] = _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f);
    rows.m_Right[2] = _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f);
    rows.m_Right[3] = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);

    if (!EliminateColumn<0>(rows) || !EliminateColumn<1>(rows) || !EliminateColumn<2>(rows))
        return Fail(out);
    if (!(std::fabs(_mm_cvtss_f32(Broadcast<3>(rows.m_Left[3]))) > 0.0f))
        return Fail(out);
    const __m128 reciprocals = PivotReciprocals(rows);
    SubstituteBack<3>(rows, reciprocals);
    SubstituteBack<2>(rows, reciprocals);
    SubstituteBack<1>(rows, reciprocals);
    SubstituteBack<0>(rows, reciprocals);

    // The right halves, in pivot order, are the rows of the inverse.
    _MM_TRANSPOSE4_PS(rows.m_Right[0], rows.m_Right[1], rows.m_Right[2], rows.m_Right[3]);
    for (int i = 0; i < 4; ++i)
        _mm_storeu_ps(out.m_Data + 4 * i, rows.m_Right[i]);
    return true;
#else
    float storage[4][8];
    float* rows[4];
    for (int r = 0; r < 4; ++r)
    {
        rows[r] = storage[r];
        for (int c = 0; c < 4; ++c)
        {
            storage[r][c] = in.Get(r, c);
            storage[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    }
    // Forward elimination with partial pivoting, as in the vector form above.
    for (int pivot = 0; pivot < 3; ++pivot)
    {
        for (int i = 3; i > pivot; --i)
            SwapRowsIf(std::fabs(rows[i][pivot]) > std::fabs(rows[i - 1][pivot]), rows[i - 1], rows[i]);
        const float* p = rows[pivot];
        if (!(std::fabs(p[pivot]) > 0.0f))
            return Fail(out);
        for (int i = pivot + 1; i < 4; ++i)
        {
            const float factor = rows[i][pivot] / p[pivot];
            for (int c = pivot + 1; c < 8; ++c)
            {
                if (c < 4 || p[c] != 0.0f)
                    rows[i][c] -= factor * p[c];
            }
        }
    }
    if (!(std::fabs(rows[3][3]) > 0.0f))
        return Fail(out);
    // Back substitution from the last row upwards.
    for (int pivot = 3; pivot >= 0; --pivot)
    {
        float* p = rows[pivot];
        const float s = 1.0f / p[pivot];
        for (int c = 4; c < 8; ++c)
            p[c] *= s;
        for (int i = 0; i < pivot; ++i)
        {
            const float m = rows[i][pivot];
            for (int c = 4; c < 8; ++c)
                rows[i][c] -= p[c] * m;
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = rows[r][c + 4];
    return true;
#endif
}

bool Matrix4x4f::Invert_General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2), t0 = in.Get(0, 3);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2), t1 = in.Get(1, 3);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2), t2 = in.Get(2, 3);

    // Determinant of the upper 3x3: the three positive-signed triple products and the three
    // negative-signed ones summed apart, then the two sums added.
    const float positive = m00 * m11 * m22 + m10 * m21 * m02 + m20 * m01 * m12;
    const float negative = -(m20 * m11 * m02) - m10 * m01 * m22 - m00 * m21 * m12;
    const float det = positive + negative;
    // Written so that a NaN determinant fails too.
    if (!((double)det * (double)det >= 1e-25))
    {
        out.SetZero();
        return false;
    }

    // The adjugate over the determinant, then the translation -(inverse 3x3 · t). Every input was
    // read above, so out may be in.
    const float invDet = 1.0f / det;
    const float i00 = (m11 * m22 - m21 * m12) * invDet;
    const float i10 = -(m10 * m22 - m20 * m12) * invDet;
    const float i20 = (m10 * m21 - m20 * m11) * invDet;
    const float i01 = -(m01 * m22 - m21 * m02) * invDet;
    const float i11 = (m00 * m22 - m20 * m02) * invDet;
    const float i21 = -(m00 * m21 - m20 * m01) * invDet;
    const float i02 = (m01 * m12 - m11 * m02) * invDet;
    const float i12 = -(m00 * m12 - m10 * m02) * invDet;
    const float i22 = (m00 * m11 - m10 * m01) * invDet;
    out = Matrix4x4f(i00, i01, i02, -(i00 * t0 + i01 * t1 + i02 * t2),
                     i10, i11, i12, -(i10 * t0 + i11 * t1 + i12 * t2),
                     i20, i21, i22, -(i20 * t0 + i21 * t1 + i22 * t2),
                     0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}
