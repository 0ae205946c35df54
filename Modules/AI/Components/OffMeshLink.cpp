#include "Modules/AI/Components/OffMeshLink.h"

#include <algorithm>
#include <cstdio>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Nav
{

OffMeshLink::OffMeshLink(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

OffMeshLink::~OffMeshLink()
{
}

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdatePositions();
}

void OffMeshLink::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager && m_ManagerHandle == -1)
    {
        manager->RegisterOffMeshLink(this, m_ManagerHandle);
        m_NeedsRebuild = true;
    }
}

void OffMeshLink::RemoveFromManager()
{
    RemoveLink();
    if (NavMeshManager* manager = GetNavMeshManager(); manager && m_ManagerHandle != -1)
        manager->UnregisterOffMeshLink(m_ManagerHandle);
}

void OffMeshLink::UpdatePositions()
{
    if (!GetGameObjectPtr() || !IsActive() || !GetEnabled())
        return;
    RemoveLink();
    AddLink();
    m_NeedsRebuild = false;
}

void OffMeshLink::AddLink()
{
    NavMeshManager* manager = GetNavMeshManager();
    Transform* start = m_Start;
    Transform* end = m_End;
    if (!manager || !start || !end || m_AreaIndex == 1)
        return;
    const Vector3f startPos = start->GetPosition();
    const Vector3f endPos = end->GetPosition();
    m_LinkHandle =
        manager->AddOffMeshLink(startPos, endPos, GetInstanceID(), m_BiDirectional ? 1 : 0,
                                (int32_t)std::min<uint32_t>(m_AreaIndex, 0x7FFFFFFF), m_AgentTypeID);
    if (m_LinkHandle == 0)
    {
        m_LastStartPosition = startPos;
        m_LastEndPosition = endPos;
        return;
    }
    manager->SetOffMeshLinkCostModifier(m_LinkHandle, m_CostOverride);
    manager->SetOffMeshLinkActivated(m_LinkHandle, m_Activated);
    manager->GetOffMeshLinkEndPoints(m_LinkHandle, m_LastStartPosition, m_LastEndPosition);
    const Vector3f extents = manager->GetLinkQueryExtents(m_AgentTypeID);
    m_UpdateThreshold = std::min(extents.x, extents.y);
}

void OffMeshLink::RemoveLink()
{
    if (m_LinkHandle == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveOffMeshLink(m_LinkHandle);
    m_LinkHandle = 0;
}

bool OffMeshLink::HasMovedEnds() const
{
    Transform* start = m_Start;
    Transform* end = m_End;
    if (!start || !end)
        return false;
    const float t2 = m_UpdateThreshold * m_UpdateThreshold;
    return SqrMagnitude(start->GetPosition() - m_LastStartPosition) > t2 ||
           SqrMagnitude(end->GetPosition() - m_LastEndPosition) > t2;
}

void OffMeshLink::UpdateMovedPositions()
{
    if (m_NeedsRebuild || (m_AutoUpdatePositions && HasMovedEnds()))
        UpdatePositions();
}

void OffMeshLink::OnNavMeshAdded()
{
    if (m_LinkHandle == 0)
        UpdatePositions();
}

void OffMeshLink::SetActivated(bool activated)
{
    if (m_Activated == activated)
        return;
    m_Activated = activated;
    if (m_LinkHandle)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->SetOffMeshLinkActivated(m_LinkHandle, activated);
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (m_CostOverride == cost)
        return;
    m_CostOverride = cost;
    if (m_LinkHandle)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->SetOffMeshLinkCostModifier(m_LinkHandle, cost);
}

void OffMeshLink::SetArea(uint32_t area)
{
    if (area > 31)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "OffMeshLink area %u is outside the range 0 to 31.", area);
        ErrorString(message);
        return;
    }
    if (m_AreaIndex == area)
        return;
    m_AreaIndex = area;
    UpdatePositions();
}

void OffMeshLink::SetStartTransform(Transform* transform)
{
    if (m_Start.GetInstanceID() == (transform ? transform->GetInstanceID() : 0))
        return;
    m_Start = transform;
    m_NeedsRebuild = m_AutoUpdatePositions;
}

void OffMeshLink::SetEndTransform(Transform* transform)
{
    if (m_End.GetInstanceID() == (transform ? transform->GetInstanceID() : 0))
        return;
    m_End = transform;
    m_NeedsRebuild = m_AutoUpdatePositions;
}

template <class TransferFunction> void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsSafeReadTransfer())
        if (transfer.IsStoredVersion(2))
            transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
    transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID", 0x800000);
    transfer.Transfer(m_Start, "m_Start", 0x800001);
    transfer.Transfer(m_End, "m_End", 0x800001);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
    if constexpr (TransferFunction::IsReading())
        if (m_AreaIndex > 31)
            m_AreaIndex = 0; // an area outside 0-31 would name no bit of an area mask
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

} // namespace Nav
