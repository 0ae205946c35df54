#include "Modules/AI/Components/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Nav
{
namespace
{
constexpr float kMinSize = 1e-5f;
constexpr int32_t kMaxAvoidanceType = 4;
} // namespace

NavMeshAgent::NavMeshAgent(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

NavMeshAgent::~NavMeshAgent()
{
}

void NavMeshAgent::Reset()
{
    Super::Reset();
    m_AgentTypeID = 0;
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_RememberedLinkOwner = 0;
    m_RememberedLink = 0;
    m_ObstacleAvoidanceType = kMaxAvoidanceType;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AvoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_UpdateFlags |= 7;
}

void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateActiveAgentParameters();
}

void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    m_AvoidancePriority = std::clamp(m_AvoidancePriority, 0, 99);
    m_Speed = m_Speed < 0.0f ? 0.0f : std::min(m_Speed, 1e15f);
    if (!(m_StoppingDistance > 0.0f))
        m_StoppingDistance = 0.0f;
    if (!(m_Acceleration > 0.0f))
        m_Acceleration = 0.0f;
    if (!(m_AngularSpeed > 0.0f))
        m_AngularSpeed = 0.0f;
    if (!(m_Height > kMinSize))
        m_Height = kMinSize;
    if (!(m_Radius > kMinSize))
        m_Radius = kMinSize;
    // The avoidance quality indexes a table of five entries: anything else takes the best quality.
    if (m_ObstacleAvoidanceType < 0 || m_ObstacleAvoidanceType > kMaxAvoidanceType)
        m_ObstacleAvoidanceType = kMaxAvoidanceType;
}

void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager(); manager && m_ManagerHandle == -1)
        manager->RegisterAgent(this, m_ManagerHandle);
    AddToCrowdSystem();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowdSystem();
    if (NavMeshManager* manager = GetNavMeshManager(); manager && m_ManagerHandle != -1)
        manager->UnregisterAgent(m_ManagerHandle);
}

bool NavMeshAgent::RequireCrowd(const char* operation) const
{
    if (m_CrowdHandle != 0)
        return true;
    char message[160];
    std::snprintf(message, sizeof(message),
                  "\"%s\" can only be called on an active agent that has been placed on a NavMesh.",
                  operation);
    ErrorStringObject(message, GetInstanceID());
    return false;
}

template <class TransferFunction> void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID", 0x800000);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

} // namespace Nav
