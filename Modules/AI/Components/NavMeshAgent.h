#pragma once
// The component that makes a game object walk on the nav mesh: its stored settings (agent type, size,
// speeds, avoidance, area mask), their consistency rules and its registration with the nav mesh manager.
// Operations that need the agent's crowd member refuse with a message while it has none.
#include <cstdint>

#include "Modules/AI/Crowd/CrowdTypes.h"
#include "Modules/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class Transform;
struct TransformHierarchy;

namespace Nav
{

class AgentCrowd;
struct NavMeshHit;
struct NavMeshPath;

// An off-mesh link as a script sees it: all zero when there is none.
struct OffMeshLinkInfo
{
    int32_t valid = 0;
    int32_t activated = 0;
    int32_t ownerInstanceID = 0;
    int32_t linkType = 0;
    Vector3f start = Vector3f::zero;
    Vector3f end = Vector3f::zero;
};

class NavMeshAgent : public Behaviour
{
    VELMO_DECLARE_OBJECT(NavMeshAgent, Behaviour)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    NavMeshAgent(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    // The transform-change interests "NavMeshAgent::s_MoveInterest" (position, rotation) and
    // "NavMeshAgent::s_ScaleInterest" (scale).
    static void InitializeClass();
    static void CleanupClass();
    static int32_t MoveInterest();
    static int32_t ScaleInterest();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Clamps the stored fields; the crowd member (when there is one) takes the derived parameters.
    void UpdateActiveAgentParameters();
    bool IsOnNavMesh() const { return m_CrowdHandle != 0; }
    uint64_t GetCrowdHandle() const { return m_CrowdHandle; }
    int32_t& ManagerHandle() { return m_ManagerHandle; }

    // Joining and leaving the crowd (playing, added to the manager, a mesh near the transform).
    void AddToCrowdSystem();
    void RemoveFromCrowdSystem();
    bool Warp(const Vector3f& position);

    // Transform synchronisation: the member follows a transform moved by others; the transform follows
    // the member after the crowd step.
    void SynchronizeSimulationIfMoved();
    // Moves the member to the transform (search object jobIndex of the crowd); nothing unless updatePosition.
    void SyncAgentTransformNow(int jobIndex);
    // Writes the member's position and heading to the transform; true when it changed. It touches only the
    // transform's own hierarchy and leaves queueing the hierarchy with the change dispatch to the caller,
    // so that jobs that never share a hierarchy can write agents at once.
    bool UpdateTransformFromSimulation(float deltaTime);
    // The agent's transform (null without a game object).
    Transform* GetTransformPtr() const;
    void SetPositionFromSimulation();
    void SetUpdatePosition(bool value);
    void SetUpdateRotation(bool value)
    {
        m_UpdateFlags = value ? (uint8_t)(m_UpdateFlags | 2) : (uint8_t)(m_UpdateFlags & ~2);
    }
    void SetUpdateUpAxis(bool value)
    {
        m_UpdateFlags = value ? (uint8_t)(m_UpdateFlags | 4) : (uint8_t)(m_UpdateFlags & ~4);
    }
    bool GetUpdatePosition() const { return (m_UpdateFlags & 1) != 0; }
    Vector3f GetNextPosition();
    Vector3f GetSteeringTarget() const;
    Vector3f GetDesiredVelocity() const;
    bool IsPathStale() const;
    bool IsOnOffMeshLink() const;

    // Operations on the crowd member: without one they log "<name>" can only be called on an active agent
    // that has been placed on a NavMesh. and return the neutral value.
    bool SetDestination(const Vector3f& target);
    float GetRemainingDistance();
    bool ResetPath();
    bool Stop();
    bool Resume();
    bool IsStopped();
    bool Move(const Vector3f& offset);
    bool CompleteOffMeshLink();
    // Queries from the member's corridor position with its filter.
    bool Raycast(const Vector3f& target, NavMeshHit& hit);
    bool DistanceToEdge(NavMeshHit& hit);
    int32_t CalculatePolygonPath(const Vector3f& target, NavMeshPath& path);
    void SetAreaCost(uint32_t area, float cost);
    float GetAreaCost(uint32_t area);

    // Reads that answer for an agent off the mesh.
    Vector3f GetDestination() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    bool HasPath() const;
    bool IsPathPending() const;
    int32_t GetPathStatus() const;

    // Paths and links (NavMeshAgentPaths.cpp).
    Vector3f GetPathEndPosition() const;
    void SetNextPosition(const Vector3f& position);
    // Hands a computed path to the member; true when the corridor ends where the path ends.
    bool SetPath(const NavMeshPath& path);
    void CopyPathTo(NavMeshPath& path) const;
    // Walks the corners ahead up to maxDistance, stopping at the first polygon outside areaMask.
    bool SamplePathPosition(uint32_t areaMask, float maxDistance, NavMeshHit& hit);
    // Switches the link being crossed off or (later, even after leaving it) on again.
    void ActivateCurrentOffMeshLink(bool activated);
    OffMeshLinkInfo GetCurrentOffMeshLinkData() const;
    OffMeshLinkInfo GetNextOffMeshLinkData() const;
    // The object that owns the current link or the surface under the member; null when none.
    Object* GetOwner() const;
    uint32_t GetCurrentPolygonMask() const;
    Vector3f GetUpAxis() const;
    NavMeshPolyRef GetCurrentOffMeshLink() const;
    void SetCurrentOffMeshLink(NavMeshPolyRef link);
    // Size from the game object's renderer bounds (defaults without them), then the nearest agent type.
    void FitToBounds();

    void SetRadius(float v)
    {
        m_Radius = v;
        UpdateActiveAgentParameters();
    }
    void SetHeight(float v)
    {
        m_Height = v;
        UpdateActiveAgentParameters();
    }
    void SetSpeed(float v)
    {
        m_Speed = v;
        UpdateActiveAgentParameters();
    }
    void SetAngularSpeed(float v)
    {
        m_AngularSpeed = v;
        UpdateActiveAgentParameters();
    }
    void SetAcceleration(float v)
    {
        m_Acceleration = v;
        UpdateActiveAgentParameters();
    }
    void SetStoppingDistance(float v)
    {
        m_StoppingDistance = v;
        UpdateActiveAgentParameters();
    }
    void SetAvoidancePriority(int32_t v)
    {
        m_AvoidancePriority = v;
        UpdateActiveAgentParameters();
    }
    void SetWalkableMask(uint32_t v)
    {
        m_WalkableMask = v;
        UpdateActiveAgentParameters();
    }
    void SetObstacleAvoidanceType(int32_t v)
    {
        m_ObstacleAvoidanceType = v;
        UpdateActiveAgentParameters();
    }
    void SetAgentTypeID(int32_t id);
    void SetBaseOffset(float v);
    void SetAutoBraking(bool v)
    {
        m_AutoBraking = v;
        UpdateActiveAgentParameters();
    }
    void SetAutoRepath(bool v)
    {
        m_AutoRepath = v;
        UpdateActiveAgentParameters();
    }
    void SetAutoTraverseOffMeshLink(bool v)
    {
        m_AutoTraverseOffMeshLink = v;
        UpdateActiveAgentParameters();
    }
    int32_t GetAgentTypeID() const { return m_AgentTypeID; }
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetSpeed() const { return m_Speed; }
    float GetAngularSpeed() const { return m_AngularSpeed; }
    float GetAcceleration() const { return m_Acceleration; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    int32_t GetAvoidancePriority() const { return m_AvoidancePriority; }
    int32_t GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    uint32_t GetWalkableMask() const { return m_WalkableMask; }

  private:
    // Logs the refusal of an operation that needs the crowd member; true when there is one.
    bool RequireCrowd(const char* operation) const;
    AgentCrowd* Crowd() const;
    const CrowdMember* Member() const;
    CrowdMemberParams MakeCrowdParams() const;
    float BaseOffsetScaled() const;
    void SetMoveInterest(bool on);
    void SetScaleInterest(bool on);

    int32_t m_AgentTypeID = 0;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    uint64_t m_CrowdHandle = 0;
    int32_t m_RememberedLinkOwner = 0;
    uint64_t m_RememberedLink = 0;
    int32_t m_ManagerHandle = -1;
    int32_t m_ObstacleAvoidanceType = 4;
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int32_t m_AvoidancePriority = 50;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;
    uint8_t m_UpdateFlags = 7;
};

} // namespace Nav
