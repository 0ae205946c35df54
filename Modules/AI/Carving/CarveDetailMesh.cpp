#include "Modules/AI/Carving/CarveDetailMesh.h"

#include "Modules/AI/Carving/CarveGeometry2D.h"
#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"
#include "Modules/AI/NavMesh/NavMeshGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Nav
{

bool MakeCarveTileView(const uint8_t* data, size_t size, CarveTileView& view)
{
    if (!data || size < sizeof(NavMeshDataHeader) || reinterpret_cast<uintptr_t>(data) % 4 != 0)
        return false;
    if (!NavMeshStatusSucceed(ValidateNavMeshTileData(data, size)))
        return false;
    const NavMeshDataHeader* header = reinterpret_cast<const NavMeshDataHeader*>(data);
    NavMeshTileLayout layout;
    if (!ComputeNavMeshTileLayout(*header, layout))
        return false;
    view.header = header;
    view.verts = reinterpret_cast<const float*>(data + layout.verts);
    view.polys = reinterpret_cast<const NavMeshPoly*>(data + layout.polys);
    view.detailMeshes = reinterpret_cast<const NavMeshPolyDetail*>(data + layout.detailMeshes);
    view.detailVerts = reinterpret_cast<const float*>(data + layout.detailVerts);
    view.detailTris = reinterpret_cast<const uint16_t*>(data + layout.detailTris);
    return true;
}

namespace
{
struct TreeItem
{
    Vector3f bmin;
    Vector3f bmax;
    int tri;
};

void BuildSubtree(std::vector<TreeItem>& items, size_t first, size_t end, std::vector<DetailBVNode>& nodes)
{
    const size_t self = nodes.size();
    DetailBVNode node;
    node.bmin = items[first].bmin;
    node.bmax = items[first].bmax;
    for (size_t k = first + 1; k < end; ++k)
    {
        node.bmin = Min(node.bmin, items[k].bmin);
        node.bmax = Max(node.bmax, items[k].bmax);
    }
    node.i = 0;
    nodes.push_back(node);
    if (end - first == 1)
    {
        nodes[self].i = items[first].tri;
        return;
    }
    const Vector3f extent = node.bmax - node.bmin;
    int axis = 0;
    float axisExtent = extent.x;
    if (extent.y > axisExtent)
    {
        axis = 1;
        axisExtent = extent.y;
    }
    if (extent.z > axisExtent)
        axis = 2;
    auto centre = [axis](const TreeItem& item)
    {
        const float lo = axis == 0 ? item.bmin.x : axis == 1 ? item.bmin.y : item.bmin.z;
        const float hi = axis == 0 ? item.bmax.x : axis == 1 ? item.bmax.y : item.bmax.z;
        return (lo + hi) * 0.5f;
    };
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(first),
              items.begin() + static_cast<std::ptrdiff_t>(end),
              [&centre](const TreeItem& a, const TreeItem& b) { return centre(a) < centre(b); });
    const size_t mid = first + (end - first) / 2;
    BuildSubtree(items, first, mid, nodes);
    BuildSubtree(items, mid, end, nodes);
    nodes[self].i = -static_cast<int>(nodes.size() - self - 1);
}

const Vector3f& TriVertex(const DetailMesh& mesh, const DetailMeshPoly& poly, int tri, int corner)
{
    return mesh.verts[static_cast<size_t>(
        poly.vertStart + mesh.tris[static_cast<size_t>(tri) * 4 + static_cast<size_t>(corner)])];
}
} // namespace

