#include "Runtime/Transform/TransformSpatial.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Transform/Transform.h"

namespace TransformSpatialInternals
{
inline float ScaleSign(float value)
{
    return std::signbit(value) ? -1.0f : 1.0f;
}

inline Vector3f ScaleSigns(const Vector3f& scale)
{
    return Vector3f(ScaleSign(scale.x), ScaleSign(scale.y), ScaleSign(scale.z));
}

// The rotation of a child as seen through a parent whose scale has these signs (a mirroring parent
// turns the child's rotation the other way about the mirrored axes).
inline Quaternionf MirrorRotation(const Quaternionf& q, const Vector3f& parentScale)
{
    const Vector3f s = ScaleSigns(parentScale);
    return Quaternionf(q.x * s.y * s.z, q.y * s.x * s.z, q.z * s.x * s.y, q.w);
}

// 1/s, or 0 for scale components too small to invert.
inline Vector3f InverseScale(const Vector3f& scale)
{
    return Vector3f(std::fabs(scale.x) < 1e-9f ? 0.0f : 1.0f / scale.x,
                    std::fabs(scale.y) < 1e-9f ? 0.0f : 1.0f / scale.y,
                    std::fabs(scale.z) < 1e-9f ? 0.0f : 1.0f / scale.z);
}

inline bool SameVector(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline bool SameQuaternion(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// v -> p + R(q)(s * v).
inline Vector3f LocalToParentPoint(const TransformTRS& record, const Vector3f& v)
{
    return record.position + RotateVectorByQuat(record.rotation, Scale(record.scale, v));
}

// An affine map as the images of the three axes and the translation (a 4x4 matrix whose row 3 is
// (0, 0, 0, 1)), kept in locals so that a walk up the parents composes levels without going through
// memory.
struct AffineColumns
{
    Vector3f x, y, z, t;
};

// T(p)·R(q)·S(s).
inline AffineColumns AffineFromTRS(const TransformTRS& record)
{
    const Quaternionf& q = record.rotation;
    const Vector3f& s = record.scale;
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return AffineColumns{Vector3f(1.0f - (yy + zz), xy + wz, xz - wy) * s.x,
                         Vector3f(xy - wz, 1.0f - (xx + zz), yz + wx) * s.y,
                         Vector3f(xz + wy, yz - wx, 1.0f - (xx + yy)) * s.z, record.position};
}

// The 4x4 matrix of an affine map (row 3 is (0, 0, 0, 1)).
inline Matrix4x4f MatrixFromAffine(const AffineColumns& a)
{
    return Matrix4x4f(a.x.x, a.y.x, a.z.x, a.t.x, a.x.y, a.y.y, a.z.y, a.t.y, a.x.z, a.y.z, a.z.z, a.t.z, 0.0f, 0.0f,
                      0.0f, 1.0f);
}

inline Vector3f ApplyLinear(const AffineColumns& a, const Vector3f& v)
{
    return a.x * v.x + a.y * v.y + a.z * v.z;
}

// a·b.
inline AffineColumns ComposeAffine(const AffineColumns& a, const AffineColumns& b)
{
    return AffineColumns{ApplyLinear(a, b.x), ApplyLinear(a, b.y), ApplyLinear(a, b.z), ApplyLinear(a, b.t) + a.t};
}

#if defined(__SSE2__)
// Lanes 0-2: q[a0]·q2[b0], q[a1]·q2[b1], q[a2]·q2[b2].
template <int a0, int a1, int a2, int b0, int b1, int b2> inline __m128 TRSProducts(__m128 q, __m128 q2)
{
    return _mm_mul_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(a2, a2, a1, a0)),
                      _mm_shuffle_ps(q2, q2, _MM_SHUFFLE(b2, b2, b1, b0)));
}

// One rotation-and-scale column: p + (q with its sign mask applied), with 1 - that sum in the lane of
// `one`, times the scale, and 0 in lane 3.
inline __m128 TRSColumn(__m128 p, __m128 q, __m128 signs, __m128 one, __m128 scale)
{
    const __m128 sum = _mm_add_ps(p, _mm_xor_ps(q, signs));
    const __m128 complement = _mm_sub_ps(_mm_set1_ps(1.0f), sum);
    const __m128 column = _mm_or_ps(_mm_and_ps(one, complement), _mm_andnot_ps(one, sum));
    return _mm_and_ps(_mm_mul_ps(column, scale), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}
#endif

// T(p)·R(q)·S(s) of one record as a matrix: a root's world matrix. The same operations as
// MatrixFromAffine(AffineFromTRS(record)), in vector registers where there are some.
inline void StoreTRSMatrix(const TransformTRS& record, Matrix4x4f& out)
{
#if defined(__SSE2__)
    const __m128 q = _mm_load_ps(&record.rotation.x);
    const __m128 q2 = _mm_add_ps(q, q);
    const __m128 scale = _mm_load_ps(&record.scale.x);
    const __m128 minus = _mm_set1_ps(-0.0f);
    const __m128 lane0 = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
    const __m128 lane1 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
    const __m128 lane2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0));
    // Lanes 0-2 of the columns: (1 - (yy + zz), xy + wz, xz - wy), (xy - wz, 1 - (xx + zz), yz + wx),
    // (xz + wy, yz - wx, 1 - (xx + yy)), with xy = x * 2y and so on.
    const __m128 x = TRSColumn(TRSProducts<1, 0, 0, 1, 1, 2>(q, q2), TRSProducts<2, 3, 3, 2, 2, 1>(q, q2),
                               _mm_and_ps(minus, lane2), lane0, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(0, 0, 0, 0)));
    const __m128 y = TRSColumn(TRSProducts<0, 0, 1, 1, 0, 2>(q, q2), TRSProducts<3, 2, 3, 2, 2, 0>(q, q2),
                               _mm_and_ps(minus, lane0), lane1, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 z = TRSColumn(TRSProducts<0, 1, 0, 2, 2, 0>(q, q2), TRSProducts<3, 3, 1, 1, 0, 1>(q, q2),
                               _mm_and_ps(minus, lane1), lane2, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(2, 2, 2, 2)));
    const __m128 w3 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    const __m128 t = _mm_or_ps(_mm_andnot_ps(w3, _mm_load_ps(&record.position.x)), _mm_and_ps(w3, _mm_set1_ps(1.0f)));
    _mm_storeu_ps(out.m_Data, x);
    _mm_storeu_ps(out.m_Data + 4, y);
    _mm_storeu_ps(out.m_Data + 8, z);
    _mm_storeu_ps(out.m_Data + 12, t);
