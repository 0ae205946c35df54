#include "Modules/AI/NavMesh/NavMeshQuery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Modules/AI/NavMesh/NavMeshGeometry.h"

namespace Nav
{
namespace
{
int NextPow2AtLeast(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Where pos lies between a and b by its distances to them: 0 at a, 1 at b.
float DistanceRatio(const Vector3f& pos, const Vector3f& a, const Vector3f& b)
{
    const float d0 = Distance(pos, a), d1 = Distance(pos, b);
    return (d0 + d1) > 0.0f ? d0 / (d0 + d1) : 0.0f;
}

// The part of the segment a-b that a link covers (bmin and bmax in 255ths of the segment).
void ClipToLinkRange(const NavMeshPolyLink& link, Vector3f& a, Vector3f& b)
{
    const Vector3f d = b - a;
    b = a + d * std::min(link.bmax / 255.0f, 1.0f);
    a = a + d * (link.bmin / 255.0f);
}

class QueryNearest : public NavMeshProcessCallback
{
  public:
    QueryNearest(const NavMeshQuery& query, const QueryFilter& filter, const Vector3f& center)
        : m_Query(query), m_Filter(filter), m_Center(center)
    {
    }
    void Process(const NavMeshTile* tile, const NavMeshPoly** polys, const NavMeshPolyRef* refs,
                 int count) override
    {
        const Vector3f c = tile->WorldToTile(m_Center);
        for (int i = 0; i < count; ++i)
        {
            const NavMeshPoly& poly = *polys[i];
            if (!m_Filter.PassFilter(poly.flags))
                continue;
            Vector3f verts[kNavMeshMaxPolyVerts];
            for (int k = 0; k < poly.vertCount; ++k)
                verts[k] = tile->verts[poly.verts[k]];
            int edge;
            float t;
            const float edgeDist = DistancePtPolyEdgesSqr(c, verts, poly.vertCount, &edge, &t);
            const bool inside = PointInPolygonXZ(c, verts, poly.vertCount) || edgeDist < 1.1920929e-7f;
            Vector3f p = inside ? c : Lerp(verts[edge], verts[(edge + 1) % poly.vertCount], t);
            float h;
            if (!NavMeshStatusFailed(m_Query.GetPolyHeight(refs[i], p, &h)))
                p.y = h;
            if (inside)
            {
                const float d = (p.y - c.y) * (p.y - c.y);
                if (d < m_InsideDist)
                {
                    m_InsideDist = d;
                    m_InsideRef = refs[i];
                    m_InsidePoint = tile->TileToWorld(p);
                }
            }
            else
            {
                const float d = SqrMagnitude(p - c);
                if (d < m_OutsideDist)
                {
                    m_OutsideDist = d;
                    m_OutsideRef = refs[i];
                    m_OutsidePoint = tile->TileToWorld(p);
                }
            }
        }
    }
    const NavMeshQuery& m_Query;
    const QueryFilter& m_Filter;
    Vector3f m_Center;
    float m_InsideDist = FLT_MAX, m_OutsideDist = FLT_MAX;
    NavMeshPolyRef m_InsideRef = 0, m_OutsideRef = 0;
    Vector3f m_InsidePoint, m_OutsidePoint;
};
} // namespace

NavMeshQuery::NavMeshQuery(const NavMesh* mesh, int maxNodes) : m_Mesh(mesh), m_TinyNodePool(64, 32)
{
    if (maxNodes > 0)
    {
        maxNodes = std::min(maxNodes, 65535);
        m_NodePool.reset(new NavMeshNodePool(maxNodes, NextPow2AtLeast(std::max(1, maxNodes / 4))));
        m_OpenList.reset(new NavMeshNodeQueue(maxNodes));
        m_Heuristics.resize((size_t)maxNodes);
    }
}

NavMeshNode* NavMeshQuery::StartTinySearch(NavMeshPolyRef startRef)
{
    m_TinyNodePool.Clear();
    NavMeshNode* node = m_TinyNodePool.GetNode(startRef);
    node->SetParentIndex(0);
    node->cost = 0.0f;
    node->total = 0.0f;
    node->flags |= kNodeClosed;
    return node;
}

bool NavMeshQuery::IsValidPolyRef(NavMeshPolyRef ref, const QueryFilter& filter) const
{
    return m_Mesh->IsLivePolyRef(ref) && filter.PassFilter(m_Mesh->GetPolyFlags(ref));
}

int NavMeshQuery::GetPolyOutline(NavMeshPolyRef ref, const NavMeshTile** tile, const NavMeshPoly** poly,
                                 Vector3f* verts) const
{
    if (IsOffMeshRef(ref) || NavMeshStatusFailed(m_Mesh->ResolvePolyRef(ref, tile, poly)))
        return 0;
    for (int k = 0; k < (*poly)->vertCount; ++k)
        verts[k] = (*tile)->verts[(*poly)->verts[k]];
    return (*poly)->vertCount;
}

float NavMeshQuery::TilePolyHeight(const NavMeshTile& tile, const NavMeshPoly& poly, const Vector3f& p) const
{
    const int pi = (int)(&poly - tile.polys);
    const NavMeshPolyDetail& d = tile.detailMeshes[pi];
    for (int t = 0; t < d.triCount; ++t)
    {
        const uint16_t* tri = tile.detailTris + 4 * ((size_t)d.triBase + t);
        float h;
        if (TriangleHeightAtPoint(h, p, tile.DetailVertex(pi, tri[0]), tile.DetailVertex(pi, tri[1]),
                                  tile.DetailVertex(pi, tri[2])))
            return h;
    }
    float best = FLT_MAX, height = FLT_MAX;
    for (int t = 0; t < d.triCount; ++t)
    {
        const uint16_t* tri = tile.detailTris + 4 * ((size_t)d.triBase + t);
        const Vector3f v[3] = {tile.DetailVertex(pi, tri[0]), tile.DetailVertex(pi, tri[1]),
                               tile.DetailVertex(pi, tri[2])};
        const int order[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        for (const auto& e : order)
        {
            float s;
            const float dist = PointSegmentDistSqXZ(s, p, v[e[0]], v[e[1]]);
            if (dist < best)
            {
                best = dist;
                height = v[e[0]].y + (v[e[1]].y - v[e[0]].y) * s;
            }
        }
    }
    return height;
}

NavMeshStatus NavMeshQuery::GetPolyHeight(NavMeshPolyRef ref, const Vector3f& pos, float* height) const
{
    if (IsOffMeshRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnectionByRef(ref);
        if (!con)
            return kNavMeshFailure | kNavMeshInvalidParam;
        const Vector3f& a = con->ends[0].seg[0];
        const Vector3f& b = con->ends[1].seg[0];
        if (height)
            *height = a.y + (b.y - a.y) * DistanceRatio(pos, a, b);
        return kNavMeshSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    const NavMeshStatus s = m_Mesh->ResolvePolyRef(ref, &tile, &poly);
    if (NavMeshStatusFailed(s))
        return s;
    if (height)
        *height = TilePolyHeight(*tile, *poly, pos);
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::FindNearestPoly(const Vector3f& center, const Vector3f& extents,
                                            const QueryFilter& filter, NavMeshPolyRef* ref,
                                            Vector3f* nearest) const
{
    QueryNearest query(*this, filter, center);
    m_Mesh->CollectPolygonsInBox(filter.GetTypeID(), center, extents, query);
    const MinMaxAABB box(center - extents, center + extents);
    NavMeshPolyRef found = 0;
    Vector3f point;
    if (query.m_InsideRef && box.Contains(query.m_InsidePoint))
    {
        found = query.m_InsideRef;
        point = query.m_InsidePoint;
    }
    else if (query.m_OutsideRef && box.Contains(query.m_OutsidePoint))
    {
        found = query.m_OutsideRef;
        point = query.m_OutsidePoint;
    }
    if (ref)
        *ref = found;
    if (found && nearest)
        *nearest = point;
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::ClosestOnOutline(NavMeshPolyRef ref, const Vector3f& pos, Vector3f* closest,
                                             bool withHeight) const
{
    if (IsOffMeshRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnectionByRef(ref);
        if (!con)
            return kNavMeshFailure | kNavMeshInvalidParam;
        if (con->ends[0].anchor == 0 || con->ends[1].anchor == 0)
            return kNavMeshFailure;
        const Vector3f& a = con->ends[0].seg[0];
        const Vector3f& b = con->ends[1].seg[0];
        *closest = SqrMagnitude(pos - a) < SqrMagnitude(pos - b) ? a : b;
        return kNavMeshSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (NavMeshStatusFailed(m_Mesh->ResolvePolyRef(ref, &tile, &poly)))
        return kNavMeshFailure | kNavMeshInvalidParam;
    *closest = ClosestOnTileOutline(*tile, *poly, pos, withHeight);
    return kNavMeshSuccess;
}

Vector3f NavMeshQuery::ClosestOnTileOutline(const NavMeshTile& tile, const NavMeshPoly& poly,
                                            const Vector3f& pos, bool withHeight) const
{
    Vector3f verts[kNavMeshMaxPolyVerts];
    const int nv = poly.vertCount;
    for (int k = 0; k < nv; ++k)
        verts[k] = tile.verts[poly.verts[k]];
    Vector3f p = tile.WorldToTile(pos);
    if (!PointInPolygonXZ(p, verts, nv))
    {
        int edge;
        float t;
        DistancePtPolyEdgesSqr(p, verts, nv, &edge, &t);
        p = Lerp(verts[edge], verts[(edge + 1) % nv], t);
    }
    if (withHeight)
        p.y = TilePolyHeight(tile, poly, p);
    return tile.TileToWorld(p);
}

NavMeshStatus NavMeshQuery::NearestPointOnPoly(NavMeshPolyRef ref, const Vector3f& pos,
                                               Vector3f* closest) const
{
    return ClosestOnOutline(ref, pos, closest, true);
}

NavMeshStatus NavMeshQuery::NearestPointOnPolyOutline(NavMeshPolyRef ref, const Vector3f& pos,
                                                      Vector3f* closest) const
{
    return ClosestOnOutline(ref, pos, closest, false);
}

NavMeshStatus NavMeshQuery::ProjectToPoly(Vector3f* projected, NavMeshPolyRef ref, const Vector3f& pos) const
{
    if (IsOffMeshRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnectionByRef(ref);
        if (!con)
            return kNavMeshFailure | kNavMeshInvalidParam;
        const Vector3f m0 = (con->ends[0].seg[0] + con->ends[0].seg[1]) * 0.5f;
        const Vector3f m1 = (con->ends[1].seg[0] + con->ends[1].seg[1]) * 0.5f;
        *projected = Lerp(m0, m1, DistanceRatio(pos, m0, m1));
        return kNavMeshSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    const NavMeshStatus s = m_Mesh->ResolvePolyRef(ref, &tile, &poly);
    if (NavMeshStatusFailed(s))
        return s;
    Vector3f p = tile->WorldToTile(pos);
    p.y = TilePolyHeight(*tile, *poly, p);
    *projected = tile->TileToWorld(p);
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::GetUpAxis(NavMeshPolyRef ref, Vector3f* up) const
{
    if (IsOffMeshRef(ref))
    {
        const OffMeshConnection* con = m_Mesh->GetOffMeshConnectionByRef(ref);
        if (!con)
            return kNavMeshFailure | kNavMeshInvalidParam;
        *up = con->up;
        return kNavMeshSuccess;
    }
    const NavMeshTile* tile;
    const NavMeshStatus s = m_Mesh->ResolvePolyRef(ref, &tile, nullptr);
    if (NavMeshStatusFailed(s))
        return s;
    *up = tile->TileToWorldDir(Vector3f(0, 1, 0));
    return kNavMeshSuccess;
}

NavMeshStatus NavMeshQuery::GetPortalSegment(NavMeshPolyRef from, NavMeshPolyRef to, Vector3f* left,
                                             Vector3f* right) const
{
    const NavMeshPolyLink* link = m_Mesh->GetFirstLink(from);
    while (link && link->ref != to)
        link = m_Mesh->GetLink(link->next);
    if (!link)
        return (IsOffMeshRef(from) || IsOffMeshRef(to)) ? kNavMeshFailure
                                                        : (kNavMeshFailure | kNavMeshInvalidParam);
    const NavMeshTile* tile = nullptr;
    const NavMeshPoly* poly = nullptr;
    if (!IsOffMeshRef(from))
        m_Mesh->ResolvePolyRef(from, &tile, &poly);
    return PortalOfLink(from, tile, poly, *link, left, right);
}

NavMeshStatus NavMeshQuery::PortalOfLink(NavMeshPolyRef from, const NavMeshTile* tile,
                                         const NavMeshPoly* poly, const NavMeshPolyLink& link, Vector3f* left,
                                         Vector3f* right) const
{
    const bool partial = link.bmin != 0 || link.bmax != 255;
    if (IsOffMeshRef(from) || IsOffMeshRef(link.ref))
    {
        const OffMeshConnection* con =
            m_Mesh->GetOffMeshConnectionByRef(IsOffMeshRef(from) ? from : link.ref);
        if (!con)
            return kNavMeshFailure;
        const OffMeshConnectionEnd& end = con->ends[link.edge ? 1 : 0];
        Vector3f a = end.seg[0], b = end.seg[1];
        if (partial)
            ClipToLinkRange(link, a, b);
        *left = a;
        *right = b;
        return kNavMeshSuccess;
    }
    Vector3f a = tile->verts[poly->verts[link.edge]];
    Vector3f b = tile->verts[poly->verts[(link.edge + 1) % poly->vertCount]];
    if (link.side != kLinkSideInternal && partial)
        ClipToLinkRange(link, a, b);
    *left = tile->TileToWorld(a);
    *right = tile->TileToWorld(b);
    return kNavMeshSuccess;
}

} // namespace Nav