void BuildCarveDetailMesh(DetailMesh& mesh, const CarveTileView& tile, const Vector3f& center)
{
    const NavMeshDataHeader& h = *tile.header;
    mesh.verts.clear();
    mesh.polys.clear();
    mesh.nodes.clear();
    mesh.tris.assign(tile.detailTris, tile.detailTris + static_cast<size_t>(h.detailTriCount) * 4);
    std::vector<TreeItem> items;
    for (int i = 0; i < h.polyCount; ++i)
    {
        const NavMeshPoly& p = tile.polys[i];
        const NavMeshPolyDetail& d = tile.detailMeshes[i];
        DetailMeshPoly dp;
        dp.vertStart = static_cast<int>(mesh.verts.size());
        for (int k = 0; k < p.vertCount; ++k)
            mesh.verts.push_back(Vector3f(&tile.verts[p.verts[k] * 3]) - center);
        for (uint32_t k = 0; k < d.vertCount; ++k)
            mesh.verts.push_back(Vector3f(&tile.detailVerts[(d.vertBase + k) * 3]) - center);
        dp.vertCount = p.vertCount + d.vertCount;
        dp.triStart = static_cast<int>(d.triBase);
        dp.triCount = d.triCount;
        dp.nodeStart = static_cast<int>(mesh.nodes.size());
        dp.nodeCount = 0;
        if (dp.triCount > kDetailTreeMinTris)
        {
            items.clear();
            for (int t = 0; t < dp.triCount; ++t)
            {
                TreeItem item;
                item.bmin = item.bmax = TriVertex(mesh, dp, dp.triStart + t, 0);
                for (int c = 1; c < 3; ++c)
                {
                    item.bmin = Min(item.bmin, TriVertex(mesh, dp, dp.triStart + t, c));
                    item.bmax = Max(item.bmax, TriVertex(mesh, dp, dp.triStart + t, c));
                }
                item.tri = t;
                items.push_back(item);
            }
            BuildSubtree(items, 0, items.size(), mesh.nodes);
            dp.nodeCount = static_cast<int>(mesh.nodes.size()) - dp.nodeStart;
        }
        mesh.polys.push_back(dp);
    }
}

void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin,
                       const Vector3f& bmax, QueryDetailBVTreeCallback& callback)
{
    int batch[kDetailQueryBatch];
    int count = 0;
    auto deliver = [&](int tri)
    {
        if (count == kDetailQueryBatch)
        {
            callback.Process(mesh, poly, batch, count);
            count = 0;
        }
        batch[count++] = tri;
    };
    if (poly.nodeCount == 0)
    {
        for (int t = 0; t < poly.triCount; ++t)
            deliver(poly.triStart + t);
    }
    else
    {
        int i = 0;
        while (i < poly.nodeCount)
        {
            const DetailBVNode& node = mesh.nodes[static_cast<size_t>(poly.nodeStart + i)];
            const bool overlap = !(bmin.x > node.bmax.x || bmax.x < node.bmin.x || bmin.z > node.bmax.z ||
                                   bmax.z < node.bmin.z);
            const bool leaf = node.i >= 0;
            if (leaf && overlap)
                deliver(poly.triStart + node.i);
            if (leaf || overlap)
                ++i;
            else
                i += 1 - node.i;
        }
    }
    if (count > 0)
        callback.Process(mesh, poly, batch, count);
}

namespace
{
class PickHeightCallback : public QueryDetailBVTreeCallback
{
  public:
    explicit PickHeightCallback(const Vector3f& pos) : m_pos(pos), m_height(pos.y) {}
    float Height() const { return m_height; }

    void Process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* tris, int count) override
    {
        for (int k = 0; k < count; ++k)
        {
            const Vector3f& a = TriVertex(mesh, poly, tris[k], 0);
            const Vector3f& b = TriVertex(mesh, poly, tris[k], 1);
            const Vector3f& d = TriVertex(mesh, poly, tris[k], 2);
            float height;
            if (TriangleHeightAtPoint(height, m_pos, a, b, d))
            {
                m_height = height;
                m_best = 0.0f;
                continue;
            }
            if (m_best <= 0.0f)
                continue;
            const Vector3f* ends[3][2] = {{&a, &b}, {&b, &d}, {&d, &a}};
            float nearest = FLT_MAX;
            float nearestHeight = m_pos.y;
            for (auto& e : ends)
            {
                float t = 0.0f;
                const float distSq = PointSegmentDistSqXZ(t, m_pos, *e[0], *e[1]);
                if (distSq < nearest)
                {
                    nearest = distSq;
                    nearestHeight = e[0]->y + (e[1]->y - e[0]->y) * t;
                }
            }
            if (nearest < m_best)
            {
                m_best = nearest;
                m_height = nearestHeight;
            }
        }
    }

  private:
    Vector3f m_pos;
    float m_height;
    float m_best = FLT_MAX;
};
} // namespace

float PickDetailPolyHeight(const DetailMesh& mesh, int poly, const Vector3f& pos)
{
    if (poly < 0 || static_cast<size_t>(poly) >= mesh.polys.size())
        return pos.y;
    PickHeightCallback callback(pos);
    QueryDetailBVTree(mesh, mesh.polys[static_cast<size_t>(poly)],
                      Vector3f(pos.x - 0.1f, pos.y, pos.z - 0.1f),
                      Vector3f(pos.x + 0.1f, pos.y, pos.z + 0.1f), callback);
    return callback.Height();
}