#else
    out = MatrixFromAffine(AffineFromTRS(record));
#endif
}

// T·R·S of the slot, then of each ancestor applied on the left.
inline AffineColumns LocalToWorldAffine(TransformAccess access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    AffineColumns world = AffineFromTRS(GetSlotTRS(hierarchy, access.index));
    for (int32_t walk = GetParentSlot(hierarchy, access.index); walk != -1; walk = hierarchy.m_Parents[walk])
        world = ComposeAffine(AffineFromTRS(GetSlotTRS(hierarchy, static_cast<uint32_t>(walk))), world);
    return world;
}

// How many entries a batch of world matrices loads ahead of composing them: enough records to keep the
// memory system busy for one round trip, few enough to stay in the first-level cache.
constexpr size_t kWorldMatrixTouchRun = 128;

// S^-1·R(q)^-1·T(-p) with the reciprocal rule.
inline void SetInverseTRSMatrix(const TransformTRS& record, Matrix4x4f& m)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(Conjugate(record.rotation), rotation);
    const Vector3f inverseScale = InverseScale(record.scale);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) = inverseScale[r] * rotation.Get(r, c);
    const Vector3f t = -Vector3f(m.Get(0, 0) * record.position.x + m.Get(0, 1) * record.position.y +
                                     m.Get(0, 2) * record.position.z,
                                 m.Get(1, 0) * record.position.x + m.Get(1, 1) * record.position.y +
                                     m.Get(1, 2) * record.position.z,
                                 m.Get(2, 0) * record.position.x + m.Get(2, 1) * record.position.y +
                                     m.Get(2, 2) * record.position.z);
    m.SetPosition(t);
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

