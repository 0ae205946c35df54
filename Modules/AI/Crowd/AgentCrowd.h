#pragma once
// The crowd: moves every navigation agent one step per frame. Each member has a corridor on the mesh,
// gets its path from one shared time-sliced search, steers toward its next corner, avoids its neighbours,
// obstacles and walls, is integrated, pushed apart from what it overlaps, kept on the mesh and carried
// across off-mesh links. The per-member steps run as job steps over ranges of members, each job with its
// own search object; every step is waited for before the next.
#include "Modules/AI/Crowd/CrowdAvoidance.h"
#include "Modules/AI/Crowd/CrowdTypes.h"
#include "Modules/AI/Crowd/PathRequestQueue.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/NavMesh/QueryFilter.h"
#include "Runtime/Math/Quaternion.h"

#include <memory>
#include <set>
#include <vector>

namespace Nav
{

class NavMesh;
class HeightMeshQuery;

constexpr int kCrowdJobSearchObjects = 16;

class AgentCrowd
{
  public:
    AgentCrowd();
    ~AgentCrowd();
    AgentCrowd(const AgentCrowd&) = delete;
    AgentCrowd& operator=(const AgentCrowd&) = delete;

    bool Init(int capacity);
    bool SetSearchObjects(const NavMesh* mesh, const HeightMeshQuery* heightQuery, int nodeCount);
    void Purge();
    // Drops the search objects before the mesh goes; members keep their slots.
    void ReleaseSearchObjects();
    void SetAvoidancePredictionTime(float seconds) { m_PredictionTime = seconds; }
    float GetAvoidancePredictionTime() const { return m_PredictionTime; }
    void SetPathIterationsPerFrame(int count) { m_PathIterations = count; }
    void SetAvoidanceParams(int index, const AvoidanceParams& params);
    const AvoidanceParams* GetAvoidanceParams(int index) const;
    void Update(float timeStep);

    // Members.
    CrowdHandle AddAgent(const Vector3f& position, uint32_t areaMask, int32_t agentType,
                         const CrowdMemberParams& params);
    void RemoveAgent(CrowdHandle handle);
    void SetAgentParams(CrowdHandle handle, const CrowdMemberParams& params);
    void UpdateAgentFilter(CrowdHandle handle, uint32_t areaMask, int32_t agentType);
    void SetAgentAreaCosts(CrowdHandle handle, const float* costs, int count);
    void SetAgentAreaCost(CrowdHandle handle, int area, float cost);
    void SetDefaultAreaCost(int area, float cost);
    const QueryFilter* GetAgentFilter(CrowdHandle handle) const;
    void MoveAgent(CrowdHandle handle, int jobIndex, const Vector3f& target);
    void SetAgentVelocity(CrowdHandle handle, const Vector3f& velocity);
    void SetAgentStopped(CrowdHandle handle, bool stopped);
    bool IsAgentStopped(CrowdHandle handle) const;
    void CompleteOffMeshLink(CrowdHandle handle);
    const CrowdMember* GetAgent(CrowdHandle handle) const;
    const LinkTraversal* GetLinkTraversal(CrowdHandle handle) const;
    void SetCurrentLink(CrowdHandle handle, NavMeshPolyRef link);
    bool IsLinkInUse(NavMeshPolyRef link) const { return m_LinksInUse.count(link) != 0; }
    Vector3f GetDestination(CrowdHandle handle) const;
    Vector3f GetSteeringTarget(CrowdHandle handle) const;
    Vector3f GetUpAxis(CrowdHandle handle) const;
    bool HasPath(CrowdHandle handle) const;
    int ActiveMemberCount() const { return (int)m_ActiveMembers.size(); }

    // Path planning.
    bool SetDestination(CrowdHandle handle, const Vector3f& point);
    NavMeshStatus SetPath(CrowdHandle handle, const Vector3f& source, const Vector3f& target,
                          const NavMeshPolyRef* polygons, int count, bool partial);
    void ResetPath(CrowdHandle handle);
    float GetRemainingDistance(CrowdHandle handle);

    // Obstacles.
    CrowdHandle AddObstacle();
    void RemoveObstacle(CrowdHandle handle);
    void SetObstaclePositionVelocity(CrowdHandle handle, const Vector3f& position, const Vector3f& velocity);
    void SetObstacleCapsule(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX,
                            const Vector3f& axisY, const Vector3f& axisZ);
    void SetObstacleBox(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX,
                        const Vector3f& axisY, const Vector3f& axisZ);

    // The job ranges of the last update (first member index of each range in the active list, plus the end).
    const std::vector<int>& JobRangeStarts() const { return m_RangeStarts; }

