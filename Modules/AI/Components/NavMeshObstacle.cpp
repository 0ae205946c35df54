#include "Modules/AI/Components/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace Nav
{
namespace
{
constexpr float kMinExtent = 1e-5f;
int32_t gTRSInterest = -1;
} // namespace

void NavMeshObstacle::InitializeClass()
{
    gTRSInterest = GetTransformChangeDispatch().RegisterSystem(
        "s_NavMeshObstacleTRSInterest",
        kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale);
}

void NavMeshObstacle::CleanupClass()
{
    if (gTRSInterest >= 0)
        GetTransformChangeDispatch().UnregisterSystem(gTRSInterest);
    gTRSInterest = -1;
}

void NavMeshObstacle::MarkMovedObstacles()
{
    if (gTRSInterest < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(uint64_t(1) << gTRSInterest, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->m_Transforms[access.index];
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        if (NavMeshObstacle* obstacle = gameObject ? gameObject->QueryComponent<NavMeshObstacle>() : nullptr)
            obstacle->MarkTransformChanged();
    }
}

void NavMeshObstacle::SetTransformInterest(bool interested)
{
    Transform* transform = GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (gTRSInterest < 0 || !transform)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, gTRSInterest,
                                                     interested);
}

NavMeshObstacle::NavMeshObstacle(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

NavMeshObstacle::~NavMeshObstacle()
{
}

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Shape = kObstacleShapeBox;
    m_Center = Vector3f::zero;
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
}

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Shape != kObstacleShapeBox)
        m_Shape = kObstacleShapeCapsule;
    for (int k = 0; k < 3; ++k)
        m_Extents[k] = std::max(m_Extents[k], kMinExtent);
    if (!(m_MoveThreshold > 0.0f))
        m_MoveThreshold = 0.0f;
    if (!(m_TimeToStationary > 0.0f))
        m_TimeToStationary = 0.0f;
}

