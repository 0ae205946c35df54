// Box queries over the held tiles, nearest polygon and segment overlap.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshGeometry.h"

namespace Nav
{
namespace
{
constexpr int kBatch = 32;

int32_t FloorToTile(float v, float tileWorldSize)
{
    const double d = std::floor((double)v / (double)tileWorldSize);
    if (!(d > (double)INT32_MIN))
        return INT32_MIN;
    if (d >= (double)INT32_MAX)
        return INT32_MAX;
    return (int32_t)d;
}

class NearestQuery : public NavMeshProcessCallback
{
  public:
    explicit NearestQuery(const Vector3f& center) : m_Center(center) {}
    void Process(const NavMeshTile* tile, const NavMeshPoly** polys, const NavMeshPolyRef* refs,
                 int count) override
    {
        const Vector3f c = tile->WorldToTile(m_Center);
        for (int i = 0; i < count; ++i)
        {
            const int pi = (int)(polys[i] - tile->polys);
            const NavMeshPolyDetail& d = tile->detailMeshes[pi];
            for (int t = 0; t < d.triCount; ++t)
            {
                const uint16_t* tri = tile->detailTris + 4 * ((size_t)d.triBase + t);
                const Vector3f p =
                    ClosestPointOnTriangle(c, tile->DetailVertex(pi, tri[0]), tile->DetailVertex(pi, tri[1]),
                                           tile->DetailVertex(pi, tri[2]));
                const float dist = SqrMagnitude(p - c);
                if (dist < m_Distance)
                {
                    m_Distance = dist;
                    m_Ref = refs[i];
                    m_Point = tile->TileToWorld(p);
                }
            }
        }
    }
    Vector3f m_Center;
    float m_Distance = FLT_MAX;
    NavMeshPolyRef m_Ref = 0;
    Vector3f m_Point;
};

class OverlapQuery : public NavMeshProcessCallback
{
  public:
    OverlapQuery(const Vector3f& start, const Vector3f& end, NavMeshPolyRef* refs, float* ranges,
                 int maxCount)
        : m_Start(start), m_End(end), m_Refs(refs), m_Ranges(ranges), m_Max(maxCount)
    {
    }
    void Process(const NavMeshTile* tile, const NavMeshPoly** polys, const NavMeshPolyRef* refs,
                 int count) override
    {
        const Vector3f s = tile->WorldToTile(m_Start), e = tile->WorldToTile(m_End);
        for (int i = 0; i < count && m_Count < m_Max; ++i)
        {
            Vector3f verts[kNavMeshMaxPolyVerts];
            for (int k = 0; k < polys[i]->vertCount; ++k)
                verts[k] = tile->verts[polys[i]->verts[k]];
            float tmin, tmax;
            int segMin, segMax;
            if (!ClipSegmentByPolygonXZ(tmin, tmax, segMin, segMax, s, e, verts, polys[i]->vertCount))
                continue;
            tmin = std::clamp(tmin, 0.0f, 1.0f);
            tmax = std::clamp(tmax, 0.0f, 1.0f);
            if (tmax > tmin)
            {
                m_Refs[m_Count] = refs[i];
                m_Ranges[m_Count * 2 + 0] = tmin;
                m_Ranges[m_Count * 2 + 1] = tmax;
                ++m_Count;
            }
        }
    }
    Vector3f m_Start, m_End;
    NavMeshPolyRef* m_Refs;
    float* m_Ranges;
    int m_Max;
    int m_Count = 0;
};
} // namespace

void NavMesh::QueryTilePolygons(const NavMeshTile& tile, const Vector3f& qmin, const Vector3f& qmax,
                                NavMeshProcessCallback& callback) const
{
    const NavMeshDataHeader& h = *tile.header;
    const NavMeshPoly* batch[kBatch];
    NavMeshPolyRef refs[kBatch];
    int n = 0;
    const NavMeshPolyRef base = GetTileRef(&tile);
    auto add = [&](int i)
    {
        batch[n] = &tile.polys[i];
        refs[n] = base | (uint32_t)i;
        if (++n == kBatch)
        {
            callback.Process(&tile, batch, refs, n);
            n = 0;
        }
    };
    if (tile.bvTree && h.bvNodeCount >= 2)
    {
        const float f = h.bvQuantFactor;
        uint16_t bmin[3], bmax[3];
        for (int k = 0; k < 3; ++k)
        {
            const float lo = std::clamp(qmin[k], h.bmin[k], h.bmax[k]) - h.bmin[k];
            const float hi = std::clamp(qmax[k], h.bmin[k], h.bmax[k]) - h.bmin[k];
            const float qlo = std::clamp(lo * f, 0.0f, 65535.0f),
                        qhi = std::clamp(hi * f + 1.0f, 0.0f, 65535.0f);
            bmin[k] = (uint16_t)((uint32_t)qlo & 0xFFFE);
            bmax[k] = (uint16_t)((uint32_t)qhi | 1);
        }
        const int end = h.bvNodeCount - 1;
        for (int i = 0; i < end;)
        {
            const NavMeshBVNode& node = tile.bvTree[i];
            const bool overlap = bmin[0] <= node.bmax[0] && bmax[0] >= node.bmin[0] &&
                                 bmin[1] <= node.bmax[1] && bmax[1] >= node.bmin[1] &&
                                 bmin[2] <= node.bmax[2] && bmax[2] >= node.bmin[2];
            const bool leaf = node.i >= 0;
            if (leaf && overlap)
                add(node.i);
            if (overlap || leaf)
                ++i;
            else
                i += -node.i;
        }
    }
    else
    {
        for (int i = 0; i < h.polyCount; ++i)
        {
            const NavMeshPoly& p = tile.polys[i];
            Vector3f lo = tile.verts[p.verts[0]], hi = lo;
            for (int k = 1; k < p.vertCount; ++k)
            {
                lo = Min(lo, tile.verts[p.verts[k]]);
                hi = Max(hi, tile.verts[p.verts[k]]);
            }
            if (qmin.x <= hi.x && qmax.x >= lo.x && qmin.y <= hi.y && qmax.y >= lo.y && qmin.z <= hi.z &&
                qmax.z >= lo.z)
                add(i);
        }
    }
    if (n > 0)
        callback.Process(&tile, batch, refs, n);
}

void NavMesh::CollectPolygonsInBox(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents,
                                   NavMeshProcessCallback& callback) const
{
    const MinMaxAABB box(center - extents, center + extents);
    for (const auto& entry : m_Surfaces)
    {
        const NavMeshSurface& s = entry.second;
        if (agentTypeID != -1 && s.settings.agentTypeID != agentTypeID)
            continue;
        if (!MinMaxAABB::Intersects(box, s.worldBounds))
            continue;
        const MinMaxAABB clipped(Max(box.m_Min, s.worldBounds.m_Min), Min(box.m_Max, s.worldBounds.m_Max));
        MinMaxAABB local;
        const Quaternionf inv = Conjugate(s.rotation);
        for (int k = 0; k < 8; ++k)
        {
            const Vector3f corner((k & 1) ? clipped.m_Max.x : clipped.m_Min.x,
                                  (k & 2) ? clipped.m_Max.y : clipped.m_Min.y,
                                  (k & 4) ? clipped.m_Max.z : clipped.m_Min.z);
            local.Encapsulate(inv * (corner - s.position));
        }
        const float w = s.settings.cellSize * (float)s.settings.tileSize;
        if (!(w > 0.0f) || !std::isfinite(w))
            continue;
        const int32_t x0 = FloorToTile(local.m_Min.x, w), x1 = FloorToTile(local.m_Max.x, w);
        const int32_t z0 = FloorToTile(local.m_Min.z, w), z1 = FloorToTile(local.m_Max.z, w);
        // Only the held tiles inside the range are visited, however large the range is.
        auto it = std::lower_bound(s.tiles.begin(), s.tiles.end(), x0,
                                   [](const NavMeshTileMapEntry& e, int32_t x) { return e.x < x; });
        for (; it != s.tiles.end() && it->x <= x1; ++it)
        {
            if (it->y < z0 || it->y > z1)
                continue;
            const NavMeshTile& tile = m_Tiles[it->tileIndex];
            if (tile.header == nullptr)
                continue;
            QueryTilePolygons(tile, local.m_Min, local.m_Max, callback);
        }
    }
}

NavMeshPolyRef NavMesh::FindNearestPoly(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents,
                                        Vector3f* nearest) const
{
    NearestQuery query(center);
    CollectPolygonsInBox(agentTypeID, center, extents, query);
    if (query.m_Ref != 0 && nearest)
        *nearest = query.m_Point;
    return query.m_Ref;
}

void NavMesh::FindPolygonsOverlappingSegment(int32_t agentTypeID, const Vector3f& start, const Vector3f& end,
                                             float height, NavMeshPolyRef* refs, float* ranges, int* count,
                                             int maxCount) const
{
    const Vector3f lo(std::min(start.x, end.x), std::min(start.y, end.y) - height, std::min(start.z, end.z));
    const Vector3f hi(std::max(start.x, end.x), std::max(start.y, end.y) + height, std::max(start.z, end.z));
    OverlapQuery query(start, end, refs, ranges, maxCount);
    CollectPolygonsInBox(agentTypeID, (lo + hi) * 0.5f, (hi - lo) * 0.5f, query);
    if (count)
        *count = query.m_Count;
}

} // namespace Nav
