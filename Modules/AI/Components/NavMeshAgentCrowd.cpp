// The agent's crowd member: joining and leaving the crowd, the operations forwarded to it and the
// synchronisation of the member with the agent's transform.
#include "Modules/AI/Components/NavMeshAgent.h"

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshProjectSettings.h"
#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>
#include <cmath>

namespace Nav
{
namespace
{
int32_t gMoveInterest = -1;
int32_t gScaleInterest = -1;
constexpr float kMinScaledSize = 1e-5f;
constexpr float kPi = 3.14159265358979323846f;
} // namespace

void NavMeshAgent::InitializeClass()
{
    gMoveInterest = GetTransformChangeDispatch().RegisterSystem(
        "NavMeshAgent::s_MoveInterest", kTransformChangePosition | kTransformChangeRotation);
    gScaleInterest =
        GetTransformChangeDispatch().RegisterSystem("NavMeshAgent::s_ScaleInterest", kTransformChangeScale);
}

void NavMeshAgent::CleanupClass()
{
    if (gMoveInterest >= 0)
        GetTransformChangeDispatch().UnregisterSystem(gMoveInterest);
    if (gScaleInterest >= 0)
        GetTransformChangeDispatch().UnregisterSystem(gScaleInterest);
    gMoveInterest = gScaleInterest = -1;
}

int32_t NavMeshAgent::MoveInterest()
{
    return gMoveInterest;
}

int32_t NavMeshAgent::ScaleInterest()
{
    return gScaleInterest;
}

AgentCrowd* NavMeshAgent::Crowd() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

const CrowdMember* NavMeshAgent::Member() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    return crowd ? crowd->GetAgent(m_CrowdHandle) : nullptr;
}

Transform* NavMeshAgent::GetTransformPtr() const
{
    return GetGameObjectPtr() ? GetGameObject().QueryComponent<Transform>() : nullptr;
}

float NavMeshAgent::BaseOffsetScaled() const
{
    const Transform* t = GetTransformPtr();
    return m_BaseOffset * (t ? t->GetLossyScale().y : 1.0f);
}

CrowdMemberParams NavMeshAgent::MakeCrowdParams() const
{
    const Transform* t = GetTransformPtr();
    const Vector3f scale = t ? t->GetLossyScale() : Vector3f(1, 1, 1);
    CrowdMemberParams p;
    p.radius = std::max(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z)), kMinScaledSize);
    p.height = std::max(m_Height * std::fabs(scale.y), kMinScaledSize);
    p.maxAcceleration = m_Acceleration;
    p.maxSpeed = m_Speed;
    p.stoppingDistance = m_StoppingDistance;
    p.priority = (uint8_t)(99 - m_AvoidancePriority);
    p.updateFlags =
        (uint8_t)((m_ObstacleAvoidanceType != 0 ? kCrowdAvoidance : 0) |
                  (m_AutoTraverseOffMeshLink ? kCrowdAutoTraverseLinks : 0) |
                  (m_AutoBraking ? kCrowdAutoBraking : 0) | (m_AutoRepath ? kCrowdAutoRepath : 0));
    p.avoidanceType = (uint8_t)m_ObstacleAvoidanceType;
    return p;
}

void NavMeshAgent::UpdateActiveAgentParameters()
{
    CheckConsistency();
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    if (!crowd)
        return;
    crowd->SetAgentParams(m_CrowdHandle, MakeCrowdParams());
    crowd->UpdateAgentFilter(m_CrowdHandle, m_WalkableMask, m_AgentTypeID);
}

void NavMeshAgent::SetMoveInterest(bool on)
{
    Transform* t = GetTransformPtr();
    if (gMoveInterest < 0 || !t)
        return;
    const TransformAccess access = t->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, gMoveInterest, on);
}

void NavMeshAgent::SetScaleInterest(bool on)
{
    Transform* t = GetTransformPtr();
    if (gScaleInterest < 0 || !t)
        return;
    const TransformAccess access = t->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, gScaleInterest, on);
}

