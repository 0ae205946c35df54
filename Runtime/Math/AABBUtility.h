#pragma once
// Bounding-box routines: transforming boxes by matrices and poses, corners, distances and
// containment, and boxes around point sets.
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/MinMaxAABB.h"

class Matrix4x4f;
struct Quaternionf;

// The point of the box nearest to point and the squared distance to it (the point itself and 0
// when it lies inside).
void ClosestPointInAABB(const Vector3f& point, const AABB& box, Vector3f* outPoint, float* outSqrDistance);
float SqrDistanceToAABB(const Vector3f& point, const AABB& box);
// The eight corners, x changing fastest, then y, then z.
void GetAABBCorners(const AABB& box, Vector3f out[8]);
// Bounds included.
bool IsPointInsideAABB(const AABB& box, const Vector3f& point);
// Every face of inner lies within outer (bounds included).
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer);

// Centre by the affine matrix, extent by the absolute upper 3x3.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
// Rotated by a unit quaternion, then moved by position.
AABB TransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The inverse of TransformAABBByPose's pose applied to the box.
AABB InverseTransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The box around the eight corners transformed by the affine matrix.
AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m);
MinMaxAABB TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m);
// The box around the points transformed by m (taken as they are when m is the identity within
// 1e-5). Without points: centre 0 and infinite extent.
AABB AABBFromPoints(const Matrix4x4f& m, const Vector3f* points, int count);
