// Local neighbourhood, the wall and portal segments of a polygon, and the nearest wall.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/AI/NavMesh/NavMeshGeometry.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"

namespace Nav
{
namespace
{
void ProjectPoly(const Vector3f& axis, const Vector3f* verts, int n, float& rmin, float& rmax)
{
    rmin = rmax = axis.x * verts[0].x + axis.z * verts[0].z;
    for (int i = 1; i < n; ++i)
    {
        const float d = axis.x * verts[i].x + axis.z * verts[i].z;
        rmin = std::min(rmin, d);
        rmax = std::max(rmax, d);
    }
}

// Separating-axis test of two convex outlines on the xz plane; touching outlines do not overlap.
bool OverlapPolyPolyXZ(const Vector3f* a, int na, const Vector3f* b, int nb)
{
    const float eps = 0.0001f;
    const Vector3f* polys[2] = {a, b};
    const int counts[2] = {na, nb};
    for (int p = 0; p < 2; ++p)
        for (int i = 0, j = counts[p] - 1; i < counts[p]; j = i++)
        {
            const Vector3f& va = polys[p][j];
            const Vector3f& vb = polys[p][i];
            const Vector3f n(vb.z - va.z, 0.0f, -(vb.x - va.x));
            float amin, amax, bmin, bmax;
            ProjectPoly(n, a, na, amin, amax);
            ProjectPoly(n, b, nb, bmin, bmax);
            if (amin + eps > bmax || amax - eps < bmin)
                return false;
        }
    return true;
}

struct SegInterval
{
    NavMeshPolyRef ref;
    int16_t tmin, tmax;
};

void InsertInterval(SegInterval* ints, int& n, int maxInts, int16_t tmin, int16_t tmax, NavMeshPolyRef ref)
{
    if (n + 1 > maxInts)
        return;
    int idx = 0;
    while (idx < n && tmax > ints[idx].tmin)
        ++idx;
    for (int k = n; k > idx; --k)
        ints[k] = ints[k - 1];
    ints[idx] = SegInterval{ref, tmin, tmax};
    ++n;
}
} // namespace

NavMeshStatus NavMeshQuery::CollectLocalPolygons(NavMeshPolyRef startRef, const Vector3f& center,
                                                 float radius, const QueryFilter& filter,
                                                 NavMeshPolyRef* refs, NavMeshPolyRef* parents, int* count,
                                                 int maxCount)
{
    *count = 0;
    if (!startRef || !m_Mesh->IsLivePolyRef(startRef))
        return kNavMeshFailure | kNavMeshInvalidParam;
    NavMeshNode* stack[kMaxWalkQueue];
    int head = 0, tail = 0;
    stack[tail++] = StartTinySearch(startRef);
    const float radiusSqr = radius * radius;
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    if (maxCount >= 1)
    {
        refs[n] = startRef;
        if (parents)
            parents[n] = 0;
        ++n;
    }
    else
        status |= kNavMeshBufferTooSmall;

    while (head < tail)
    {
        NavMeshNode* cur = stack[head++];
        const NavMeshPolyRef curRef = cur->id;
        for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(curRef); link;
             link = m_Mesh->GetLink(link->next))
        {
            const NavMeshPolyRef nref = link->ref;
            if (!nref || IsOffMeshRef(nref))
                continue;
            NavMeshNode* neighbour = m_TinyNodePool.GetNode(nref);
            if (!neighbour || (neighbour->flags & kNodeClosed))
                continue;
            if (!filter.PassFilter(m_Mesh->GetPolyFlags(nref)))
                continue;
            Vector3f va, vb;
            if (NavMeshStatusFailed(GetPortalSegment(curRef, nref, &va, &vb)))
                continue;
            float t;
            if (PointSegmentDistSqXZ(t, center, va, vb) > radiusSqr)
                continue;
            neighbour->flags |= kNodeClosed;
            neighbour->SetParentIndex(m_TinyNodePool.GetNodeIndex(cur));

            // Refuse polygons that overlap one already kept (other than the current polygon's neighbours).
            const NavMeshTile* ntile;
            const NavMeshPoly* npoly;
            Vector3f nverts[kNavMeshMaxPolyVerts];
            const int nnv = GetPolyOutline(nref, &ntile, &npoly, nverts);
            for (int k = 0; k < nnv; ++k)
                nverts[k] = ntile->TileToWorld(nverts[k]);
            bool overlap = false;
            for (int j = 0; j < n && !overlap; ++j)
            {
                bool connected = false;
                for (const NavMeshPolyLink* l = m_Mesh->GetFirstLink(curRef); l; l = m_Mesh->GetLink(l->next))
                    if (l->ref == refs[j])
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const NavMeshTile* ptile;
                const NavMeshPoly* ppoly;
                Vector3f pverts[kNavMeshMaxPolyVerts];
                const int pnv = GetPolyOutline(refs[j], &ptile, &ppoly, pverts);
                for (int k = 0; k < pnv; ++k)
                    pverts[k] = ptile->TileToWorld(pverts[k]);
                overlap = pnv > 0 && nnv > 0 && OverlapPolyPolyXZ(nverts, nnv, pverts, pnv);
            }
            if (overlap)
                continue;
            if (n < maxCount)
            {
                refs[n] = nref;
                if (parents)
                    parents[n] = curRef;
                ++n;
            }
            else
                status |= kNavMeshBufferTooSmall;
            if (tail < kMaxWalkQueue)
                stack[tail++] = neighbour;
        }
    }
    *count = n;
    return status;
}