void NavMeshAgent::AddToCrowdSystem()
{
    if (!IsInPlayMode() || !IsAdded() || m_CrowdHandle != 0)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    AgentCrowd* crowd = manager ? manager->GetCrowd() : nullptr;
    if (!manager || !manager->GetInternalNavMesh() || !crowd)
    {
        WarningStringObject("Failed to create agent because there is no valid NavMesh", GetInstanceID());
        return;
    }
    CheckConsistency();
    Transform* t = GetTransformPtr();
    const Vector3f start = t ? t->TransformPoint(Vector3f(0.0f, -m_BaseOffset, 0.0f)) : Vector3f::zero;
    m_CrowdHandle = crowd->AddAgent(start, m_WalkableMask, m_AgentTypeID, MakeCrowdParams());
    if (!m_CrowdHandle)
    {
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh",
                            GetInstanceID());
        return;
    }
    if (const NavMeshProjectSettings* settings = GetNavMeshProjectSettingsIfExists())
    {
        float costs[32];
        for (uint32_t i = 0; i < 32; ++i)
            costs[i] = settings->GetAreaCost(i);
        crowd->SetAgentAreaCosts(m_CrowdHandle, costs, 32);
    }
    if (GetUpdatePosition())
        SetMoveInterest(true);
    SetScaleInterest(true);
}

void NavMeshAgent::RemoveFromCrowdSystem()
{
    if (m_CrowdHandle == 0)
        return;
    SetMoveInterest(false);
    SetScaleInterest(false);
    if (AgentCrowd* crowd = Crowd())
        crowd->RemoveAgent(m_CrowdHandle);
    m_CrowdHandle = 0;
}

bool NavMeshAgent::Warp(const Vector3f& position)
{
    RemoveFromCrowdSystem();
    if (Transform* t = GetTransformPtr())
        t->SetPosition(position);
    AddToCrowdSystem();
    return m_CrowdHandle != 0;
}

void NavMeshAgent::SetAgentTypeID(int32_t id)
{
    if (id == m_AgentTypeID)
        return;
    m_AgentTypeID = id;
    if (m_CrowdHandle)
    {
        RemoveFromCrowdSystem();
        AddToCrowdSystem();
    }
}

void NavMeshAgent::SetBaseOffset(float v)
{
    m_BaseOffset = v;
    if (m_CrowdHandle && GetUpdatePosition())
        SetPositionFromSimulation();
}

// ---- transform synchronisation ----

void NavMeshAgent::SyncAgentTransformNow(int jobIndex)
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    Transform* t = GetTransformPtr();
    if (!crowd || !t || !GetUpdatePosition())
        return;
    const Vector3f up = crowd->GetUpAxis(m_CrowdHandle);
    const Vector3f worldUp = t->GetRotation() * Vector3f(0, 1, 0);
    const float scale = Dot(worldUp, t->TransformVector(Vector3f(0, 1, 0)));
    crowd->MoveAgent(m_CrowdHandle, jobIndex, t->GetPosition() - up * (m_BaseOffset * scale));
}

void NavMeshAgent::SynchronizeSimulationIfMoved()
{
    if (!RequireCrowd("SynchronizeSimulationIfMoved"))
        return;
    Transform* t = GetTransformPtr();
    if (!t || gMoveInterest < 0)
        return;
    const TransformAccess access = t->GetTransformAccess();
    if (access.hierarchy->m_ChangedSystems[access.index] & (uint64_t(1) << gMoveInterest))
        SyncAgentTransformNow(0);
}

void NavMeshAgent::SetPositionFromSimulation()
{
    const CrowdMember* m = Member();
    Transform* t = GetTransformPtr();
    if (m && t)
        t->SetPositionWithLocalOffset(m->position, Vector3f(0.0f, -m_BaseOffset, 0.0f));
}

