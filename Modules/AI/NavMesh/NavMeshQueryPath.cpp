// Path following: the funnel over a polygon path, sliding along the surface and ray casts.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/AI/NavMesh/NavMeshGeometry.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"

namespace Nav
{
namespace
{
inline float Cross2(const Vector3f& a, const Vector3f& b)
{
    return a.z * b.x - a.x * b.z;
}

inline Vector3f SnapSmall(Vector3f v)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(v[k]) <= 0.0001f)
            v[k] = 0.0f;
    return v;
}

// Closest-approach parameter on segment p0-p1 to the line a-b (xz), clamped; -1 when parallel.
float ClosestParamOnPortal(const Vector3f& p0, const Vector3f& p1, const Vector3f& a, const Vector3f& b)
{
    const float ux = p1.x - p0.x, uz = p1.z - p0.z;
    const float vx = b.x - a.x, vz = b.z - a.z;
    const float d = ux * vz - uz * vx;
    if (std::fabs(d) < 1e-8f)
        return -1.0f;
    const float wx = a.x - p0.x, wz = a.z - p0.z;
    const float t = (wx * vz - wz * vx) / d;
    return std::clamp(t, 0.0f, 1.0f);
}
} // namespace

int NavMeshQuery::AppendCrossings(int start, int end, const Vector3f& target, const NavMeshPolyRef* path,
                                  Vector3f* points, uint8_t* flags, NavMeshPolyRef* refs, int count,
                                  int maxPoints) const
{
    for (int j = start; j <= end - 2 && count < maxPoints; ++j)
    {
        if (IsOffMeshRef(path[j]) == IsOffMeshRef(path[j + 1]))
            continue;
        Vector3f left, right;
        if (NavMeshStatusFailed(GetPortalSegment(path[j], path[j + 1], &left, &right)))
            continue;
        const Vector3f& last = points[count - 1];
        const float t = ClosestParamOnPortal(left, right, last, target);
        points[count] = t < 0.0f ? (left + right) * 0.5f : Lerp(left, right, t);
        flags[count] = IsOffMeshRef(path[j + 1]) ? kStraightPathOffMeshConnection : 0;
        refs[count] = path[j + 1];
        ++count;
    }
    if (count < maxPoints)
    {
        points[count] = target;
        flags[count] = IsOffMeshRef(path[end]) ? kStraightPathOffMeshConnection : 0;
        refs[count] = path[end];
        ++count;
    }
    return count;
}