  private:
    struct Range
    {
        int begin;
        int end;
    };
    // What steering and avoidance read of other members: taken before those steps, so that a range's own
    // writes within the step never reach another range's reads.
    struct MemberSnapshot
    {
        Vector3f position;
        Vector3f velocity;
        float radius;
        float height;
        uint8_t priority;
    };
    using JobStep = void (AgentCrowd::*)(int job, const Range& range);

    CrowdMember* Resolve(CrowdHandle handle);
    const CrowdMember* Resolve(CrowdHandle handle) const;
    CrowdObstacle* ResolveObstacle(CrowdHandle handle);
    int IndexOf(const CrowdMember& member) const { return (int)(&member - m_Members.data()); }
    CrowdHandle HandleOf(int index) const
    {
        return MakeCrowdHandle(kCrowdKindMember, (uint32_t)index, m_Members[(size_t)index].version);
    }
    void SetObstacleShape(CrowdHandle handle, int32_t shape, const Vector3f& size, const Vector3f& axisX,
                          const Vector3f& axisY, const Vector3f& axisZ);
    bool GrowMembers(int capacity);
    bool GrowObstacles(int capacity);
    void RecreateGrid();
    Vector3f QueryExtents(const CrowdMember& m) const;
    Quaternionf TileRotation(NavMeshPolyRef ref) const;
    void AdjustHeight(Vector3f& position) const;
    void LeaveLink(CrowdMember& m, int index);
    void AbandonSearch();
    void RemoveFromRequestQueue(int index);

    // Frame steps.
    void RunJobStep(JobStep step);
    static void JobStepEntry(void* userData, unsigned job);
    void ComputeRanges();
    void TakeSnapshot();
    void CheckPathValidityStep(int job, const Range& range);
    void UpdatePathRequests();
    void UpdateTopologyOptimization(float dt);
    void RebuildNeighbourGrid();
    void NeighboursStep(int job, const Range& range);
    void SteeringStep(int job, const Range& range);
    void AvoidanceStep(int job, const Range& range);
    void IntegrationStep(int job, const Range& range);
    void ResolveCollisions();
    void KeepOnMeshStep(int job, const Range& range);
    void HandleOffMeshLinks();
    void DisplacementVelocityStep(int job, const Range& range);

    // Per-member parts of the steps.
    void CheckPathValidity(CrowdMember& m, NavMeshQuery& query);
    void FailPath(CrowdMember& m, NavMeshPolyRef start, const Vector3f& position);
    void CollectNeighbours(CrowdMember& m, int index);
    void UpdateWallBoundary(CrowdMember& m, NavMeshQuery& query);
    void ExtractCornersAndShortcut(CrowdMember& m, NavMeshQuery& query);
    void Steer(CrowdMember& m);
    void SampleAvoidance(CrowdMember& m, int index, AvoidanceSampler& sampler);
    void Integrate(CrowdMember& m);
    void FindCorners(CrowdMember& m, const NavMeshQuery& query, NavMeshStatus* status = nullptr);
    float DistanceMeasure(const CrowdMember& m) const;
    float DistanceToPathEnd(const CrowdMember& m, float range) const;
    void InvalidatePathForFilterChange(CrowdMember& m);
    void OptimizeTopology(CrowdMember& m);

    std::unique_ptr<NavMeshQuery> m_JobQueries[kCrowdJobSearchObjects];
    std::unique_ptr<NavMeshQuery> m_MainQuery;
    const NavMesh* m_Mesh = nullptr;
    const HeightMeshQuery* m_HeightQuery = nullptr;
    int m_MemberCapacity = 0;
    int m_MemberFreeHead = 0;
    int m_ObstacleCapacity = 0;
    int m_ObstacleFreeHead = 0;
    QueryFilter m_DefaultFilter;
    std::vector<CrowdMember> m_Members;
    std::vector<LinkTraversal> m_Links;
    std::vector<QueryFilter> m_Filters;
    std::vector<NavMeshPolyRef> m_PathScratch;
    std::vector<CrowdObstacle> m_Obstacles;
    std::vector<int> m_RequestQueue;
    std::vector<int> m_ActiveMembers;
    std::vector<int> m_ActiveObstacles;
    PathRequestQueue m_PathQueue;
    AvoidanceParams m_AvoidanceParams[kCrowdAvoidanceTypes];
    NeighbourGrid m_Grid;
    std::set<NavMeshPolyRef> m_LinksInUse;
    float m_PredictionTime = 2.0f;
    int m_PathIterations = 100;
    uint32_t m_CurrentRequestID = 0;

    // The frame in progress.
    float m_TimeStep = 0.0f;
    std::vector<Range> m_Ranges;
    std::vector<int> m_RangeStarts;
    std::vector<MemberSnapshot> m_Snapshot;
    JobStep m_Step = nullptr;
};

} // namespace Nav
