#pragma once
// Reading and writing a transform's pose through its (block, slot) pair, for code that holds no
// transform object; Transform's own spatial operations forward here.
//
// The local-to-parent map of a slot is v -> p + R(q)(s * v) (column vectors, * component-wise). World
// values walk the parent slots up to the root; a child's rotation under a parent with an odd number
// of negative scale components is mirrored (flip). Setters store the value, compare it exactly with
// the old one and only on change raise the change marks for the slot and its descendants; the plain
// setters then queue the block, the ...WithSystems, ...Excluding and ...NoQueue forms leave queueing
// to the caller.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformHierarchy.h"

// Scale classes of a slot's local scale and of a transform's combined type.
enum TransformScaleClass : uint32_t
{
    kTransformNoScale = 0,
    kTransformUniformScale = 1,
    kTransformNonUniformScale = 2,
    kTransformMirrored = 4,
};

// The scale class of one local scale: 2 (+4 when an odd number of components is negative, -0 counting
// as negative) when mirrored or when two components differ by more than 0.0001; otherwise 1 when every
// component differs from 1 by more than 0.0001, else 0.
uint32_t ComputeTransformScaleClass(const Vector3f& scale);

// A rotation divided by its length, or the identity when its squared length is not above 1e-30.
Quaternionf NormalizeTransformRotation(const Quaternionf& rotation);

// Sets a slot's local values from a world pose (world position, rotation and the world scale matrix as
// GetWorldScaleMatrix returns it). Marks what changed; does not queue. True when anything changed.
bool SetWorldPoseInHierarchy(TransformHierarchy& hierarchy, uint32_t slot, const Vector3f& worldPosition,
                             const Quaternionf& worldRotation, const Matrix3x3f& worldScale);

namespace TransformSpatial
{
// Local values.
inline Vector3f GetLocalPosition(TransformAccess access)
{
    return access.hierarchy->m_LocalTRS[access.index].position;
}
inline Quaternionf GetLocalRotation(TransformAccess access)
{
    return access.hierarchy->m_LocalTRS[access.index].rotation;
}
inline Vector3f GetLocalScale(TransformAccess access)
{
    return access.hierarchy->m_LocalTRS[access.index].scale;
}
// Each returns whether the value changed. extraSystems are raised for the slot and its descendants
// besides the systems of the change; excludedSystems are left out of both.
bool SetLocalPosition(TransformAccess access, const Vector3f& position, uint64_t extraSystems = 0,
                      uint64_t excludedSystems = 0, bool queue = true);
bool SetLocalRotation(TransformAccess access, const Quaternionf& rotation, uint64_t extraSystems = 0,
                      bool queue = true);
bool SetLocalScale(TransformAccess access, const Vector3f& scale, uint64_t extraSystems = 0, bool queue = true);
bool SetLocalPositionRotationScale(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                                   const Vector3f& scale);

// World values.
Vector3f GetPosition(TransformAccess access);
Quaternionf GetRotation(TransformAccess access);
void GetPositionAndRotation(TransformAccess access, Vector3f& position, Quaternionf& rotation);
// R(world rotation)^-1 times the product of each level's R(q)·diag(s): the rotation-free part of the
// world matrix.
Matrix3x3f GetWorldScaleMatrix(TransformAccess access);
// The diagonal of the world scale matrix.
Vector3f GetLossyScale(TransformAccess access);
bool SetPosition(TransformAccess access, const Vector3f& position, bool queue = true);
bool SetRotation(TransformAccess access, const Quaternionf& rotation, bool queue = true);
bool SetPositionAndRotation(TransformAccess access, const Vector3f& position, const Quaternionf& rotation);
// The world rotation turned about the world axis by the angle (radians).
bool RotateAround(TransformAccess access, const Vector3f& worldAxis, float angle);

// Matrices.
Matrix4x4f GetLocalToWorldMatrix(TransformAccess access);
// World matrices of a list of transforms: out[i] is GetLocalToWorldMatrix(accesses[i]), bit for bit.
// One pass over the list in runs whose records are all loaded before the run is composed, so that
// transforms spread over many blocks (lone roots each have their own) cost about what transforms of one
// block do.
void GetLocalToWorldMatrices(const TransformAccess* accesses, size_t count, Matrix4x4f* out);
Matrix4x4f GetWorldToLocalMatrix(TransformAccess access);
Matrix4x4f GetLocalToWorldMatrixNoScale(TransformAccess access);
Matrix4x4f GetWorldToLocalMatrixNoScale(TransformAccess access);
// Bits 0 and 1 ORed over the slot and its ancestors, bit 2 XORed; bit 0 cleared when bit 1 is set.
uint32_t GetTransformType(TransformAccess access);

// Points, vectors (no translation) and directions (rotation and scale signs only).
Vector3f TransformPoint(TransformAccess access, const Vector3f& point);
Vector3f TransformVector(TransformAccess access, const Vector3f& vector);
Vector3f TransformDirection(TransformAccess access, const Vector3f& direction);
Vector3f InverseTransformPoint(TransformAccess access, const Vector3f& point);
Vector3f InverseTransformVector(TransformAccess access, const Vector3f& vector);
Vector3f InverseTransformDirection(TransformAccess access, const Vector3f& direction);
} // namespace TransformSpatial