void NavMeshAgent::SetUpdatePosition(bool value)
{
    if (GetUpdatePosition() == value)
        return;
    if (m_CrowdHandle)
    {
        if (!value)
            SynchronizeSimulationIfMoved();
        SetMoveInterest(value);
    }
    m_UpdateFlags = value ? (uint8_t)(m_UpdateFlags | 1) : (uint8_t)(m_UpdateFlags & ~1);
}

bool NavMeshAgent::UpdateTransformFromSimulation(float deltaTime)
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    const CrowdMember* m = crowd ? crowd->GetAgent(m_CrowdHandle) : nullptr;
    Transform* t = GetTransformPtr();
    if (!m || !t)
        return false;
    bool changed = false;
    if (m_UpdateFlags & 1)
    {
        const Vector3f up = crowd->GetUpAxis(m_CrowdHandle);
        const Vector3f target = m->position + up * BaseOffsetScaled();
        if (!(t->GetPosition() == target))
        {
            t->SetPositionNoQueue(target);
            changed = true;
        }
    }
    if (m_UpdateFlags & 2)
    {
        const Quaternionf rotation = t->GetRotation();
        const Vector3f local = Conjugate(rotation) * m->velocity;
        const float lx = local.x, lz = local.z;
        if (lx * lx + lz * lz > 0.001f)
        {
            const float a = std::atan2(lx, lz);
            const float allowed = std::min(m_AngularSpeed / 360.0f * 2.0f * kPi,
                                           std::fabs(a) * (std::sqrt(lx * lx + lz * lz) + 1.0f)) *
                                  deltaTime;
            const float turn = std::copysign(std::min(allowed, std::fabs(a)), a);
            const Quaternionf spin(0.0f, std::sin(turn * 0.5f), 0.0f, std::cos(turn * 0.5f));
            t->SetRotationNoQueue(NormalizeSafe(rotation * spin));
            changed = true;
        }
    }
    return changed;
}

// ---- operations ----

bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (!RequireCrowd("SetDestination"))
        return false;
    SynchronizeSimulationIfMoved();
    return Crowd()->SetDestination(m_CrowdHandle, target);
}

float NavMeshAgent::GetRemainingDistance()
{
    if (!RequireCrowd("GetRemainingDistance"))
        return HUGE_VALF;
    SynchronizeSimulationIfMoved();
    return Crowd()->GetRemainingDistance(m_CrowdHandle);
}

bool NavMeshAgent::ResetPath()
{
    if (!RequireCrowd("ResetPath"))
        return false;
    SynchronizeSimulationIfMoved();
    Crowd()->ResetPath(m_CrowdHandle);
    return true;
}

bool NavMeshAgent::Stop()
{
    if (!RequireCrowd("Stop"))
        return false;
    Crowd()->SetAgentStopped(m_CrowdHandle, true);
    return true;
}

bool NavMeshAgent::Resume()
{
    if (!RequireCrowd("Resume"))
        return false;
    Crowd()->SetAgentStopped(m_CrowdHandle, false);
    return true;
}

bool NavMeshAgent::IsStopped()
{
    return RequireCrowd("IsStopped") && Crowd()->IsAgentStopped(m_CrowdHandle);
}

bool NavMeshAgent::Move(const Vector3f& offset)
{
    if (!RequireCrowd("Move"))
        return false;
    SynchronizeSimulationIfMoved();
    AgentCrowd* crowd = Crowd();
    crowd->MoveAgent(m_CrowdHandle, 0, crowd->GetAgent(m_CrowdHandle)->position + offset);
    if (GetUpdatePosition())
        SetPositionFromSimulation();
    return true;
}

bool NavMeshAgent::CompleteOffMeshLink()
{
    if (!RequireCrowd("CompleteOffMeshLink"))
        return false;
    Crowd()->CompleteOffMeshLink(m_CrowdHandle);
    return true;
}

