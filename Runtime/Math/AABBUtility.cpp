#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

AABB::AABB(const MinMaxAABB& box)
{
    FromMinMax(box.m_Min, box.m_Max);
}

MinMaxAABB::MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax())
{
}

void AABB::Encapsulate(const Vector3f& point)
{
    FromMinMax(Min(GetMin(), point), Max(GetMax(), point));
}

void AABB::GetCorners(Vector3f out[8]) const
{
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Vector3f(i & 1 ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
                          i & 2 ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
                          i & 4 ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

bool AABB::Contains(const Vector3f& point) const
{
    return IsPointInsideAABB(*this, point);
}

void ClosestPointInAABB(const Vector3f& point, const AABB& box, Vector3f* outPoint, float* outSqrDistance)
{
    const Vector3f offset = point - box.m_Center;
    Vector3f clamped;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        clamped[i] = Clamp(offset[i], -box.m_Extent[i], box.m_Extent[i]);
        sqrDistance += Sqr(offset[i] - clamped[i]);
    }
    if (sqrDistance == 0.0f)
    {
        *outPoint = point;
        *outSqrDistance = 0.0f;
        return;
    }
    *outPoint = box.m_Center + clamped;
    *outSqrDistance = sqrDistance;
}

float SqrDistanceToAABB(const Vector3f& point, const AABB& box)
{
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
        sqrDistance += Sqr(FloatMax(std::fabs(point[i] - box.m_Center[i]) - box.m_Extent[i], 0.0f));
    return sqrDistance;
}

void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    box.GetCorners(out);
}

bool IsPointInsideAABB(const AABB& box, const Vector3f& point)
{
    const Vector3f min = box.GetMin(), max = box.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (!(min[i] <= point[i] && point[i] <= max[i]))
            return false;
    }
    return true;
}

bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (!(outerMin[i] <= innerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    }
    return true;
}

namespace AABBUtilityDetail
{
// extent'ᵢ = Σⱼ |Mᵢⱼ|·extentⱼ.
Vector3f AbsTransformExtent(const Matrix3x3f& m, const Vector3f& extent)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(m.Get(i, 0)) * extent.x + std::fabs(m.Get(i, 1)) * extent.y + std::fabs(m.Get(i, 2)) * extent.z;
    return out;
}
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    return AABB(m.MultiplyPoint3(box.m_Center), AABBUtilityDetail::AbsTransformExtent(Matrix3x3f(m), box.m_Extent));
}

AABB TransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    const Matrix3x3f r = QuaternionToMatrix3x3(rotation);
    return AABB(r.MultiplyVector3(box.m_Center) + position, AABBUtilityDetail::AbsTransformExtent(r, box.m_Extent));
}

AABB InverseTransformAABBByPose(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    const Matrix3x3f r = QuaternionToMatrix3x3(Conjugate(rotation));
    return AABB(r.MultiplyVector3(box.m_Center - position), AABBUtilityDetail::AbsTransformExtent(r, box.m_Extent));
}

AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m)
{
    return AABB(TransformMinMaxAABB(MinMaxAABB(box), m));
}

MinMaxAABB TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m)
{
    MinMaxAABB result;
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner(i & 1 ? box.m_Max.x : box.m_Min.x, i & 2 ? box.m_Max.y : box.m_Min.y,
                              i & 4 ? box.m_Max.z : box.m_Min.z);
        result.Encapsulate(m.MultiplyPoint3(corner));
    }
    return result;
}

AABB AABBFromPoints(const Matrix4x4f& m, const Vector3f* points, int count)
{
    if (points == nullptr || count <= 0)
        return AABB(Vector3f::zero, Vector3f::infinityVec);
    MinMaxAABB bounds;
    if (m.IsIdentity(1e-5f))
    {
        for (int i = 0; i < count; ++i)
            bounds.Encapsulate(points[i]);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            bounds.Encapsulate(m.MultiplyPoint3(points[i]));
    }
    return AABB(bounds);
}