NavMeshStatus NavMeshQuery::GetPolyEdgeSegments(NavMeshPolyRef ref, const QueryFilter& filter,
                                                float* segments, NavMeshPolyRef* segmentRefs, int* count,
                                                int maxSegments) const
{
    *count = 0;
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (IsOffMeshRef(ref) || NavMeshStatusFailed(m_Mesh->ResolvePolyRef(ref, &tile, &poly)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    NavMeshStatus status = kNavMeshSuccess;
    int n = 0;
    const bool storePortals = segmentRefs != nullptr;
    auto write = [&](const Vector3f& a, const Vector3f& b, NavMeshPolyRef r)
    {
        if (n >= maxSegments)
        {
            status |= kNavMeshBufferTooSmall;
            return;
        }
        float* s = segments + n * 6;
        s[0] = a.x, s[1] = a.y, s[2] = a.z, s[3] = b.x, s[4] = b.y, s[5] = b.z;
        if (segmentRefs)
            segmentRefs[n] = r;
        ++n;
    };
    const int nv = poly->vertCount;
    const NavMeshPolyRef base = m_Mesh->GetTileRef(tile);
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const Vector3f& vj = tile->verts[poly->verts[j]];
        const Vector3f& vi = tile->verts[poly->verts[i]];
        if (poly->neis[j] & kNavMeshExtLink)
        {
            constexpr int kMaxIntervals = 16;
            SegInterval ints[kMaxIntervals + 2];
            int nints = 0;
            for (const NavMeshPolyLink* link = m_Mesh->GetFirstLink(ref); link;
                 link = m_Mesh->GetLink(link->next))
            {
                if (link->edge != j || IsOffMeshRef(link->ref))
                    continue;
                if (filter.PassFilter(m_Mesh->GetPolyFlags(link->ref)))
                    InsertInterval(ints, nints, kMaxIntervals, link->bmin, link->bmax, link->ref);
            }
            // Sentinels at both ends.
            for (int k = nints; k > 0; --k)
                ints[k] = ints[k - 1];
            ints[0] = SegInterval{0, -1, 0};
            ++nints;
            ints[nints++] = SegInterval{0, 255, 256};
            for (int k = 1; k < nints; ++k)
            {
                if (storePortals && ints[k].ref)
                {
                    const float tmin = ints[k].tmin / 255.0f, tmax = ints[k].tmax / 255.0f;
                    write(Lerp(vj, vi, tmin), Lerp(vj, vi, tmax), ints[k].ref);
                }
                const int imin = ints[k - 1].tmax, imax = ints[k].tmin;
                if (imin != imax)
                    write(Lerp(vj, vi, imin / 255.0f), Lerp(vj, vi, imax / 255.0f), 0);
            }
            continue;
        }
        NavMeshPolyRef neighbour = 0;
        if (poly->neis[j])
            neighbour = base | (uint32_t)(poly->neis[j] - 1);
        if (neighbour && !storePortals && filter.PassFilter(m_Mesh->GetPolyFlags(neighbour)))
            continue;
        write(vj, vi, storePortals ? neighbour : 0);
    }
    *count = n;
    return status;
}

NavMeshStatus NavMeshQuery::FindNearestWall(NavMeshPolyRef startRef, const Vector3f& centerWorld,
                                            const QueryFilter& filter, float* distance, Vector3f* hitPos,
                                            Vector3f* hitNormal, uint32_t* hitFlags)
{
    const NavMeshTile* startTile = IsOffMeshRef(startRef) ? nullptr : m_Mesh->GetTileByRef(startRef);
    if (!startRef || !startTile || !m_Mesh->IsLivePolyRef(startRef) || !m_NodePool)
        return kNavMeshFailure | kNavMeshInvalidParam;
    m_Query = SearchState(); // the node pool is about to be reused
    const Vector3f center = startTile->WorldToTile(centerWorld);
    m_NodePool->Clear();
    m_OpenList->Clear();
    NavMeshNode* startNode = m_NodePool->GetNode(startRef);
    startNode->pos = center;
    startNode->SetParentIndex(0);
    startNode->cost = 0.0f;
    startNode->total = 0.0f;
    startNode->flags |= kNodeOpen;
    m_OpenList->Push(startNode);

    float radiusSqr = FLT_MAX;
    Vector3f hit = center, edgeA, edgeB;
    NavMeshStatus status = kNavMeshSuccess;
    while (!m_OpenList->Empty())
    {
        NavMeshNode* best = m_OpenList->Pop();
        best->flags = (best->flags & ~kNodeOpen) | kNodeClosed;
        NavMeshNode* parent = m_NodePool->GetNodeAtIdx(best->ParentIndex());
        const NavMeshPolyRef parentRef = parent ? parent->id : 0;
        Vector3f verts[kNavMeshMaxPolyVerts];
        NavMeshPolyRef neis[kNavMeshMaxPolyVerts * 4];
        const int nv = m_Mesh->GetPolyGeometry(best->id, verts, neis, 4);
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            bool passable = false;
            for (int k = 0; k < 4; ++k)
                if (neis[j * 4 + k] && filter.PassFilter(m_Mesh->GetPolyFlags(neis[j * 4 + k])))
                    passable = true;
            float t;
            const float d = PointSegmentDistSqXZ(t, center, verts[j], verts[i]);
            if (!passable)
            {
                if (d <= radiusSqr)
                {
                    radiusSqr = d;
                    hit = Lerp(verts[j], verts[i], t);
                    edgeA = verts[j];
                    edgeB = verts[i];
                    if (hitFlags)
                        *hitFlags = m_Mesh->GetPolyFlags(best->id);
                }
                continue;
            }
            for (int k = 0; k < 4; ++k)
            {
                const NavMeshPolyRef nref = neis[j * 4 + k];
                if (!nref || nref == parentRef || IsOffMeshRef(nref) || d > radiusSqr ||
                    !filter.PassFilter(m_Mesh->GetPolyFlags(nref)))
                    continue;
                NavMeshNode* neighbour = m_NodePool->GetNode(nref);
                if (!neighbour)
                {
                    status |= kNavMeshOutOfNodes;
                    continue;
                }
                if (neighbour->flags & kNodeClosed)
                    continue;
                if ((neighbour->flags & kNodeOpen) == 0)
                    neighbour->pos = (verts[j] + verts[i]) * 0.5f;
                const float total = best->total + Distance(best->pos, neighbour->pos);
                if ((neighbour->flags & kNodeOpen) && total >= neighbour->total)
                    continue;
                neighbour->id = nref;
                neighbour->SetParentIndex(m_NodePool->GetNodeIndex(best));
                neighbour->total = total;
                if (neighbour->flags & kNodeOpen)
                    m_OpenList->Modify(neighbour);
                else
                {
                    neighbour->flags |= kNodeOpen;
                    m_OpenList->Push(neighbour);
                }
            }
        }
    }
    if (distance)
        *distance = std::sqrt(radiusSqr);
    Vector3f normal;
    const float dx = edgeB.x - edgeA.x, dz = edgeB.z - edgeA.z;
    const Vector3f toCenter = center - hit;
    if (dz * toCenter.x - dx * toCenter.z > 0.0001f)
        normal = NormalizeSafe(Vector3f(toCenter.x, 0.0f, toCenter.z));
    else
    {
        const float len = std::sqrt(dx * dx + dz * dz);
        normal = len > 0.00001f ? Vector3f(dz / len, 0.0f, -dx / len) : Vector3f::zero;
    }
    if (hitPos)
        *hitPos = startTile->TileToWorld(hit);
    if (hitNormal)
        *hitNormal = startTile->TileToWorldDir(normal);
    return status;
}

} // namespace Nav
