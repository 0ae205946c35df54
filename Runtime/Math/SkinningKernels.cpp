#include "Runtime/Math/SkinningKernels.h"
#include <xmmintrin.h>
#include "Runtime/Math/Matrix4x4.h"

namespace
{
struct Columns
{
    __m128 c0, c1, c2, c3;
};

inline Columns LoadColumns(const Matrix4x4f& m)
{
    const float* p = m.GetPtr();
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12)};
}

inline void AddWeighted(Columns& out, const Matrix4x4f& m, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    const float* p = m.GetPtr();
    out.c0 = _mm_add_ps(out.c0, _mm_mul_ps(w, _mm_loadu_ps(p)));
    out.c1 = _mm_add_ps(out.c1, _mm_mul_ps(w, _mm_loadu_ps(p + 4)));
    out.c2 = _mm_add_ps(out.c2, _mm_mul_ps(w, _mm_loadu_ps(p + 8)));
    out.c3 = _mm_add_ps(out.c3, _mm_mul_ps(w, _mm_loadu_ps(p + 12)));
}

template <int Bones> inline Columns BlendMatrix(const Matrix4x4f* bones, const void* influences, size_t vertex)
{
    if constexpr (Bones == 1)
        return LoadColumns(bones[static_cast<const int32_t*>(influences)[vertex]]);
    else if constexpr (Bones == 2)
    {
        const SkinInfluence2& in = static_cast<const SkinInfluence2*>(influences)[vertex];
        Columns out{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        AddWeighted(out, bones[in.boneIndex[0]], in.weight[0]);
        AddWeighted(out, bones[in.boneIndex[1]], in.weight[1]);
        return out;
    }
    else
    {
        const SkinInfluence4& in = static_cast<const SkinInfluence4*>(influences)[vertex];
        Columns out{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int i = 0; i < 4; ++i)
            AddWeighted(out, bones[in.boneIndex[i]], in.weight[i]);
        return out;
    }
}

inline __m128 TransformDirection(const Columns& m, const float* v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, _mm_set1_ps(v[0])), _mm_mul_ps(m.c1, _mm_set1_ps(v[1]))),
                      _mm_mul_ps(m.c2, _mm_set1_ps(v[2])));
}

// Exactly three floats, so that the last record never writes past its end.
inline void Store3(float* out, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(out + 2, _mm_movehl_ps(v, v));
}

// Channels: 0 P, 1 PN, 2 PNT.
template <int Bones, int Channels>
void SkinRecords(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences,
                 void* destination)
{
    constexpr size_t kFloats = Channels == 0 ? 3 : Channels == 1 ? 6 : 10;
    const float* in = static_cast<const float*>(sourceBegin);
    const float* end = static_cast<const float*>(sourceEnd);
    float* out = static_cast<float*>(destination);
    for (size_t vertex = 0; in < end; ++vertex, in += kFloats, out += kFloats)
    {
        const Columns m = BlendMatrix<Bones>(bones, influences, vertex);
        Store3(out, _mm_add_ps(TransformDirection(m, in), m.c3));
        if constexpr (Channels >= 1)
            Store3(out + 3, TransformDirection(m, in + 3));
        if constexpr (Channels == 2)
        {
            Store3(out + 6, TransformDirection(m, in + 6));
            out[9] = in[9];
        }
    }
}
} // namespace

#define VELMO_SKIN_ROUTINE(Name, Bones, Channels)                                                            \
    void Name(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const void* influences, \
              void* destination)                                                                             \
    {                                                                                                        \
        SkinRecords<Bones, Channels>(bones, sourceBegin, sourceEnd, influences, destination);                \
    }

VELMO_SKIN_ROUTINE(SkinVertices1_P, 1, 0)
VELMO_SKIN_ROUTINE(SkinVertices1_PN, 1, 1)
VELMO_SKIN_ROUTINE(SkinVertices1_PNT, 1, 2)
VELMO_SKIN_ROUTINE(SkinVertices2_P, 2, 0)
VELMO_SKIN_ROUTINE(SkinVertices2_PN, 2, 1)
VELMO_SKIN_ROUTINE(SkinVertices2_PNT, 2, 2)
VELMO_SKIN_ROUTINE(SkinVertices4_P, 4, 0)
VELMO_SKIN_ROUTINE(SkinVertices4_PN, 4, 1)
VELMO_SKIN_ROUTINE(SkinVertices4_PNT, 4, 2)
#undef VELMO_SKIN_ROUTINE

SkinVerticesFunction GetSkinVerticesFunction(int bonesPerVertex, int channelSet)
{
    static const SkinVerticesFunction kTable[3][3] = {
        {SkinVertices1_P, SkinVertices1_PN, SkinVertices1_PNT},
        {SkinVertices2_P, SkinVertices2_PN, SkinVertices2_PNT},
        {SkinVertices4_P, SkinVertices4_PN, SkinVertices4_PNT},
    };
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (row < 0 || channelSet < 0 || channelSet > 2)
        return nullptr;
    return kTable[row][channelSet];
}
