#include "Modules/AI/Crowd/MemberCorridor.h"

#include "Modules/AI/NavMesh/NavMesh.h"

#include <algorithm>

namespace Nav
{

namespace
{
int32_t CurrentVersion(const NavMesh* mesh)
{
    return mesh ? mesh->GetOffMeshChangeCount() : 0;
}

} // namespace

bool MemberCorridor::IsFresh() const
{
    return meshVersion != 0 && meshVersion == CurrentVersion(mesh);
}

void MemberCorridor::Reset(NavMeshPolyRef polygon, const Vector3f& point)
{
    if (!polygon)
    {
        ResetInvalid();
        return;
    }
    path.assign(1, polygon);
    position = point;
    target = point;
    flags = kCorridorValid;
    meshVersion = CurrentVersion(mesh);
}

void MemberCorridor::ResetInvalid()
{
    path.assign(1, 0);
    flags = 0;
    meshVersion = CurrentVersion(mesh);
}

void MemberCorridor::AssignPath(const NavMeshQuery& query, const Vector3f& goal,
                                const NavMeshPolyRef* polygons, int count, bool partial)
{
    path.assign(polygons, polygons + std::max(count, 0));
    flags = static_cast<uint8_t>(kCorridorValid | (partial ? kCorridorPartial : 0));
    target = goal;
    Vector3f projected;
    if (!path.empty() && !NavMeshStatusFailed(query.ProjectToPoly(&projected, path.back(), goal)))
        target = projected;
}

bool MemberCorridor::MovePosition(NavMeshQuery& query, const QueryFilter& filter, const Vector3f& point)
{
    if (point.x == position.x && point.z == position.z)
        return true;
    if (path.empty() || !path[0])
        return false;
    constexpr int kMaxVisited = 16;
    NavMeshPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    Vector3f reached;
    const NavMeshStatus status =
        query.SlideAlongMesh(path[0], position, point, filter, &reached, visited, &visitedCount, kMaxVisited);
    if (NavMeshStatusFailed(status))
        return false;
    SpliceMoved(visited, visitedCount);
    position = reached;
    Vector3f projected;
    if (!NavMeshStatusFailed(query.ProjectToPoly(&projected, path[0], reached)))
        position = projected;
    return true;
}

void MemberCorridor::TruncateToTarget()
{
    position = target;
    const NavMeshPolyRef last = Last();
    path.assign(1, last);
}

NavMeshStatus MemberCorridor::ExtractCorners(const NavMeshQuery& query, NavMeshPolyRef* polys,
                                             Vector3f* points, uint8_t* cornerFlags, int32_t* count,
                                             int maxCorners) const
{
    *count = 0;
    if (path.empty() || !path[0])
        return kNavMeshSuccess;
    // The straight path starts with the position itself: room for it and maxCorners corners.
    constexpr int kMaxPoints = 8;
    Vector3f p[kMaxPoints];
    uint8_t f[kMaxPoints];
    NavMeshPolyRef r[kMaxPoints];
    int n = 0;
    const int want = std::min(maxCorners + 1, kMaxPoints);
    const NavMeshStatus status =
        query.FindCornerPath(position, target, path.data(), (int)path.size(), p, f, r, &n, want);
    if (NavMeshStatusFailed(status))
        return kNavMeshSuccess;
    int first = 0;
    while (first < n && !(f[first] & kStraightPathOffMeshConnection) &&
           DistanceSqrXZ(p[first], position) <= 0.0001f)
        ++first;
    int out = 0;
    for (int i = first; i < n && out < maxCorners; ++i)
    {
        polys[out] = r[i];
        points[out] = p[i];
        cornerFlags[out] = f[i];
        ++out;
        if (f[i] & kStraightPathOffMeshConnection)
            break;
    }
    *count = out;
    return kNavMeshSuccess | (status & kNavMeshPartialResult);
}

void MemberCorridor::OptimizeVisibility(const NavMeshQuery& query, const QueryFilter& filter,
                                        const Vector3f& next)
{
    if (path.empty() || !path[0])
        return;
    constexpr int kMaxRes = 32;
    NavMeshPolyRef res[kMaxRes];
    int nres = 0;
    NavMeshRaycastHit hit;
    const NavMeshStatus status = query.Raycast(path[0], position, next, filter, &hit, res, &nres, kMaxRes);
    if (NavMeshStatusFailed(status))
        return;
    if (hit.t > 0.99f && nres > 1)
        SpliceShortcut(res, nres);
}

bool MemberCorridor::TraverseOffMeshConnection(NavMeshPolyRef link, const Vector3f& memberPosition,
                                               Vector3f& start, Vector3f& end)
{
    if (!mesh)
        return false;
    auto it = std::find(path.begin(), path.end(), link);
    if (it == path.end())
        return false;
    const size_t index = (size_t)(it - path.begin());
    const NavMeshPolyRef prev = index > 0 ? path[index - 1] : 0;
    const NavMeshPolyRef next = index + 1 < path.size() ? path[index + 1] : 0;
    NavMeshStatus status;
    const OffMeshConnection* con = mesh->GetOffMeshConnectionByRef(link);
    if (con && con->width > 0.0f)
        status = mesh->GetOffMeshConnectionEndPointsAt(prev, link, next, memberPosition, start, end);
    else
        status = mesh->GetOffMeshConnectionEndPoints(prev, link, start, end);
    if (NavMeshStatusFailed(status))
        return false;
    path.erase(path.begin(), path.begin() + (ptrdiff_t)index + 1);
    if (path.empty())
        path.push_back(0);
    position = end;
    return true;
}

void MemberCorridor::SpliceMoved(const NavMeshPolyRef* visited, int count)
{
    // The path polygon farthest along that was visited, searching the visited list from its end.
    int furthestPath = -1, furthestVisited = -1;
    for (int i = (int)path.size() - 1; i >= 0 && furthestPath < 0; --i)
        for (int j = count - 1; j >= 0; --j)
            if (path[(size_t)i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                break;
            }
    if (furthestPath < 0)
        return;
    std::vector<NavMeshPolyRef> result;
    result.reserve((size_t)(count - furthestVisited) + path.size() - (size_t)furthestPath);
    for (int j = count - 1; j > furthestVisited; --j)
        result.push_back(visited[j]);
    result.insert(result.end(), path.begin() + furthestPath, path.end());
    path.swap(result);
}

void MemberCorridor::SpliceShortcut(const NavMeshPolyRef* found, int count)
{
    int furthestPath = -1, furthestFound = -1;
    for (int i = (int)path.size() - 1; i >= 0 && furthestPath < 0; --i)
        for (int j = count - 1; j >= 0; --j)
            if (path[(size_t)i] == found[j])
            {
                furthestPath = i;
                furthestFound = j;
                break;
            }
    if (furthestPath < 0)
        return;
    std::vector<NavMeshPolyRef> result(found, found + furthestFound);
    result.insert(result.end(), path.begin() + furthestPath, path.end());
    path.swap(result);
}

} // namespace Nav
