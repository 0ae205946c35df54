// Path planning of the crowd: destinations, the request queue served by the one path search, ready-made
// paths, the per-frame validity check and repair, corners, shortcuts and the remaining distance.
#include "Modules/AI/Crowd/AgentCrowd.h"

#include "Modules/AI/NavMesh/NavMesh.h"

#include <algorithm>
#include <cmath>

namespace Nav
{

namespace
{
bool PassesMask(const NavMesh* mesh, const QueryFilter& filter, NavMeshPolyRef ref)
{
    return mesh && ref && filter.PassFilter(mesh->GetPolyFlags(ref));
}
} // namespace

// ---- corners and distances ----

void AgentCrowd::FindCorners(CrowdMember& m, const NavMeshQuery& query, NavMeshStatus* status)
{
    const NavMeshStatus s = m.corridor.ExtractCorners(query, m.cornerPolys, m.cornerPoints, m.cornerFlags,
                                                      &m.cornerCount, kCrowdMaxCorners);
    if (status)
        *status = s;
}

float AgentCrowd::DistanceMeasure(const CrowdMember& m) const
{
    if (m.cornerCount == 0)
        return Distance(m.position, m.corridor.target);
    if (!(m.cornerFlags[m.cornerCount - 1] & kStraightPathEnd))
        return INFINITY;
    float d = 0.0f;
    Vector3f from = m.position;
    for (int i = 0; i < m.cornerCount; ++i)
    {
        d += Distance(from, m.cornerPoints[i]);
        from = m.cornerPoints[i];
    }
    return d;
}

float AgentCrowd::DistanceToPathEnd(const CrowdMember& m, float range) const
{
    float d;
    if (m.cornerCount > 0)
    {
        if (!(m.cornerFlags[m.cornerCount - 1] & kStraightPathEnd))
            return range;
        d = Distance(m.position, m.cornerPoints[m.cornerCount - 1]);
    }
    else
        d = Distance(m.position, m.corridor.target);
    return std::min(d, range);
}

float AgentCrowd::GetRemainingDistance(CrowdHandle handle)
{
    CrowdMember* m = Resolve(handle);
    if (!m)
        return 0.0f;
    if (!m_MainQuery)
        return INFINITY;
    if (m->remainingDistance >= 0.0f)
        return m->remainingDistance;
    if (m_Links[(size_t)IndexOf(*m)].link)
        return INFINITY;
    NavMeshStatus status = kNavMeshSuccess;
    FindCorners(*m, *m_MainQuery, &status);
    if (status & kNavMeshPartialResult)
        return INFINITY;
    return DistanceMeasure(*m);
}

void AgentCrowd::InvalidatePathForFilterChange(CrowdMember& m)
{
    if (m.cornerCount > 0 || m.corridor.path.size() > 1 || m.corridor.IsPartial())
        m.corridor.meshVersion = 0;
    if (!m_RequestQueue.empty() && m_RequestQueue.front() == IndexOf(m) &&
        m.targetState == kTargetWaitingForPath && NavMeshStatusInProgress(m_PathQueue.Status()))
        m_PathQueue.MarkStale();
}

// ---- requests ----

bool AgentCrowd::SetDestination(CrowdHandle handle, const Vector3f& point)
{
    CrowdMember* m = Resolve(handle);
    if (!m || !m_MainQuery)
        return false;
    const int index = IndexOf(*m);
    m->requestedDestination = point;
    m->flags |= kMemberHasDestination;
    NavMeshPolyRef ref = 0;
    Vector3f nearest;
    m_MainQuery->FindNearestPoly(point, QueryExtents(*m), m_Filters[(size_t)index], &ref, &nearest);
    if (!ref)
    {
        m->targetPoly = 0;
        return false;
    }
    if (!m_Links[(size_t)index].link)
        m->moveState = kMoveWalking;
    if (m->targetState == kTargetWaitingForPath)
    {
        if (ref == m->targetPoly)
            return true;
        AbandonSearch();
        RemoveFromRequestQueue(index);
    }
    else if (m->targetState == kTargetRequesting)
    {
        m->targetPoly = ref;
        m->projectedDestination = nearest;
        return true;
    }
    else if (ref == m->corridor.Last() && m->corridor.IsFresh())
    {
        m->corridor.target = nearest;
        m->remainingDistance = -1.0f;
        return true;
    }
    m_RequestQueue.push_back(index);
    m->targetPoly = ref;
    m->targetState = kTargetRequesting;
    m->flags |= kMemberPathPending;
    m->projectedDestination = nearest;
    return true;
}

void AgentCrowd::UpdatePathRequests()
{
    int budget = m_PathIterations;
    size_t i = 0;
    while (i < m_RequestQueue.size() && (i == 0 || budget > 0))
    {
        const int index = m_RequestQueue[i];
        CrowdMember& m = m_Members[(size_t)index];
        const QueryFilter& filter = m_Filters[(size_t)index];
        if (!m.Active() || !(m.flags & kMemberPathPending))
        {
            if (m.targetState == kTargetWaitingForPath)
                AbandonSearch();
            m.targetState = kTargetNone;
        }
        if (m.targetState == kTargetRequesting)
        {
            NavMeshPolyRef ref = 0;
            Vector3f nearest;
            m_MainQuery->FindNearestPoly(m.requestedDestination, QueryExtents(m), filter, &ref, &nearest);
            m.targetPoly = ref;
            if (!ref)
                m.targetState = kTargetNone;
            else
            {
                const NavMeshPolyRef first = m.corridor.First();
                uint32_t id = m_CurrentRequestID;
                if (first)
                {
                    id = m_PathQueue.Request(first, ref, m.corridor.position, nearest, filter);
                    m_CurrentRequestID = id;
                }
                if (id == 0)
                    m.targetState = kTargetNone;
                else
                {
                    m.targetState = kTargetWaitingForPath;
                    m.corridor.path.assign(1, first);
                    m.corridor.target = m.corridor.position;
                }
            }
        }
        if (m.targetState == kTargetWaitingForPath)
        {
            budget -= m_PathQueue.Update(std::max(budget, 0));
            const NavMeshStatus status = m_PathQueue.Status();
            if (m_PathQueue.RequestID() != m_CurrentRequestID || NavMeshStatusFailed(status))
            {
                m.corridor.flags &= (uint8_t)~kCorridorValid;
                m.targetState = kTargetNone;
            }
            else if (NavMeshStatusSucceed(status))
            {
                const size_t need = (size_t)((m_PathQueue.PathCount() + 31) / 32 * 32);
                if (m_PathScratch.size() < need)
                    m_PathScratch.resize(need);
                int count = 0;
                Vector3f end;
                int32_t version = 0;
                const NavMeshStatus result =
                    m_PathQueue.GetPathResult(m_CurrentRequestID, m_PathScratch.data(), &count, &end,
                                              &version, (int)m_PathScratch.size());
                m.corridor.meshVersion = version;
                if (count > 0 && m.corridor.Last() == m_PathScratch[0])
                {
                    const int c = (int)m.corridor.path.size();
                    if (c >= 2)
                    {
                        std::vector<NavMeshPolyRef> joined(m.corridor.path.begin(),
                                                           m.corridor.path.end() - 1);
                        joined.insert(joined.end(), m_PathScratch.begin(), m_PathScratch.begin() + count);
                        if (joined.size() > m_PathScratch.size())
                            joined.resize(m_PathScratch.size());
                        std::copy(joined.begin(), joined.end(), m_PathScratch.begin());
                        count = (int)joined.size();
                    }
                    const bool partial = (result & kNavMeshPartialResult) != 0;
                    if (m_PathScratch[(size_t)count - 1] == m.targetPoly)
                        m.corridor.AssignPath(*m_MainQuery, end, m_PathScratch.data(), count, partial);
                    else
                    {
                        Vector3f closest;
                        if (!NavMeshStatusFailed(m_MainQuery->NearestPointOnPoly(
                                m_PathScratch[(size_t)count - 1], end, &closest)))
                            m.corridor.AssignPath(*m_MainQuery, closest, m_PathScratch.data(), count,
                                                  partial);
                    }
                    m.corridor.meshVersion = version;
                }
                m.targetState = kTargetNone;
            }
        }
        if (m.targetState == kTargetNone)
        {
            m.flags &= (uint8_t)~kMemberPathPending;
            AbandonSearch();
            m_RequestQueue.erase(m_RequestQueue.begin() + (ptrdiff_t)i);
            continue;
        }
        ++i;
    }
}

// ---- ready-made paths ----

NavMeshStatus AgentCrowd::SetPath(CrowdHandle handle, const Vector3f& source, const Vector3f& target,
                                  const NavMeshPolyRef* polygons, int count, bool partial)
{
    CrowdMember* m = Resolve(handle);
    if (!m || !m_MainQuery)
        return kNavMeshFailure;
    const int index = IndexOf(*m);
    const QueryFilter& filter = m_Filters[(size_t)index];
    if (m_Links[(size_t)index].link)
    {
        LeaveLink(*m, index);
        NavMeshPolyRef ref = 0;
        Vector3f nearest = m->position;
        m_MainQuery->FindNearestPoly(m->position, QueryExtents(*m), filter, &ref, &nearest);
        m->corridor.Reset(ref, nearest);
        m->corridor.flags &= (uint8_t)~kCorridorValid;
        m->moveState = kMoveIdle;
        m->remainingDistance = -1.0f;
    }
    m->cornerCount = 0;
    const NavMeshPolyRef first = m->corridor.First();
    auto resetHere = [&]()
    {
        m->corridor.Reset(first, m->position);
        m->corridor.flags &= (uint8_t)~kCorridorValid;
        m->moveState = kMoveIdle;
        m->remainingDistance = -1.0f;
        return first ? kNavMeshSuccess : kNavMeshFailure;
    };
    auto accept = [&]()
    {
        NavMeshStatus s = kNavMeshSuccess;
        FindCorners(*m, *m_MainQuery, &s);
        m->moveState = kMoveWalking;
        m->remainingDistance = -1.0f;
        m->requestedDestination = target;
        m->projectedDestination = target;
        return s;
    };
    if (count <= 0 || !polygons)
        return resetHere();
    int d = count;
    if (!first)
        d = 0;
    else
        for (int i = 0; i < count; ++i)
            if (polygons[i] == first)
            {
                d = i;
                break;
            }
    if (d < count)
    {
        for (int i = d; i < count; ++i)
            if (!PassesMask(m_Mesh, filter, polygons[i]))
                return resetHere();
        m->corridor.AssignPath(*m_MainQuery, target, polygons + d, count - d, partial);
        return accept();
    }
    m->corridor.Reset(polygons[0], source);
    m->corridor.AssignPath(*m_MainQuery, target, polygons, count, partial);
    m->corridor.MovePosition(*m_MainQuery, filter, m->position);
    if (m->corridor.First() == first)
        return accept();
    return resetHere();
}

void AgentCrowd::ResetPath(CrowdHandle handle)
{
    CrowdMember* m = Resolve(handle);
    if (!m)
        return;
    LeaveLink(*m, IndexOf(*m));
    m->cornerCount = 0;
    m->flags &= (uint8_t) ~(kMemberPathPending | kMemberStopped | kMemberHasDestination | kMemberRepath);
    m->corridor.Reset(m->corridor.First(), m->position);
    m->moveState = kMoveIdle;
    m->remainingDistance = -1.0f;
    m->desiredVelocity = Vector3f::zero;
    m->targetPoly = 0;
    m->requestedDestination = m->position;
}

// ---- per-frame path upkeep ----

void AgentCrowd::FailPath(CrowdMember& m, NavMeshPolyRef start, const Vector3f& position)
{
    m.corridor.Reset(start, position);
    if (!start)
        m.corridor.ResetInvalid();
    m.boundary.Clear();
    m.cornerCount = 0;
    m.neighbourCount = 0;
    m.flags = (uint8_t)((m.flags & ~kMemberPathPending) | kMemberRepath);
    m.targetPoly = 0;
    m.moveState = kMoveIdle;
    m.remainingDistance = -1.0f;
    m.desiredVelocity = Vector3f::zero;
}

void AgentCrowd::CheckPathValidity(CrowdMember& m, NavMeshQuery& query)
{
    const int index = IndexOf(m);
    const QueryFilter& filter = m_Filters[(size_t)index];
    const Vector3f extents = QueryExtents(m);
    NavMeshPolyRef start = m.corridor.First();
    if (!PassesMask(m_Mesh, filter, start))
    {
        NavMeshPolyRef ref = 0;
        Vector3f nearest;
        query.FindNearestPoly(m.position, extents, filter, &ref, &nearest);
        if (!ref)
        {
            FailPath(m, 0, m.position);
            return;
        }
        m.position = nearest;
        start = ref;
        if (!m.corridor.path.empty())
            m.corridor.path[0] = ref;
        m.corridor.position = nearest;
    }
    if (m.moveState == kMoveIdle)
    {
        m.corridor.Reset(start, m.position);
        return;
    }
    std::vector<NavMeshPolyRef>& path = m.corridor.path;
    const int n = (int)path.size();
    int j = -1;
    for (int i = 0; i < std::min(n, 8); ++i)
        if (!PassesMask(m_Mesh, filter, path[(size_t)i]))
        {
            j = i;
            break;
        }
    if (j < 0)
        return;
    // Local repair: a search from the start to the next passing polygon within 20.
    int goal = -1;
    for (int i = j + 1; i < std::min(n, j + 21); ++i)
        if (PassesMask(m_Mesh, filter, path[(size_t)i]))
        {
            goal = i;
            break;
        }
    NavMeshPolyRef goalRef = goal >= 0 ? path[(size_t)goal] : 0;
    std::vector<NavMeshPolyRef> rest;
    if (goal >= 0)
        rest.assign(path.begin() + goal + 1, path.end());
    else
    {
        NavMeshPolyRef ref = 0;
        Vector3f nearest;
        if (j + 21 < n || (query.FindNearestPoly(m.corridor.target, extents, filter, &ref, &nearest), !ref))
        {
            if (j > 1)
                return;
            FailPath(m, start, m.position);
            return;
        }
        goalRef = ref;
        m.corridor.target = nearest;
    }
    constexpr int kMaxRepair = 128;
    NavMeshPolyRef found[kMaxRepair];
    int count = 0, done = 0, length = 0;
    NavMeshStatus s = query.BeginPathSearch(start, goalRef, m.position, m.corridor.target, &filter);
    if (!NavMeshStatusFailed(s))
        s = query.ContinuePathSearch(kMaxRepair, &done);
    if (!NavMeshStatusFailed(s))
        s = query.EndPathSearch(&length);
    NavMeshStatus g = NavMeshStatusFailed(s) ? s : query.GetPath(found, &count, kMaxRepair);
    if (NavMeshStatusFailed(s) || NavMeshStatusFailed(g) || (s & kNavMeshPartialResult) ||
        (g & kNavMeshPartialResult) || count == 0)
    {
        FailPath(m, start, m.position);
        return;
    }
    std::vector<NavMeshPolyRef> repaired(found, found + count);
    repaired.insert(repaired.end(), rest.begin(), rest.end());
    const NavMeshPolyRef oldLast = m.corridor.Last();
    if (repaired.size() <= 7 && (m.params.updateFlags & kCrowdAutoRepath) && repaired.back() != oldLast)
        m.flags |= kMemberRepath;
    m.corridor.AssignPath(query, m.corridor.target, repaired.data(), (int)repaired.size(),
                          m.corridor.IsPartial());
}

void AgentCrowd::CheckPathValidityStep(int job, const Range& range)
{
    NavMeshQuery& query = *m_JobQueries[job];
    for (int k = range.begin; k < range.end; ++k)
    {
        CrowdMember& m = m_Members[(size_t)m_ActiveMembers[(size_t)k]];
        if (!m_Links[(size_t)m_ActiveMembers[(size_t)k]].link)
            CheckPathValidity(m, query);
    }
    for (int k = range.begin; k < range.end; ++k)
    {
        CrowdMember& m = m_Members[(size_t)m_ActiveMembers[(size_t)k]];
        if (m_Links[(size_t)m_ActiveMembers[(size_t)k]].link || !(m.flags & kMemberHasDestination) ||
            !(m.params.updateFlags & kCrowdAutoRepath))
            continue;
        bool repath = !m.corridor.IsValid();
        if (!repath && m.corridor.IsPartial() && !m.corridor.IsFresh() && m.cornerCount > 0 &&
            (m.cornerFlags[0] & kStraightPathEnd) &&
            DistanceSqrXZ(m.position, m.cornerPoints[0]) < m.params.radius * m.params.radius)
            repath = true;
        if (repath)
            m.flags |= kMemberRepath;
    }
}

void AgentCrowd::ExtractCornersAndShortcut(CrowdMember& m, NavMeshQuery& query)
{
    const QueryFilter& filter = m_Filters[(size_t)IndexOf(m)];
    NavMeshStatus status = kNavMeshSuccess;
    FindCorners(m, query, &status);
    m.remainingDistance = DistanceMeasure(m);
    if (m.cornerCount == 1)
    {
        if (status & kNavMeshPartialResult)
            m.corridor.flags &= (uint8_t)~kCorridorValid;
        else if (DistanceSqrXZ(m.cornerPoints[0], m.corridor.position) >= 0.0001f)
            m.corridor.OptimizeVisibility(query, filter, m.cornerPoints[0]);
    }
    else if (m.cornerCount >= 2 && DistanceSqrXZ(m.cornerPoints[1], m.corridor.position) >= 0.0001f)
    {
        NavMeshRaycastHit hit;
        NavMeshPolyRef visited[32];
        int n = 0;
        query.Raycast(m.corridor.First(), m.corridor.position, m.cornerPoints[1], filter, &hit, visited, &n,
                      32);
        const float l1 = hit.pathCost;
        if (l1 >= 1.0f)
        {
            NavMeshRaycastHit h2, h3;
            query.Raycast(m.corridor.First(), m.corridor.position, m.cornerPoints[0], filter, &h2, visited,
                          &n, 32);
            query.Raycast(m.cornerPolys[0], m.cornerPoints[0], m.cornerPoints[1], filter, &h3, visited, &n,
                          32);
            if (l1 < h2.pathCost + h3.pathCost)
                m.corridor.OptimizeVisibility(query, filter, m.cornerPoints[1]);
        }
    }
}

void AgentCrowd::OptimizeTopology(CrowdMember& m)
{
    if (m.corridor.path.size() < 3)
        return;
    NavMeshQuery& query = *m_MainQuery;
    const QueryFilter& filter = m_Filters[(size_t)IndexOf(m)];
    constexpr int kMaxRes = 8;
    NavMeshPolyRef res[kMaxRes];
    int done = 0, length = 0, count = 0;
    query.BeginPathSearch(m.corridor.First(), m.corridor.Last(), m.corridor.position, m.corridor.target,
                          &filter);
    const NavMeshStatus s = query.ContinuePathSearch(8, &done);
    if (!NavMeshStatusSucceed(s) || NavMeshStatusInProgress(s))
        return;
    const NavMeshStatus e =
        query.EndPathSearchPartial(&length, m.corridor.path.data(), (int)m.corridor.path.size());
    if (NavMeshStatusFailed(e))
        return;
    if (NavMeshStatusSucceed(query.GetPath(res, &count, kMaxRes)) && count > 0)
        m.corridor.SpliceShortcut(res, count);
}

void AgentCrowd::UpdateTopologyOptimization(float dt)
{
    CrowdMember* best = nullptr;
    for (int index : m_ActiveMembers)
    {
        CrowdMember& m = m_Members[(size_t)index];
        if (m.moveState != kMoveWalking || m.corridor.path.size() <= 2)
            continue;
        m.topologyTimer += dt;
        if (m.topologyTimer > 0.5f && (!best || m.topologyTimer > best->topologyTimer))
            best = &m;
    }
    if (best)
    {
        OptimizeTopology(*best);
        best->topologyTimer = 0.0f;
    }
}

} // namespace Nav