void NavMeshObstacle::AddToManager()
{
    SetTransformInterest(true);
    if (NavMeshManager* manager = GetNavMeshManager(); manager && m_ManagerHandle == -1)
        manager->RegisterObstacle(this, m_ManagerHandle);
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::RemoveFromManager()
{
    SetTransformInterest(false);
    if (NavMeshManager* manager = GetNavMeshManager(); manager && m_ManagerHandle != -1)
        manager->UnregisterObstacle(m_ManagerHandle);
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (m_Carve != carve)
    {
        m_Carve = carve;
        m_ChangeFlags |= kObstacleForceUpdate;
    }
}

void NavMeshObstacle::SetCarveOnlyStationary(bool value)
{
    if (m_CarveOnlyStationary != value)
    {
        m_CarveOnlyStationary = value;
        m_ChangeFlags |= kObstacleForceUpdate;
    }
}

void NavMeshObstacle::SetRadius(float r)
{
    m_Extents.x = m_Extents.z = std::max(r, kMinExtent);
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::SetHeight(float h)
{
    m_Extents.y = std::max(h, kMinExtent) * 0.5f;
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::SetSize(const Vector3f& size)
{
    m_Extents = size * 0.5f;
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::SetCenter(const Vector3f& center)
{
    m_Center = center;
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::SetShape(int32_t shape)
{
    if (m_Shape == shape)
        return;
    m_Shape = shape;
    FitToRenderer();
    m_ChangeFlags |= kObstacleForceUpdate;
}

void NavMeshObstacle::FitToRenderer()
{
    m_Center = Vector3f::zero;
    m_Extents = m_Shape == kObstacleShapeBox ? Vector3f(0.5f, 0.5f, 0.5f) : Vector3f(0.5f, 1.0f, 0.5f);
    m_ChangeFlags |= kObstacleForceUpdate;
}

Vector3f NavMeshObstacle::GetScaledExtents() const
{
    const Transform* t = GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Vector3f s = t ? Abs(t->GetLossyScale()) : Vector3f(1, 1, 1);
    if (m_Shape == kObstacleShapeBox)
        return Scale(s, m_Extents);
    const float r = std::max(s.x, s.z) * m_Extents.x;
    return Vector3f(r, s.y * m_Extents.y, r);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& center, Vector3f& x, Vector3f& y, Vector3f& z) const
{
    const Transform* t = GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Quaternionf rotation = t ? t->GetRotation() : Quaternionf::identity();
    center = t ? t->TransformPoint(m_Center) : m_Center;
    x = rotation * Vector3f(1, 0, 0);
    y = rotation * Vector3f(0, 1, 0);
    z = rotation * Vector3f(0, 0, 1);
}

void NavMeshObstacle::GetCarveShape(NavMeshObstacleCarveShape& shape) const
{
    shape.shape = m_Shape;
    GetWorldCenterAndAxes(shape.center, shape.xAxis, shape.yAxis, shape.zAxis);
    shape.extents = GetScaledExtents();
    const Vector3f half = m_Shape == kObstacleShapeBox
                              ? CalcBoxWorldExtents(shape.extents, shape.xAxis, shape.yAxis, shape.zAxis)
                              : CalcCapsuleWorldExtents(shape.extents, shape.yAxis);
    shape.boundsMin = shape.center - half;
    shape.boundsMax = shape.center + half;
}

void NavMeshObstacle::TakeSnapshot()
{
    const Transform* t = GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
    m_CarvedPosition = t ? t->GetPosition() : Vector3f::zero;
    m_CarvedRotation = t ? t->GetRotation() : Quaternionf::identity();
    m_CarvedScale = t ? t->GetLossyScale() : Vector3f(1, 1, 1);
    m_CarvedSize = SqrMagnitude(GetScaledExtents());
    m_ChangeFlags = 0;
}

bool NavMeshObstacle::HasMoved(float d) const
{
    if (m_ChangeFlags == 0)
        return false;
    if (m_ChangeFlags & kObstacleForceUpdate)
        return true;
    const Transform* t = GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (!t)
        return false;
    const float d2 = d * d;
    if ((m_ChangeFlags & kObstacleChangedPosition) && SqrMagnitude(t->GetPosition() - m_CarvedPosition) > d2)
        return true;
    if (m_ChangeFlags & kObstacleChangedRotation)
    {
        const float a = 2.0f * std::acos(std::min(std::fabs(Dot(m_CarvedRotation, t->GetRotation())), 1.0f));
        if (a * a * SqrMagnitude(m_CarvedScale) * m_CarvedSize > d2)
            return true;
    }
    if ((m_ChangeFlags & kObstacleChangedScale) &&
        SqrMagnitude(m_CarvedScale - t->GetLossyScale()) * m_CarvedSize > d2)
        return true;
    return false;
}

void NavMeshObstacle::UpdateState(float deltaTime)
{
    if (m_ChangeFlags & kObstacleForceUpdate)
    {
        ++m_Version;
        TakeSnapshot();
    }
    const float t = std::max(m_MoveThreshold, kMinExtent);
    if (m_CarveOnlyStationary)
    {
        if (m_Moving)
        {
            if (HasMoved(std::max(m_MoveThreshold * 0.1f, kMinExtent)))
            {
                m_StationaryTime = 0.0f;
                TakeSnapshot();
            }
            else
            {
                m_StationaryTime += deltaTime;
                if (m_StationaryTime > m_TimeToStationary)
                {
                    m_Moving = 0;
                    ++m_Version;
                }
            }
        }
        else if (HasMoved(t))
        {
            m_Moving = 1;
            m_StationaryTime = 0.0f;
            ++m_Version;
            TakeSnapshot();
        }
    }
    else
    {
        if (HasMoved(t))
        {
            ++m_Version;
            TakeSnapshot();
        }
        m_Moving = 0;
        m_StationaryTime = 0.0f;
    }
}

template <class TransferFunction> void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsStoredVersion(1))
        {
            float radius = 0.5f, height = 2.0f;
            transfer.Transfer(radius, "m_Radius");
            transfer.Transfer(height, "m_Height");
            m_Shape = kObstacleShapeCapsule;
            m_Extents = Vector3f(radius, height * 0.5f, radius);
            m_Center = Vector3f(0.0f, height * 0.5f, 0.0f);
            m_CarveOnlyStationary = false;
        }
        else if (transfer.IsStoredVersion(2))
        {
            Vector3f size(1.0f, 2.0f, 1.0f);
            transfer.Transfer(size, "m_Size");
            transfer.Transfer(m_Shape, "m_Shape");
            if (m_Shape == kObstacleShapeBox)
                m_Extents = size * 0.5f;
            else
            {
                m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                m_Center = Vector3f(0.0f, size.y * 0.5f, 0.0f);
            }
            m_CarveOnlyStationary = false;
        }
    }
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

} // namespace Nav