// Stores the given local values (null: unchanged), compares each exactly with the old one and marks
// what changed: own-change systems for the slot, plus per changed value its kind for the slot and
// the world kinds it moves for the descendants (position: 0; rotation: 0, 1; scale: 0, 1, 2). Extra
// systems join both masks and excluded systems leave them. True when anything changed.
bool ApplyLocalTRS(TransformHierarchy& hierarchy, uint32_t slot, const Vector3f* position,
                   const Quaternionf* rotation, const Vector3f* scale, uint64_t extraSystems, uint64_t excludedSystems)
{
    TransformTRS& record = hierarchy.m_LocalTRS[slot];
    bool changed = false;
    uint64_t self = 0;
    uint64_t descendants = 0;
    if (position != nullptr)
    {
        const Vector3f old = record.position;
        record.position = *position;
        if (!SameVector(old, *position))
        {
            changed = true;
            self |= hierarchy.m_PositionSystems;
            descendants |= hierarchy.m_PositionSystems;
        }
    }
    if (rotation != nullptr)
    {
        const Quaternionf normalized = NormalizeTransformRotation(*rotation);
        const Quaternionf old = record.rotation;
        record.rotation = normalized;
        if (!SameQuaternion(old, normalized))
        {
            changed = true;
            self |= hierarchy.m_RotationSystems;
            descendants |= hierarchy.m_PositionSystems | hierarchy.m_RotationSystems;
        }
    }
    if (scale != nullptr)
    {
        const Vector3f old = record.scale;
        record.scale = *scale;
        if (!SameVector(old, *scale))
        {
            changed = true;
            hierarchy.m_TransformTypes[slot] = ComputeTransformScaleClass(*scale);
            self |= hierarchy.m_ScaleSystems;
            descendants |= hierarchy.m_PositionSystems | hierarchy.m_RotationSystems | hierarchy.m_ScaleSystems;
        }
    }
    if (!changed)
        return false;
    self |= hierarchy.m_OwnKindSystems | extraSystems;
    descendants |= extraSystems;
    TransformHierarchy::MarkChanged(hierarchy, slot, self & ~excludedSystems, descendants & ~excludedSystems);
    return true;
}

bool QueueIf(TransformHierarchy& hierarchy, bool changed, bool queue)
{
    if (changed && queue)
        TransformHierarchy::QueueChanged(hierarchy);
    return changed;
}

// M brought from world space into the slot's space by the inverse rotation-and-scale of every level,
// root first: (S_slot^-1·R_slot^-1)···(S_root^-1·R_root^-1)·M.
Matrix3x3f WorldToLocalRotationScale(const TransformHierarchy& hierarchy, uint32_t slot, const Matrix3x3f& m)
{
    const int32_t parent = hierarchy.m_Parents[slot];
    const Matrix3x3f above = parent != -1 ? WorldToLocalRotationScale(hierarchy, parent, m) : m;
    const TransformTRS& record = hierarchy.m_LocalTRS[slot];
    Matrix3x3f level = QuaternionToMatrix3x3(record.rotation);
    level.Transpose();
    const Vector3f inverseScale = InverseScale(record.scale);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            level.Get(r, c) *= inverseScale[r];
    return level * above;
}

Vector3f WorldToLocalDirectionLevel(const TransformHierarchy& hierarchy, uint32_t slot, const Vector3f& direction,
                                    bool target)
{
    const int32_t parent = hierarchy.m_Parents[slot];
    const Vector3f above =
        parent != -1 ? WorldToLocalDirectionLevel(hierarchy, parent, direction, false) : direction;
    const TransformTRS& record = hierarchy.m_LocalTRS[slot];
    const Vector3f rotated = RotateVectorByQuat(Conjugate(record.rotation), above);
    return target ? rotated : Scale(ScaleSigns(record.scale), rotated);
}
} // namespace TransformSpatialInternals

using namespace TransformSpatialInternals;