NavMeshStatus NavMeshQuery::FindCornerPath(const Vector3f& startPos, const Vector3f& endPos,
                                           const NavMeshPolyRef* path, int pathLength, Vector3f* points,
                                           uint8_t* flags, NavMeshPolyRef* refs, int* count,
                                           int maxPoints) const
{
    *count = 0;
    if (pathLength <= 0 || path[0] == 0 || !m_Mesh->IsLivePolyRef(path[0]) || maxPoints < 2)
        return kNavMeshFailure | kNavMeshInvalidParam;
    points[0] = startPos;
    flags[0] = kStraightPathStart;
    refs[0] = path[0];
    int n = 1;
    auto tileOf = [&](NavMeshPolyRef ref) -> const NavMeshTile*
    { return IsOffMeshRef(ref) ? nullptr : m_Mesh->GetTileByRef(ref); };
    auto toSpace = [](const NavMeshTile* tile, const Vector3f& p) { return tile ? tile->WorldToTile(p) : p; };

    int apexIndex = 0;
    if (pathLength >= 2)
    {
        Vector3f apexWorld = startPos;
        Vector3f funnelLeft, funnelRight;
        int leftIndex = -1, rightIndex = -1;
        for (int i = 1; i <= pathLength; ++i)
        {
            const NavMeshTile* apexTile = tileOf(path[apexIndex]);
            Vector3f left, right;
            if (i < pathLength)
            {
                if (NavMeshStatusFailed(GetPortalSegment(path[i - 1], path[i], &left, &right)))
                    break;
            }
            else
                left = right = endPos;
            const Vector3f apex = toSpace(apexTile, apexWorld);
            Vector3f newLeft = SnapSmall(toSpace(apexTile, left) - apex);
            Vector3f newRight = SnapSmall(toSpace(apexTile, right) - apex);
            if (Cross2(newLeft, newRight) < 0.0f)
                std::swap(newLeft, newRight);

            int cornerIndex = -1;
            Vector3f corner;
            if (Cross2(funnelLeft, newRight) < 0.0f)
            {
                corner = apex + funnelLeft;
                cornerIndex = leftIndex;
            }
            else if (Cross2(funnelRight, newLeft) > 0.0f)
            {
                corner = apex + funnelRight;
                cornerIndex = rightIndex;
            }
            else
            {
                if (Cross2(funnelLeft, newLeft) >= 0.0f)
                {
                    funnelLeft = newLeft;
                    leftIndex = i;
                }
                if (Cross2(funnelRight, newRight) <= 0.0f)
                {
                    funnelRight = newRight;
                    rightIndex = i;
                }
                continue;
            }
            const Vector3f cornerWorld = apexTile ? apexTile->TileToWorld(corner) : corner;
            n = AppendCrossings(apexIndex, cornerIndex, cornerWorld, path, points, flags, refs, n, maxPoints);
            if (n >= maxPoints)
            {
                *count = maxPoints;
                return kNavMeshSuccess | kNavMeshBufferTooSmall;
            }
            apexWorld = cornerWorld;
            apexIndex = cornerIndex;
            i = cornerIndex;
            funnelLeft = funnelRight = Vector3f::zero;
            leftIndex = rightIndex = -1;
        }
    }
    if (n > 0 && points[n - 1] == endPos)
        --n;
    n = AppendCrossings(apexIndex, pathLength - 1, endPos, path, points, flags, refs, n, maxPoints);
    if (n >= maxPoints && !(points[maxPoints - 1] == endPos && refs[maxPoints - 1] == path[pathLength - 1]))
    {
        *count = maxPoints;
        return kNavMeshSuccess | kNavMeshBufferTooSmall;
    }
    flags[n - 1] = kStraightPathEnd;
    *count = n;
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::SlideAlongMesh(NavMeshPolyRef startRef, const Vector3f& startPos,
                                           const Vector3f& endPos, const QueryFilter& filter,
                                           Vector3f* result, NavMeshPolyRef* visited, int* visitedCount,
                                           int maxVisited)
{
    *visitedCount = 0;
    const NavMeshTile* startTile = IsOffMeshRef(startRef) ? nullptr : m_Mesh->GetTileByRef(startRef);
    if (!startRef || !startTile || !m_Mesh->IsLivePolyRef(startRef))
        return kNavMeshFailure | kNavMeshInvalidParam;
    if (!filter.PassFilter(m_Mesh->GetPolyFlags(startRef)))
        return kNavMeshFailure;
    const Vector3f start = startTile->WorldToTile(startPos);
    const Vector3f end = startTile->WorldToTile(endPos);

    NavMeshNode* stack[kMaxWalkQueue];
    int head = 0, tail = 0;
    stack[tail++] = StartTinySearch(startRef);

    Vector3f bestPos = start;
    float bestDist = FLT_MAX;
    NavMeshNode* bestNode = nullptr;
    const Vector3f searchPos = (start + end) * 0.5f;
    const float r = Distance(start, end) * 0.5f + 0.001f;
    const float searchRadSqr = r * r;

    while (head < tail)
    {
        NavMeshNode* cur = stack[head++];
        Vector3f verts[kNavMeshMaxPolyVerts];
        NavMeshPolyRef neis[kNavMeshMaxPolyVerts * 4];
        const int nv = m_Mesh->GetPolyGeometry(cur->id, verts, neis, 4);
        if (nv == 0)
            continue;
        if (PointInPolygonXZ(end, verts, nv))
        {
            bestNode = cur;
            bestPos = end;
            break;
        }
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            // Edge j runs from verts[j] to verts[i].
            bool anyNeighbour = false;
            for (int k = 0; k < 4; ++k)
            {
                const NavMeshPolyRef nref = neis[j * 4 + k];
                if (!nref)
                    continue;
                NavMeshNode* node = m_TinyNodePool.GetNode(nref);
                if (!node || (node->flags & kNodeClosed))
                    continue;
                if (!filter.PassFilter(m_Mesh->GetPolyFlags(nref)))
                    continue;
                float t;
                if (PointSegmentDistSqXZ(t, searchPos, verts[j], verts[i]) > searchRadSqr)
                    continue;
                anyNeighbour = true;
                node->SetParentIndex(m_TinyNodePool.GetNodeIndex(cur));
                node->flags |= kNodeClosed;
                if (tail < kMaxWalkQueue)
                    stack[tail++] = node;
            }
            if (!anyNeighbour)
            {
                float t;
                const float d = PointSegmentDistSqXZ(t, end, verts[j], verts[i]);
                if (d < bestDist)
                {
                    bestPos = Lerp(verts[j], verts[i], t);
                    bestDist = d;
                    bestNode = cur;
                }
            }
        }
    }

    NavMeshStatus status = kNavMeshSuccess;
    if (bestNode)
    {
        // The chain runs from the best node back to the start: reverse it into the output.
        NavMeshNode* chain[64];
        int len = 0;
        for (NavMeshNode* node = bestNode; node && len < 64;
             node = m_TinyNodePool.GetNodeAtIdx(node->ParentIndex()))
            chain[len++] = node;
        int n = 0;
        for (int i = len - 1; i >= 0; --i)
        {
            if (n >= maxVisited)
                break;
            visited[n++] = chain[i]->id;
            if (n == maxVisited)
            {
                status |= kNavMeshBufferTooSmall;
                break;
            }
        }
        *visitedCount = n;
    }
    *result = startTile->TileToWorld(bestPos);
    return status;
}