void NavMeshAgent::SetAreaCost(uint32_t area, float cost)
{
    if (!RequireCrowd("SetAreaCost"))
        return;
    if (area >= 32)
    {
        ErrorStringObject("Area index out of bounds", GetInstanceID());
        return;
    }
    Crowd()->SetAgentAreaCost(m_CrowdHandle, (int)area, cost);
}

float NavMeshAgent::GetAreaCost(uint32_t area)
{
    if (!RequireCrowd("GetAreaCost"))
        return 0.0f;
    if (area >= 32)
    {
        ErrorStringObject("Area index out of bounds", GetInstanceID());
        return 0.0f;
    }
    const QueryFilter* filter = Crowd()->GetAgentFilter(m_CrowdHandle);
    return filter ? filter->GetAreaCost(area) : 0.0f;
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit& hit)
{
    if (!RequireCrowd("Raycast"))
        return false;
    SynchronizeSimulationIfMoved();
    AgentCrowd* crowd = Crowd();
    return GetNavMeshManager()->Raycast(hit, crowd->GetAgent(m_CrowdHandle)->corridor.position, target,
                                        *crowd->GetAgentFilter(m_CrowdHandle));
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit& hit)
{
    if (!RequireCrowd("DistanceToEdge"))
        return false;
    SynchronizeSimulationIfMoved();
    AgentCrowd* crowd = Crowd();
    return GetNavMeshManager()->FindClosestEdge(hit, crowd->GetAgent(m_CrowdHandle)->corridor.position,
                                                *crowd->GetAgentFilter(m_CrowdHandle));
}

int32_t NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath& path)
{
    if (!RequireCrowd("CalculatePolygonPath"))
        return 0;
    SynchronizeSimulationIfMoved();
    if (!IsFinite(target))
        return 0;
    AgentCrowd* crowd = Crowd();
    return GetNavMeshManager()->CalculatePolygonPath(path, crowd->GetAgent(m_CrowdHandle)->corridor.position,
                                                     target, *crowd->GetAgentFilter(m_CrowdHandle));
}

Vector3f NavMeshAgent::GetDestination() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    return crowd ? crowd->GetDestination(m_CrowdHandle) : Vector3f::infinityVec;
}

Vector3f NavMeshAgent::GetNextPosition()
{
    Transform* t = GetTransformPtr();
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    if (!crowd)
        return t ? t->GetPosition() : Vector3f::zero;
    SynchronizeSimulationIfMoved();
    return crowd->GetAgent(m_CrowdHandle)->position + crowd->GetUpAxis(m_CrowdHandle) * BaseOffsetScaled();
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    if (crowd)
        return crowd->GetSteeringTarget(m_CrowdHandle);
    const Transform* t = GetTransformPtr();
    return t ? t->GetPosition() : Vector3f::zero;
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const CrowdMember* m = Member();
    return m ? m->displacementVelocity : Vector3f::zero;
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr)
        crowd->SetAgentVelocity(m_CrowdHandle, velocity);
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const CrowdMember* m = Member();
    return m ? m->avoidanceVelocity : Vector3f::zero;
}

bool NavMeshAgent::HasPath() const
{
    AgentCrowd* crowd = m_CrowdHandle ? Crowd() : nullptr;
    return crowd && crowd->HasPath(m_CrowdHandle);
}

bool NavMeshAgent::IsPathPending() const
{
    const CrowdMember* m = Member();
    return m && (m->flags & kMemberPathPending);
}

bool NavMeshAgent::IsPathStale() const
{
    const CrowdMember* m = Member();
    return m && !m->corridor.IsFresh();
}

int32_t NavMeshAgent::GetPathStatus() const
{
    const CrowdMember* m = Member();
    if (!m || !m->corridor.IsValid())
        return 2;
    return m->corridor.IsPartial() ? 1 : 0;
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const CrowdMember* m = Member();
    return m && m->moveState == kMoveOnLink;
}

} // namespace Nav