uint32_t ComputeTransformScaleClass(const Vector3f& scale)
{
    const bool mirrored = (std::signbit(scale.x) ^ std::signbit(scale.y) ^ std::signbit(scale.z)) != 0;
    const bool nonUniform = std::fabs(scale.x - scale.y) > 0.0001f || std::fabs(scale.y - scale.z) > 0.0001f ||
                            std::fabs(scale.z - scale.x) > 0.0001f;
    if (mirrored || nonUniform)
        return kTransformNonUniformScale | (mirrored ? kTransformMirrored : 0u);
    const bool scaled = std::fabs(scale.x - 1.0f) > 0.0001f && std::fabs(scale.y - 1.0f) > 0.0001f &&
                        std::fabs(scale.z - 1.0f) > 0.0001f;
    return scaled ? kTransformUniformScale : kTransformNoScale;
}

Quaternionf NormalizeTransformRotation(const Quaternionf& rotation)
{
    const float d = Dot(rotation, rotation);
    return d > 1e-30f ? rotation / std::sqrt(d) : Quaternionf::identity();
}

// World-to-slot conversions

Vector3f TransformHierarchy::WorldToLocalPoint(const TransformHierarchy& hierarchy, uint32_t slot,
                                               const Vector3f& point)
{
    const int32_t parent = hierarchy.m_Parents[slot];
    const Vector3f above = parent != -1 ? WorldToLocalPoint(hierarchy, parent, point) : point;
    const TransformTRS& record = hierarchy.m_LocalTRS[slot];
    return Scale(InverseScale(record.scale), RotateVectorByQuat(Conjugate(record.rotation), above - record.position));
}

Vector3f TransformHierarchy::WorldToLocalVector(const TransformHierarchy& hierarchy, uint32_t slot,
                                                const Vector3f& vector)
{
    const int32_t parent = hierarchy.m_Parents[slot];
    const Vector3f above = parent != -1 ? WorldToLocalVector(hierarchy, parent, vector) : vector;
    const TransformTRS& record = hierarchy.m_LocalTRS[slot];
    return Scale(InverseScale(record.scale), RotateVectorByQuat(Conjugate(record.rotation), above));
}

Vector3f TransformHierarchy::WorldToLocalDirection(const TransformHierarchy& hierarchy, uint32_t slot,
                                                   const Vector3f& direction)
{
    return WorldToLocalDirectionLevel(hierarchy, slot, direction, true);
}

Quaternionf TransformHierarchy::WorldToLocalRotation(const TransformHierarchy& hierarchy, uint32_t slot,
                                                     const Quaternionf& rotation)
{
    const int32_t parent = hierarchy.m_Parents[slot];
    const Quaternionf above = parent != -1 ? WorldToLocalRotation(hierarchy, parent, rotation) : rotation;
    const TransformTRS& record = hierarchy.m_LocalTRS[slot];
    return MirrorRotation(Conjugate(record.rotation) * above, record.scale);
}

void TransformHierarchy::WorldToLocalPositionAndRotation(const TransformHierarchy& hierarchy, uint32_t slot,
                                                         Vector3f& position, Quaternionf& rotation)
{
    const int32_t parent = hierarchy.m_Parents[slot];
    if (parent != -1)
        WorldToLocalPositionAndRotation(hierarchy, parent, position, rotation);
    const TransformTRS& record = hierarchy.m_LocalTRS[slot];
    const Quaternionf inverse = Conjugate(record.rotation);
    position = Scale(InverseScale(record.scale), RotateVectorByQuat(inverse, position - record.position));
    rotation = MirrorRotation(inverse * rotation, record.scale);
}