namespace
{
class HullClipCallback : public QueryDetailBVTreeCallback
{
  public:
    HullClipCallback(const std::vector<CarvePlane>& planes, dynamic_array<Vector2f>& points, float eps)
        : m_planes(planes), m_points(points), m_eps(eps)
    {
    }
    bool hit = false;

    void Process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* tris, int count) override
    {
        for (int k = 0; k < count; ++k)
        {
            m_poly.assign({TriVertex(mesh, poly, tris[k], 0), TriVertex(mesh, poly, tris[k], 1),
                           TriVertex(mesh, poly, tris[k], 2)});
            ClipPolygonByPlanes(m_poly, m_planes, m_scratch, m_eps);
            if (m_poly.empty())
                continue;
            for (const Vector3f& p : m_poly)
                m_points.emplace_back(p.x, p.z);
            hit = true;
        }
    }

  private:
    const std::vector<CarvePlane>& m_planes;
    dynamic_array<Vector2f>& m_points;
    std::vector<Vector3f> m_poly;
    std::vector<Vector3f> m_scratch;
    float m_eps;
};
} // namespace

void BuildDetailHulls(std::vector<DynamicMesh::DetailHull>& out, const std::vector<CarvePlane>& planes,
                      const MinMaxAABB& bounds, const DetailMesh& mesh, const CarveTileView& tile,
                      const Vector3f& center, float eps)
{
    const size_t polyCount = mesh.polys.size();
    std::vector<uint8_t> marked(polyCount, 0);
    for (size_t i = 0; i < polyCount; ++i)
    {
        const DetailMeshPoly& dp = mesh.polys[i];
        MinMaxAABB box;
        for (int v = 0; v < dp.vertCount; ++v)
            box.Encapsulate(mesh.verts[static_cast<size_t>(dp.vertStart + v)]);
        marked[i] = MinMaxAABB::Intersects(box, bounds) ? 1 : 0;
    }

    std::vector<uint8_t> visited(polyCount, 0);
    std::vector<int> stack;
    std::vector<DynamicMesh::DetailHull> islands;
    for (size_t i = 0; i < polyCount; ++i)
    {
        if (!marked[i] || visited[i])
            continue;
        DynamicMesh::DetailHull& island = islands.emplace_back();
        visited[i] = 1;
        stack.assign(1, static_cast<int>(i));
        while (!stack.empty())
        {
            const int p = stack.back();
            stack.pop_back();
            island.polys.push_back(p);
            const NavMeshPoly& poly = tile.polys[p];
            for (int k = 0; k < poly.vertCount; ++k)
            {
                const int16_t nei = static_cast<int16_t>(poly.neis[k]);
                if (nei <= 0)
                    continue;
                const size_t n = static_cast<size_t>(nei - 1);
                if (n < polyCount && marked[n] && !visited[n])
                {
                    visited[n] = 1;
                    stack.push_back(static_cast<int>(n));
                }
            }
        }
    }

    const NavMeshDataHeader& h = *tile.header;
    const float tileMinX = h.bmin[0] - center.x, tileMaxX = h.bmax[0] - center.x;
    const float tileMinZ = h.bmin[2] - center.z, tileMaxZ = h.bmax[2] - center.z;
    dynamic_array<Vector2f> points(kMemAI), outline(kMemAI);
    for (DynamicMesh::DetailHull& island : islands)
    {
        points.clear();
        for (size_t k = 0; k < island.polys.size();)
        {
            HullClipCallback callback(planes, points, eps);
            QueryDetailBVTree(mesh, mesh.polys[static_cast<size_t>(island.polys[k])], bounds.GetMin(),
                              bounds.GetMax(), callback);
            if (callback.hit)
            {
                ++k;
                continue;
            }
            island.polys[k] = island.polys.back();
            island.polys.pop_back();
        }
        if (!points.empty())
        {
            ConvexHull2D(outline, points);
            float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
            for (const Vector2f& p : outline)
            {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minZ = std::min(minZ, p.y);
                maxZ = std::max(maxZ, p.y);
            }
            auto near = [](float a, float b) { return (a - b) * (a - b) < 1e-4f; };
            if (!near(minX, tileMinX) && !near(maxX, tileMaxX) && !near(minZ, tileMinZ) &&
                !near(maxZ, tileMaxZ))
                SimplifyPolygon2D(outline, eps);
            if (outline.size() > 2)
            {
                for (size_t k = 0; k < outline.size(); ++k)
                {
                    const Vector2f& a = outline[k];
                    const Vector2f& b = outline[(k + 1) % outline.size()];
                    const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
                    if (len <= 1e-5f)
                        continue;
                    island.planes.push_back(
                        VerticalEdgePlane(Vector3f(a.x, 0.0f, a.y), Vector3f(b.x, 0.0f, b.y)));
                }
            }
            else
            {
                island.polys.clear();
            }
        }
        else
        {
            island.polys.clear();
        }
        out.push_back(std::move(island));
    }
}

