#include "Modules/AI/Crowd/AgentCrowd.h"

#include "Modules/AI/NavMesh/HeightMeshQuery.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"
#include "Runtime/Jobs/JobSystem.h"

#include <algorithm>
#include <cmath>

namespace Nav
{

AgentCrowd::AgentCrowd()
{
    m_DefaultFilter.SetAreaMask(0xFFFFFFFFu);
    m_DefaultFilter.SetTypeID(-1);
}

AgentCrowd::~AgentCrowd() = default;

bool AgentCrowd::Init(int capacity)
{
    Purge();
    for (AvoidanceParams& p : m_AvoidanceParams)
        p = AvoidanceParams{0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};
    m_DefaultFilter = QueryFilter();
    m_DefaultFilter.SetAreaMask(0xFFFFFFFFu);
    m_DefaultFilter.SetTypeID(-1);
    if (!GrowMembers(capacity))
        return false;
    GrowObstacles(capacity);
    m_PathScratch.reserve(32);
    return true;
}

bool AgentCrowd::SetSearchObjects(const NavMesh* mesh, const HeightMeshQuery* heightQuery, int nodeCount)
{
    if (!m_PathQueue.Init(32, nodeCount, mesh))
        return false;
    m_Mesh = mesh;
    m_MainQuery.reset(new NavMeshQuery(mesh, std::min(nodeCount, 512)));
    for (std::unique_ptr<NavMeshQuery>& q : m_JobQueries)
        q.reset(new NavMeshQuery(mesh, 500));
    m_HeightQuery = heightQuery;
    for (CrowdMember& m : m_Members)
        m.corridor.mesh = mesh;
    return true;
}

void AgentCrowd::ReleaseSearchObjects()
{
    m_MainQuery.reset();
    for (std::unique_ptr<NavMeshQuery>& q : m_JobQueries)
        q.reset();
    m_PathQueue.Release();
    m_CurrentRequestID = 0;
    m_Mesh = nullptr;
    m_HeightQuery = nullptr;
}

void AgentCrowd::Purge()
{
    m_Members.clear();
    m_Links.clear();
    m_Filters.clear();
    m_Obstacles.clear();
    m_RequestQueue.clear();
    m_ActiveMembers.clear();
    m_ActiveObstacles.clear();
    m_LinksInUse.clear();
    m_Grid.Create(0);
    m_MainQuery.reset();
    for (std::unique_ptr<NavMeshQuery>& q : m_JobQueries)
        q.reset();
    m_MemberCapacity = m_MemberFreeHead = 0;
    m_ObstacleCapacity = m_ObstacleFreeHead = 0;
    m_CurrentRequestID = 0;
}

void AgentCrowd::SetAvoidanceParams(int index, const AvoidanceParams& params)
{
    if (index >= 0 && index < kCrowdAvoidanceTypes)
        m_AvoidanceParams[index] = params;
}

const AvoidanceParams* AgentCrowd::GetAvoidanceParams(int index) const
{
    return index >= 0 && index < kCrowdAvoidanceTypes ? &m_AvoidanceParams[index] : nullptr;
}

// ---- tables ----

bool AgentCrowd::GrowMembers(int capacity)
{
    if (capacity <= m_MemberCapacity)
        return false;
    m_Members.resize((size_t)capacity);
    m_Links.resize((size_t)capacity);
    m_Filters.resize((size_t)capacity, m_DefaultFilter);
    for (int i = m_MemberCapacity; i < capacity; ++i)
    {
        CrowdMember& m = m_Members[(size_t)i];
        m = CrowdMember();
        m.corridor.mesh = m_Mesh;
        m.version = 1;
        m.neighbourCount = i + 1;
    }
    m_MemberFreeHead = m_MemberCapacity;
    m_MemberCapacity = capacity;
    RecreateGrid();
    return true;
}

bool AgentCrowd::GrowObstacles(int capacity)
{
    if (capacity <= m_ObstacleCapacity)
        return false;
    m_Obstacles.resize((size_t)capacity);
    for (int i = m_ObstacleCapacity; i < capacity; ++i)
    {
        m_Obstacles[(size_t)i] = CrowdObstacle();
        m_Obstacles[(size_t)i].nextFree = i + 1;
    }
    m_ObstacleFreeHead = m_ObstacleCapacity;
    m_ObstacleCapacity = capacity;
    RecreateGrid();
    return true;
}

void AgentCrowd::RecreateGrid()
{
    m_Grid.Create((m_MemberCapacity + m_ObstacleCapacity) * 8);
}

CrowdMember* AgentCrowd::Resolve(CrowdHandle h)
{
    return const_cast<CrowdMember*>(static_cast<const AgentCrowd*>(this)->Resolve(h));
}

const CrowdMember* AgentCrowd::Resolve(CrowdHandle h) const
{
    if (CrowdHandleKind(h) != kCrowdKindMember)
        return nullptr;
    const uint32_t index = CrowdHandleIndex(h);
    if (index >= (uint32_t)m_MemberCapacity)
        return nullptr;
    const CrowdMember& m = m_Members[index];
    return m.version == CrowdHandleVersion(h) && m.Active() ? &m : nullptr;
}

CrowdObstacle* AgentCrowd::ResolveObstacle(CrowdHandle h)
{
    if (CrowdHandleKind(h) != kCrowdKindObstacle)
        return nullptr;
    const uint32_t index = CrowdHandleIndex(h);
    if (index >= (uint32_t)m_ObstacleCapacity)
        return nullptr;
    CrowdObstacle& o = m_Obstacles[index];
    return o.version == CrowdHandleVersion(h) && o.shape != kCrowdObstacleFree ? &o : nullptr;
}

Vector3f AgentCrowd::QueryExtents(const CrowdMember& m) const
{
    const float r = m.params.radius;
    return Vector3f(20.0f * r, 15.0f * r, 20.0f * r);
}

Quaternionf AgentCrowd::TileRotation(NavMeshPolyRef ref) const
{
    const NavMeshTile* tile = (m_Mesh && ref && !IsOffMeshRef(ref)) ? m_Mesh->GetTileByRef(ref) : nullptr;
    return tile && tile->transformed ? tile->rotation : Quaternionf::identity();
}

void AgentCrowd::AdjustHeight(Vector3f& position) const
{
    if (m_HeightQuery)
        m_HeightQuery->GetHeight(position);
}

// ---- members ----

CrowdHandle AgentCrowd::AddAgent(const Vector3f& position, uint32_t areaMask, int32_t agentType,
                                 const CrowdMemberParams& params)
{
    if (!m_MainQuery || !m_Mesh)
        return 0;
    QueryFilter filter = m_DefaultFilter;
    filter.SetAreaMask(areaMask);
    filter.SetTypeID(agentType);
    const float r = params.radius;
    NavMeshPolyRef ref = 0;
    Vector3f nearest;
    m_MainQuery->FindNearestPoly(position, Vector3f(20.0f * r, 15.0f * r, 20.0f * r), filter, &ref, &nearest);
    if (!ref)
        return 0;
    AdjustHeight(nearest);
    if (m_MemberFreeHead == m_MemberCapacity && !GrowMembers(std::max(1, 2 * m_MemberCapacity)))
        return 0;
    const int index = m_MemberFreeHead;
    CrowdMember& m = m_Members[(size_t)index];
    m_MemberFreeHead = m.neighbourCount;
    const uint16_t version = m.version;
    std::vector<NavMeshPolyRef> path;
    path.swap(m.corridor.path); // keep the path storage of the slot
    m = CrowdMember();
    m.corridor.path.swap(path);
    m.version = version;
    m.corridor.mesh = m_Mesh;
    m.corridor.Reset(ref, nearest);
    m.position = nearest;
    m.requestedDestination = nearest;
    m.params = params;
    m.flags = kMemberActive;
    m_Filters[(size_t)index] = filter;
    m_Links[(size_t)index] = LinkTraversal();
    return HandleOf(index);
}

void AgentCrowd::LeaveLink(CrowdMember& m, int index)
{
    LinkTraversal& t = m_Links[(size_t)index];
    if (t.link)
        m_LinksInUse.erase(t.link);
    t.link = 0;
    (void)m;
}

void AgentCrowd::AbandonSearch()
{
    m_PathQueue.Abandon();
    m_CurrentRequestID = 0;
}

void AgentCrowd::RemoveFromRequestQueue(int index)
{
    auto it = std::find(m_RequestQueue.begin(), m_RequestQueue.end(), index);
    if (it != m_RequestQueue.end())
        m_RequestQueue.erase(it);
}

void AgentCrowd::RemoveAgent(CrowdHandle handle)
{
    CrowdMember* m = Resolve(handle);
    if (!m)
        return;
    const int index = IndexOf(*m);
    LeaveLink(*m, index);
    m->flags &= (uint8_t)~kMemberActive;
    m->corridor.path.clear();
    if (m->targetState != kTargetNone)
    {
        RemoveFromRequestQueue(index);
        if (m->targetState == kTargetWaitingForPath)
            AbandonSearch();
        m->targetState = kTargetNone;
    }
    m->neighbourCount = m_MemberFreeHead;
    m_MemberFreeHead = index;
    m->version = NextSlotVersion(m->version);
}

void AgentCrowd::SetAgentParams(CrowdHandle handle, const CrowdMemberParams& params)
{
    if (CrowdMember* m = Resolve(handle))
        m->params = params;
}

void AgentCrowd::UpdateAgentFilter(CrowdHandle handle, uint32_t areaMask, int32_t agentType)
{
    CrowdMember* m = Resolve(handle);
    if (!m)
        return;
    const int index = IndexOf(*m);
    QueryFilter& filter = m_Filters[(size_t)index];
    // An agent type change re-places the member; the mask is applied along with it.
    const bool typeChanged = filter.GetTypeID() != agentType;
    const bool maskChanged = filter.GetAreaMask() != areaMask;
    if (typeChanged)
    {
        filter.SetTypeID(agentType);
        filter.SetAreaMask(areaMask);
        NavMeshPolyRef ref = 0;
        Vector3f nearest = m->position;
        if (m_MainQuery)
            m_MainQuery->FindNearestPoly(m->position, QueryExtents(*m), filter, &ref, &nearest);
        m->corridor.Reset(ref, nearest);
        m->corridor.flags &= (uint8_t)~kCorridorValid;
        m->moveState = kMoveIdle;
        m->remainingDistance = -1.0f;
    }
    else if (maskChanged)
    {
        filter.SetAreaMask(areaMask);
        InvalidatePathForFilterChange(*m);
    }
}

void AgentCrowd::SetAgentAreaCosts(CrowdHandle handle, const float* costs, int count)
{
    CrowdMember* m = Resolve(handle);
    if (!m || count <= 0)
        return;
    QueryFilter& filter = m_Filters[(size_t)IndexOf(*m)];
    for (int i = 0; i < std::min(count, kAreaCount); ++i)
        filter.SetAreaCost(i, costs[i]);
}

void AgentCrowd::SetAgentAreaCost(CrowdHandle handle, int area, float cost)
{
    CrowdMember* m = Resolve(handle);
    if (!m || area < 0 || area >= kAreaCount)
        return;
    QueryFilter& filter = m_Filters[(size_t)IndexOf(*m)];
    if (filter.GetAreaCost((uint32_t)area) == cost)
        return;
    filter.SetAreaCost(area, cost);
    InvalidatePathForFilterChange(*m);
}

void AgentCrowd::SetDefaultAreaCost(int area, float cost)
{
    if (area < 0 || area >= kAreaCount)
        return;
    m_DefaultFilter.SetAreaCost(area, cost);
    for (int i = 0; i < m_MemberCapacity; ++i)
        if (m_Members[(size_t)i].Active())
            SetAgentAreaCost(HandleOf(i), area, cost);
}

const QueryFilter* AgentCrowd::GetAgentFilter(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    return m ? &m_Filters[(size_t)IndexOf(*m)] : nullptr;
}

void AgentCrowd::MoveAgent(CrowdHandle handle, int jobIndex, const Vector3f& target)
{
    CrowdMember* m = Resolve(handle);
    if (!m || jobIndex < 0 || jobIndex >= kCrowdJobSearchObjects || !m_JobQueries[jobIndex])
        return;
    const int index = IndexOf(*m);
    m->remainingDistance = -1.0f;
    if (m_Links[(size_t)index].link)
    {
        m->position = target;
        return;
    }
    m->corridor.MovePosition(*m_JobQueries[jobIndex], m_Filters[(size_t)index], target);
    m->position = m->corridor.position;
    AdjustHeight(m->position);
    if (m->moveState == kMoveIdle)
    {
        m->corridor.Reset(m->corridor.First(), m->corridor.position);
        m->cornerCount = 0;
    }
}

void AgentCrowd::SetAgentVelocity(CrowdHandle handle, const Vector3f& velocity)
{
    if (CrowdMember* m = Resolve(handle))
        m->velocity = velocity;
}

void AgentCrowd::SetAgentStopped(CrowdHandle handle, bool stopped)
{
    if (CrowdMember* m = Resolve(handle))
        m->flags = stopped ? (uint8_t)(m->flags | kMemberStopped) : (uint8_t)(m->flags & ~kMemberStopped);
}

bool AgentCrowd::IsAgentStopped(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    return m && (m->flags & kMemberStopped);
}

void AgentCrowd::CompleteOffMeshLink(CrowdHandle handle)
{
    CrowdMember* m = Resolve(handle);
    if (!m)
        return;
    const int index = IndexOf(*m);
    LinkTraversal& t = m_Links[(size_t)index];
    if (!t.link)
        return;
    LeaveLink(*m, index);
    m->moveState = kMoveWalking;
    m->remainingDistance = -1.0f;
    m->position = t.endPoint;
}

const CrowdMember* AgentCrowd::GetAgent(CrowdHandle handle) const
{
    return Resolve(handle);
}

const LinkTraversal* AgentCrowd::GetLinkTraversal(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    return m ? &m_Links[(size_t)IndexOf(*m)] : nullptr;
}

void AgentCrowd::SetCurrentLink(CrowdHandle handle, NavMeshPolyRef link)
{
    if (CrowdMember* m = Resolve(handle))
        m_Links[(size_t)IndexOf(*m)].link = link;
}

Vector3f AgentCrowd::GetDestination(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    if (!m)
        return Vector3f::zero;
    return (m->flags & kMemberPathPending) ? m->projectedDestination : m->corridor.target;
}

Vector3f AgentCrowd::GetSteeringTarget(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    if (!m)
        return Vector3f::zero;
    const LinkTraversal& t = m_Links[(size_t)IndexOf(*m)];
    if (t.link)
        return t.endPoint;
    return m->cornerCount == 0 ? m->corridor.target : m->cornerPoints[0];
}

Vector3f AgentCrowd::GetUpAxis(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    if (!m || !m_MainQuery)
        return Vector3f(0, 1, 0);
    const LinkTraversal& t = m_Links[(size_t)IndexOf(*m)];
    Vector3f up(0, 1, 0);
    if (NavMeshStatusFailed(m_MainQuery->GetUpAxis(t.link ? t.link : m->corridor.First(), &up)))
        return Vector3f(0, 1, 0);
    return up;
}

bool AgentCrowd::HasPath(CrowdHandle handle) const
{
    const CrowdMember* m = Resolve(handle);
    if (!m)
        return false;
    return m->cornerCount > 0 || m->corridor.path.size() > 1 || m_Links[(size_t)IndexOf(*m)].link != 0;
}

// ---- obstacles ----

CrowdHandle AgentCrowd::AddObstacle()
{
    if (m_ObstacleFreeHead == m_ObstacleCapacity && !GrowObstacles(std::max(1, 2 * m_ObstacleCapacity)))
        return 0;
    const int index = m_ObstacleFreeHead;
    CrowdObstacle& o = m_Obstacles[(size_t)index];
    m_ObstacleFreeHead = o.nextFree;
    const uint16_t version = o.version;
    o = CrowdObstacle();
    o.version = version;
    o.shape = kCrowdObstacleCapsule;
    return MakeCrowdHandle(kCrowdKindObstacle, (uint32_t)index, version);
}

void AgentCrowd::RemoveObstacle(CrowdHandle handle)
{
    CrowdObstacle* o = ResolveObstacle(handle);
    if (!o)
        return;
    o->shape = kCrowdObstacleFree;
    o->version = NextSlotVersion(o->version);
    o->nextFree = m_ObstacleFreeHead;
    m_ObstacleFreeHead = (int)(o - m_Obstacles.data());
}

void AgentCrowd::SetObstaclePositionVelocity(CrowdHandle handle, const Vector3f& position,
                                             const Vector3f& velocity)
{
    if (CrowdObstacle* o = ResolveObstacle(handle))
    {
        o->position = position;
        o->velocity = velocity;
    }
}

void AgentCrowd::SetObstacleShape(CrowdHandle handle, int32_t shape, const Vector3f& size,
                                  const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ)
{
    CrowdObstacle* o = ResolveObstacle(handle);
    if (!o)
        return;
    o->shape = shape;
    o->size = size;
    o->axisX = axisX;
    o->axisY = axisY;
    o->axisZ = axisZ;
    o->worldExtents = shape == kCrowdObstacleBox ? CalcBoxWorldExtents(size, axisX, axisY, axisZ)
                                                 : CalcCapsuleWorldExtents(size, axisY);
}

void AgentCrowd::SetObstacleCapsule(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX,
                                    const Vector3f& axisY, const Vector3f& axisZ)
{
    SetObstacleShape(handle, kCrowdObstacleCapsule, size, axisX, axisY, axisZ);
}

void AgentCrowd::SetObstacleBox(CrowdHandle handle, const Vector3f& size, const Vector3f& axisX,
                                const Vector3f& axisY, const Vector3f& axisZ)
{
    SetObstacleShape(handle, kCrowdObstacleBox, size, axisX, axisY, axisZ);
}

// ---- frame ----

void AgentCrowd::JobStepEntry(void* userData, unsigned job)
{
    AgentCrowd& self = *static_cast<AgentCrowd*>(userData);
    (self.*self.m_Step)((int)job, self.m_Ranges[job]);
}

void AgentCrowd::RunJobStep(JobStep step)
{
    m_Step = step;
    JobFence fence;
    ScheduleJobForEach(fence, JobStepEntry, this, (unsigned)m_Ranges.size());
    SyncFence(fence);
    m_Step = nullptr;
}

void AgentCrowd::ComputeRanges()
{
    const int n = (int)m_ActiveMembers.size();
    const int workers = GetJobQueueThreadCount();
    const int jobs =
        workers <= 0 ? 1 : std::min({4 * (workers + 1), kCrowdJobSearchObjects, (n - 1) / 10 + 1});
    m_Ranges.clear();
    m_RangeStarts.clear();
    int begin = 0;
    for (int k = 0; k < jobs; ++k)
    {
        const int size = (n - begin) / (jobs - k);
        m_Ranges.push_back(Range{begin, begin + size});
        m_RangeStarts.push_back(begin);
        begin += size;
    }
    m_RangeStarts.push_back(n);
}

void AgentCrowd::TakeSnapshot()
{
    m_Snapshot.resize(m_Members.size());
    for (int index : m_ActiveMembers)
    {
        const CrowdMember& m = m_Members[(size_t)index];
        m_Snapshot[(size_t)index] =
            MemberSnapshot{m.position, m.velocity, m.params.radius, m.params.height, m.params.priority};
    }
}

void AgentCrowd::Update(float timeStep)
{
    m_TimeStep = timeStep;
    m_ActiveMembers.clear();
    m_LinksInUse.clear();
    for (int i = 0; i < m_MemberCapacity; ++i)
        if (m_Members[(size_t)i].Active())
        {
            m_ActiveMembers.push_back(i);
            if (m_Links[(size_t)i].link)
                m_LinksInUse.insert(m_Links[(size_t)i].link);
        }
    if (m_ActiveMembers.empty() || !m_MainQuery)
        return;
    m_ActiveObstacles.clear();
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_Obstacles[(size_t)i].shape != kCrowdObstacleFree)
            m_ActiveObstacles.push_back(i);
    ComputeRanges();

    RunJobStep(&AgentCrowd::CheckPathValidityStep);
    for (int index : m_ActiveMembers)
    {
        CrowdMember& m = m_Members[(size_t)index];
        if (m.flags & kMemberRepath)
        {
            SetDestination(HandleOf(index), m.requestedDestination);
            m.flags &= (uint8_t)~kMemberRepath;
        }
    }
    UpdatePathRequests();
    UpdateTopologyOptimization(timeStep);
    RebuildNeighbourGrid();
    RunJobStep(&AgentCrowd::NeighboursStep);
    TakeSnapshot();
    RunJobStep(&AgentCrowd::SteeringStep);
    TakeSnapshot();
    RunJobStep(&AgentCrowd::AvoidanceStep);
    // Integration only after every range's avoidance: avoidance reads the others' positions and velocities.
    RunJobStep(&AgentCrowd::IntegrationStep);
    ResolveCollisions();
    RunJobStep(&AgentCrowd::KeepOnMeshStep);
    HandleOffMeshLinks();
    RunJobStep(&AgentCrowd::DisplacementVelocityStep);
}

} // namespace Nav