bool SetWorldPoseInHierarchy(TransformHierarchy& hierarchy, uint32_t slot, const Vector3f& worldPosition,
                             const Quaternionf& worldRotation, const Matrix3x3f& worldScale)
{
    Vector3f position = worldPosition;
    Quaternionf rotation = worldRotation;
    const int32_t parent = hierarchy.m_Parents[slot];
    if (parent != -1)
        TransformHierarchy::WorldToLocalPositionAndRotation(hierarchy, parent, position, rotation);

    // The world rotation-and-scale matrix in the parent's space; the local scale is the diagonal left
    // after removing the local rotation as it will be stored (normalised). All three values are then
    // stored and marked in one pass over the subtree.
    const Matrix3x3f world = QuaternionToMatrix3x3(worldRotation) * worldScale;
    const Matrix3x3f local = parent != -1 ? WorldToLocalRotationScale(hierarchy, parent, world) : world;
    const Matrix3x3f localRotation = QuaternionToMatrix3x3(NormalizeTransformRotation(rotation));
    const Vector3f scale(Dot(localRotation.GetColumn(0), local.GetColumn(0)),
                         Dot(localRotation.GetColumn(1), local.GetColumn(1)),
                         Dot(localRotation.GetColumn(2), local.GetColumn(2)));
    return ApplyLocalTRS(hierarchy, slot, &position, &rotation, &scale, 0, 0);
}

namespace TransformSpatial
{
bool SetLocalPosition(TransformAccess access, const Vector3f& position, uint64_t extraSystems,
                      uint64_t excludedSystems, bool queue)
{
    TransformHierarchy& hierarchy = *access.hierarchy;
    return QueueIf(hierarchy,
                   ApplyLocalTRS(hierarchy, access.index, &position, nullptr, nullptr, extraSystems, excludedSystems),
                   queue);
}

bool SetLocalRotation(TransformAccess access, const Quaternionf& rotation, uint64_t extraSystems, bool queue)
{
    TransformHierarchy& hierarchy = *access.hierarchy;
    return QueueIf(hierarchy, ApplyLocalTRS(hierarchy, access.index, nullptr, &rotation, nullptr, extraSystems, 0),
                   queue);
}

bool SetLocalScale(TransformAccess access, const Vector3f& scale, uint64_t extraSystems, bool queue)
{
    TransformHierarchy& hierarchy = *access.hierarchy;
    return QueueIf(hierarchy, ApplyLocalTRS(hierarchy, access.index, nullptr, nullptr, &scale, extraSystems, 0),
                   queue);
}

bool SetLocalPositionRotationScale(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                                   const Vector3f& scale)
{
    TransformHierarchy& hierarchy = *access.hierarchy;
    return QueueIf(hierarchy, ApplyLocalTRS(hierarchy, access.index, &position, &rotation, &scale, 0, 0), true);
}

Vector3f GetPosition(TransformAccess access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    Vector3f position = hierarchy.m_LocalTRS[access.index].position;
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
        position = LocalToParentPoint(hierarchy.m_LocalTRS[walk], position);
    return position;
}

Quaternionf GetRotation(TransformAccess access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    Quaternionf rotation = hierarchy.m_LocalTRS[access.index].rotation;
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
    {
        const TransformTRS& record = hierarchy.m_LocalTRS[walk];
        rotation = record.rotation * MirrorRotation(rotation, record.scale);
    }
    return rotation;
}

void GetPositionAndRotation(TransformAccess access, Vector3f& position, Quaternionf& rotation)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    position = hierarchy.m_LocalTRS[access.index].position;
    rotation = hierarchy.m_LocalTRS[access.index].rotation;
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
    {
        const TransformTRS& record = hierarchy.m_LocalTRS[walk];
        position = LocalToParentPoint(record, position);
        rotation = record.rotation * MirrorRotation(rotation, record.scale);
    }
}

Matrix3x3f GetWorldScaleMatrix(TransformAccess access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    const TransformTRS& own = hierarchy.m_LocalTRS[access.index];
    Matrix3x3f m = QuaternionToMatrix3x3(own.rotation);
    m.Scale(own.scale);
    // The world rotation is gathered on the same walk (as GetRotation does).
    Quaternionf rotation = own.rotation;
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
    {
        const TransformTRS& record = hierarchy.m_LocalTRS[walk];
        Matrix3x3f level = QuaternionToMatrix3x3(record.rotation);
        level.Scale(record.scale);
        m = level * m;
        rotation = record.rotation * MirrorRotation(rotation, record.scale);
    }
    Matrix3x3f inverseRotation = QuaternionToMatrix3x3(rotation);
    inverseRotation.Transpose();
    return inverseRotation * m;
}