namespace
{
class DetailClipCallback : public QueryDetailBVTreeCallback
{
  public:
    DetailClipCallback(ClippedDetailMesh& target, const std::vector<CarvePlane>& planes, VertexWeldHash& hash,
                       float eps)
        : m_target(target), m_planes(planes), m_hash(hash), m_eps(eps)
    {
    }

    void Process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* tris, int count) override
    {
        for (int k = 0; k < count; ++k)
        {
            m_poly.assign({TriVertex(mesh, poly, tris[k], 0), TriVertex(mesh, poly, tris[k], 1),
                           TriVertex(mesh, poly, tris[k], 2)});
            ClipPolygonByPlanes(m_poly, m_planes, m_scratch, m_eps);
            if (m_poly.size() < 3)
                continue;
            const int a = m_hash.FindOrAdd(m_target.verts, m_poly[0]);
            int b = m_hash.FindOrAdd(m_target.verts, m_poly[1]);
            for (size_t p = 2; p < m_poly.size(); ++p)
            {
                const int e = m_hash.FindOrAdd(m_target.verts, m_poly[p]);
                if (a != b && b != e && a != e && Turn2D(m_poly[0], m_poly[p - 1], m_poly[p]) >= 1e-4f)
                {
                    m_target.tris.push_back(static_cast<uint16_t>(a));
                    m_target.tris.push_back(static_cast<uint16_t>(b));
                    m_target.tris.push_back(static_cast<uint16_t>(e));
                }
                b = e;
            }
        }
    }

  private:
    ClippedDetailMesh& m_target;
    const std::vector<CarvePlane>& m_planes;
    VertexWeldHash& m_hash;
    std::vector<Vector3f> m_poly;
    std::vector<Vector3f> m_scratch;
    float m_eps;
};
} // namespace

void ClipDetailMeshes(std::vector<std::unique_ptr<ClippedDetailMesh>>& out, const DynamicMesh& dynMesh,
                      const DetailMesh& mesh, const Vector3f& center, float eps)
{
    const std::vector<DynamicMesh::Poly>& polys = dynMesh.Polys();
    out.clear();
    out.resize(polys.size());
    VertexWeldHash hash(64, eps);
    std::vector<CarvePlane> planes;
    for (size_t j = 0; j < polys.size(); ++j)
    {
        const DynamicMesh::Poly& poly = polys[j];
        if (!poly.clipped)
            continue;
        const int source = dynMesh.SourcePolys()[j];
        if (source < 0 || static_cast<size_t>(source) >= mesh.polys.size())
            continue;
        planes.clear();
        MinMaxAABB box;
        for (int k = 0; k < poly.vertCount; ++k)
        {
            const Vector3f& a = dynMesh.Verts()[poly.verts[k]];
            const Vector3f& b = dynMesh.Verts()[poly.verts[(k + 1) % poly.vertCount]];
            planes.push_back(VerticalEdgePlane(a, b));
            box.Encapsulate(a);
        }
        const Vector3f widen(2.0f * eps, 0.0f, 2.0f * eps);
        auto clipped = std::make_unique<ClippedDetailMesh>();
        clipped->poly = static_cast<int>(j);
        hash.Clear();
        DetailClipCallback callback(*clipped, planes, hash, eps);
        QueryDetailBVTree(mesh, mesh.polys[static_cast<size_t>(source)], box.GetMin() - widen,
                          box.GetMax() + widen, callback);
        for (Vector3f& v : clipped->verts)
            v = v + center;
        if (clipped->verts.size() >= 3 && !clipped->tris.empty())
            out[j] = std::move(clipped);
    }
}

} // namespace Nav