NavMeshStatus NavMeshQuery::Raycast(NavMeshPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                    const QueryFilter& filter, NavMeshRaycastHit* hit, NavMeshPolyRef* path,
                                    int* pathCount, int maxPath) const
{
    *hit = NavMeshRaycastHit();
    if (pathCount)
        *pathCount = 0;
    const NavMeshTile* startTile = IsOffMeshRef(startRef) ? nullptr : m_Mesh->GetTileByRef(startRef);
    if (!startRef || !startTile)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const Vector3f start = startTile->WorldToTile(startPos);
    const Vector3f end = startTile->WorldToTile(endPos);
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    NavMeshPolyRef cur = startRef;
    // On a sound mesh every step moves the ray on, except a few at a shared vertex. Overlapping or
    // folded polygons (bad data) can hand the ray back and forth: such a run ends the walk.
    constexpr int kMaxStalledSteps = 16;
    int stalled = 0;
    float furthest = -1.0f;
    while (cur)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        Vector3f verts[kNavMeshMaxPolyVerts];
        const int nv = GetPolyOutline(cur, &tile, &poly, verts);
        if (nv == 0)
            break;
        float tmin, tmax;
        int segMin, segMax;
        const bool clipped = ClipSegmentByPolygonXZ(tmin, tmax, segMin, segMax, start, end, verts, nv);
        if (!clipped && segMax != -1)
            break;
        if (!clipped)
            segMax = -1;
        if (tmax > hit->t)
            hit->pathCost += (tmax - hit->t) * filter.GetAreaCost(poly->area);
        if (tmax > furthest)
        {
            furthest = tmax;
            stalled = 0;
        }
        else if (++stalled > kMaxStalledSteps)
            break;
        if (path && n < maxPath)
            path[n++] = cur;
        else
            status |= kNavMeshBufferTooSmall;
        if (segMax == -1)
        {
            hit->t = 1.0f;
            hit->lastPoly = cur;
            hit->hitPoly = cur;
            break;
        }
        hit->t = tmax;
        hit->lastPoly = cur;
        NavMeshPolyRef next = 0, refused = 0;
        for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(cur); link;
             link = m_Mesh->GetLink(link->next))
        {
            if (link->edge != segMax || IsOffMeshRef(link->ref))
                continue;
            bool qualifies = link->side == kLinkSideInternal || (link->bmin == 0 && link->bmax == 255);
            if (!qualifies)
            {
                const Vector3f& a = verts[link->edge];
                const Vector3f& b = verts[(link->edge + 1) % nv];
                const Vector3f p = start + (end - start) * hit->t;
                const int axis = (link->side == 0 || link->side == 4) ? 2 : 0;
                const float s0 = a[axis] + (b[axis] - a[axis]) * (link->bmin / 255.0f);
                const float s1 = a[axis] + (b[axis] - a[axis]) * (link->bmax / 255.0f);
                qualifies = p[axis] >= std::min(s0, s1) && p[axis] <= std::max(s0, s1);
            }
            if (!qualifies)
                continue;
            if (filter.PassFilter(m_Mesh->GetPolyFlags(link->ref)))
            {
                next = link->ref;
                break;
            }
            refused = link->ref;
        }
        if (!next)
        {
            const Vector3f& a = verts[segMax];
            const Vector3f& b = verts[(segMax + 1) % nv];
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float len = std::sqrt(dx * dx + dz * dz);
            hit->normal = len > 0.0f ? Vector3f(dz / len, 0.0f, -dx / len) : Vector3f::zero;
            hit->hitPoly = refused;
            break;
        }
        cur = next;
    }
    hit->pathCost *= Distance(start, end);
    hit->normal = startTile->TileToWorldDir(hit->normal);
    if (pathCount)
        *pathCount = n;
    return status;
}

} // namespace Nav