Vector3f GetLossyScale(TransformAccess access)
{
    const Matrix3x3f m = GetWorldScaleMatrix(access);
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

bool SetPosition(TransformAccess access, const Vector3f& position, bool queue)
{
    const int32_t parent = access.hierarchy->m_Parents[access.index];
    const Vector3f local =
        parent != -1 ? TransformHierarchy::WorldToLocalPoint(*access.hierarchy, parent, position) : position;
    return SetLocalPosition(access, local, 0, 0, queue);
}

bool SetRotation(TransformAccess access, const Quaternionf& rotation, bool queue)
{
    const int32_t parent = access.hierarchy->m_Parents[access.index];
    const Quaternionf local =
        parent != -1 ? TransformHierarchy::WorldToLocalRotation(*access.hierarchy, parent, rotation) : rotation;
    return SetLocalRotation(access, local, 0, queue);
}

bool SetPositionAndRotation(TransformAccess access, const Vector3f& position, const Quaternionf& rotation)
{
    TransformHierarchy& hierarchy = *access.hierarchy;
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    const int32_t parent = hierarchy.m_Parents[access.index];
    if (parent != -1)
        TransformHierarchy::WorldToLocalPositionAndRotation(hierarchy, parent, localPosition, localRotation);
    return QueueIf(hierarchy, ApplyLocalTRS(hierarchy, access.index, &localPosition, &localRotation, nullptr, 0, 0),
                   true);
}

bool RotateAround(TransformAccess access, const Vector3f& worldAxis, float angle)
{
    const float squaredLength = SqrMagnitude(worldAxis);
    const Vector3f axis = squaredLength > 1e-30f ? worldAxis / std::sqrt(squaredLength) : Vector3f::zero;
    const Vector3f scaled = axis * angle;
    const float theta = Magnitude(scaled);
    Quaternionf increment = Quaternionf::identity();
    if (theta != 0.0f)
    {
        const Vector3f v = scaled / theta * std::sin(theta * 0.5f);
        increment = Quaternionf(v.x, v.y, v.z, std::cos(theta * 0.5f));
    }
    return SetRotation(access, increment * GetRotation(access), true);
}

Matrix4x4f GetLocalToWorldMatrix(TransformAccess access)
{
    Matrix4x4f result;
    if (access.index == 0)
        StoreTRSMatrix(GetSlotTRS(*access.hierarchy, 0), result);
    else
        result = MatrixFromAffine(LocalToWorldAffine(access));
    return result;
}

void GetLocalToWorldMatrices(const TransformAccess* accesses, size_t count, Matrix4x4f* out)
{
    // The first run's records are loaded in a loop short enough that all of them, and the page-table
    // walks of records spread over thousands of pages (lone roots), are in flight at once. Every later
    // run is prefetched while the run before it is composed, so that its misses overlap that work
    // instead of stalling the pass between runs.
    uint32_t touched = 0;
    for (size_t i = 0; i < std::min(count, kWorldMatrixTouchRun); ++i)
    {
        uint32_t word;
        memcpy(&word, &GetSlotTRS(*accesses[i].hierarchy, accesses[i].index), sizeof(word));
        touched += word;
    }
    volatile uint32_t keepLoads = touched;
    (void)keepLoads;
    for (size_t first = 0; first < count; first += kWorldMatrixTouchRun)
    {
        const size_t end = std::min(count, first + kWorldMatrixTouchRun);
        const size_t nextEnd = std::min(count, end + kWorldMatrixTouchRun);
        for (size_t i = end; i < nextEnd; ++i)
            __builtin_prefetch(&GetSlotTRS(*accesses[i].hierarchy, accesses[i].index));
        for (size_t i = first; i < end; ++i)
        {
            // A root needs its own record only: the common case of lone roots takes the short road.
            const TransformAccess access = accesses[i];
            if (access.index == 0)
                StoreTRSMatrix(GetSlotTRS(*access.hierarchy, 0), out[i]);
            else
                out[i] = MatrixFromAffine(LocalToWorldAffine(access));
        }
    }
}

Matrix4x4f GetWorldToLocalMatrix(TransformAccess access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    Matrix4x4f result;
    SetInverseTRSMatrix(hierarchy.m_LocalTRS[access.index], result);
    Matrix4x4f level;
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
    {
        SetInverseTRSMatrix(hierarchy.m_LocalTRS[walk], level);
        MultiplyMatrices4x4(result, level, result);
    }
    result.Get(3, 0) = 0.0f;
    result.Get(3, 1) = 0.0f;
    result.Get(3, 2) = 0.0f;
    result.Get(3, 3) = 1.0f;
    return result;
}

Matrix4x4f GetLocalToWorldMatrixNoScale(TransformAccess access)
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(access, position, rotation);
    Matrix4x4f result;
    result.SetTR(position, rotation);
    return result;
}

Matrix4x4f GetWorldToLocalMatrixNoScale(TransformAccess access)
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(access, position, rotation);
    Matrix4x4f result;
    result.SetTRInverse(position, rotation);
    return result;
}

uint32_t GetTransformType(TransformAccess access)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    uint32_t type = hierarchy.m_TransformTypes[access.index];
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
    {
        const uint32_t level = hierarchy.m_TransformTypes[walk];
        type = ((type | level) & (kTransformUniformScale | kTransformNonUniformScale)) |
               ((type ^ level) & kTransformMirrored);
    }
    if ((type & kTransformNonUniformScale) != 0)
        type &= ~static_cast<uint32_t>(kTransformUniformScale);
    return type;
}

Vector3f TransformPoint(TransformAccess access, const Vector3f& point)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    Vector3f result = point;
    for (int32_t walk = static_cast<int32_t>(access.index); walk != -1; walk = hierarchy.m_Parents[walk])
        result = LocalToParentPoint(hierarchy.m_LocalTRS[walk], result);
    return result;
}

Vector3f TransformVector(TransformAccess access, const Vector3f& vector)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    Vector3f result = vector;
    for (int32_t walk = static_cast<int32_t>(access.index); walk != -1; walk = hierarchy.m_Parents[walk])
    {
        const TransformTRS& record = hierarchy.m_LocalTRS[walk];
        result = RotateVectorByQuat(record.rotation, Scale(record.scale, result));
    }
    return result;
}

Vector3f TransformDirection(TransformAccess access, const Vector3f& direction)
{
    const TransformHierarchy& hierarchy = *access.hierarchy;
    Vector3f result = RotateVectorByQuat(hierarchy.m_LocalTRS[access.index].rotation, direction);
    for (int32_t walk = hierarchy.m_Parents[access.index]; walk != -1; walk = hierarchy.m_Parents[walk])
    {
        const TransformTRS& record = hierarchy.m_LocalTRS[walk];
        result = RotateVectorByQuat(record.rotation, Scale(ScaleSigns(record.scale), result));
    }
    return result;
}

Vector3f InverseTransformPoint(TransformAccess access, const Vector3f& point)
{
    return TransformHierarchy::WorldToLocalPoint(*access.hierarchy, access.index, point);
}

Vector3f InverseTransformVector(TransformAccess access, const Vector3f& vector)
{
    return TransformHierarchy::WorldToLocalVector(*access.hierarchy, access.index, vector);
}

Vector3f InverseTransformDirection(TransformAccess access, const Vector3f& direction)
{
    return TransformHierarchy::WorldToLocalDirection(*access.hierarchy, access.index, direction);
}
} // namespace TransformSpatial

// Transform's own forms

Vector3f Transform::GetLocalPosition() const { return TransformSpatial::GetLocalPosition(GetTransformAccess()); }
Quaternionf Transform::GetLocalRotation() const { return TransformSpatial::GetLocalRotation(GetTransformAccess()); }
Vector3f Transform::GetLocalScale() const { return TransformSpatial::GetLocalScale(GetTransformAccess()); }

void Transform::SetLocalPosition(const Vector3f& position)
{
    TransformSpatial::SetLocalPosition(GetTransformAccess(), position);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    TransformSpatial::SetLocalRotation(GetTransformAccess(), rotation);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    TransformSpatial::SetLocalScale(GetTransformAccess(), scale);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                              const Vector3f& scale)
{
    TransformSpatial::SetLocalPositionRotationScale(GetTransformAccess(), position, rotation, scale);
}

void Transform::SetLocalPositionWithSystems(const Vector3f& position, uint64_t extraSystems)
{
    TransformSpatial::SetLocalPosition(GetTransformAccess(), position, extraSystems, 0, false);
}

void Transform::SetLocalRotationWithSystems(const Quaternionf& rotation, uint64_t extraSystems)
{
    TransformSpatial::SetLocalRotation(GetTransformAccess(), rotation, extraSystems, false);
}

void Transform::SetLocalScaleWithSystems(const Vector3f& scale, uint64_t extraSystems)
{
    TransformSpatial::SetLocalScale(GetTransformAccess(), scale, extraSystems, false);
}

void Transform::SetLocalPositionExcluding(const Vector3f& position, uint64_t excludedSystems)
{
    TransformSpatial::SetLocalPosition(GetTransformAccess(), position, 0, excludedSystems, false);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, int order)
{
    SetLocalRotation(EulerToQuaternion(degrees * 0.017453292f, order));
}

Vector3f Transform::GetPosition() const { return TransformSpatial::GetPosition(GetTransformAccess()); }
Quaternionf Transform::GetRotation() const { return TransformSpatial::GetRotation(GetTransformAccess()); }

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    TransformSpatial::GetPositionAndRotation(GetTransformAccess(), position, rotation);
}

Vector3f Transform::GetLossyScale() const { return TransformSpatial::GetLossyScale(GetTransformAccess()); }
Matrix3x3f Transform::GetWorldScaleMatrix() const
{
    return TransformSpatial::GetWorldScaleMatrix(GetTransformAccess());
}

void Transform::SetPosition(const Vector3f& position) { TransformSpatial::SetPosition(GetTransformAccess(), position); }
void Transform::SetRotation(const Quaternionf& rotation)
{
    TransformSpatial::SetRotation(GetTransformAccess(), rotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    TransformSpatial::SetPositionAndRotation(GetTransformAccess(), position, rotation);
}

void Transform::SetPositionNoQueue(const Vector3f& position)
{
    TransformSpatial::SetPosition(GetTransformAccess(), position, false);
}

void Transform::SetRotationNoQueue(const Quaternionf& rotation)
{
    TransformSpatial::SetRotation(GetTransformAccess(), rotation, false);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& worldPoint, const Vector3f& localPoint)
{
    const Vector3f current = TransformPoint(localPoint);
    SetPosition(worldPoint - current + GetPosition());
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    TransformSpatial::RotateAround(GetTransformAccess(), worldAxis, angle);
}

void Transform::LookAt(const Vector3f& worldPoint, const Vector3f& worldUp)
{
    const Vector3f forward = worldPoint - GetPosition();
    Quaternionf rotation;
    if (!LookRotation(forward, worldUp, &rotation))
    {
        const float length = Magnitude(forward);
        if (length <= 0.00001f)
            return;
        rotation = FromToRotation(Vector3f::zAxis, forward / length);
    }
    SetRotation(rotation);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    return TransformSpatial::GetLocalToWorldMatrix(GetTransformAccess());
}
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    return TransformSpatial::GetWorldToLocalMatrix(GetTransformAccess());
}
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    return TransformSpatial::GetLocalToWorldMatrixNoScale(GetTransformAccess());
}
Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    return TransformSpatial::GetWorldToLocalMatrixNoScale(GetTransformAccess());
}
uint32_t Transform::GetTransformType() const { return TransformSpatial::GetTransformType(GetTransformAccess()); }

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return TransformSpatial::TransformPoint(GetTransformAccess(), point);
}
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return TransformSpatial::InverseTransformPoint(GetTransformAccess(), point);
}
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return TransformSpatial::TransformDirection(GetTransformAccess(), direction);
}
Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return TransformSpatial::InverseTransformDirection(GetTransformAccess(), direction);
}
Vector3f Transform::TransformVector(const Vector3f& vector) const
{
    return TransformSpatial::TransformVector(GetTransformAccess(), vector);
}
Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    return TransformSpatial::InverseTransformVector(GetTransformAccess(), vector);
}
