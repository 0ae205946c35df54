#include "Modules/AI/Carving/CarveNavMeshTile.h"

#include "Modules/AI/Carving/CarveDetailMesh.h"
#include "Modules/AI/Carving/CarveGeometry2D.h"
#include "Modules/AI/NavMesh/ObstacleShapeGeometry.h"
#include "Modules/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Nav
{

namespace
{
Vector2f DirectionOrZero(const Vector2f& from, const Vector2f& to)
{
    const Vector2f d = to - from;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return len > 1e-5f ? d / len : Vector2f(0.0f, 0.0f);
}

Vector2f Perp(const Vector2f& d)
{
    return Vector2f(-d.y, d.x);
}

} // namespace

void CollectCarveShapePoints(std::vector<Vector3f>& points, const NavMeshObstacleCarveShape& shape,
                             const Vector3f& tileCenter)
{
    points.clear();
    const Vector3f c = shape.center - tileCenter;
    const Vector3f& e = shape.extents;
    if (shape.shape == kObstacleShapeBox)
    {
        for (int i = 0; i < 8; ++i)
        {
            const float sx = (i & 1) ? 1.0f : -1.0f;
            const float sy = (i & 2) ? 1.0f : -1.0f;
            const float sz = (i & 4) ? 1.0f : -1.0f;
            points.push_back(c + shape.xAxis * (sx * e.x) + shape.yAxis * (sy * e.y) +
                             shape.zAxis * (sz * e.z));
        }
    }
    else if (shape.shape == kObstacleShapeCapsule)
    {
        const float r = std::max(e.x, e.z);
        const float h = std::max(e.y - r, 0.0f);
        const float R = r * 1.0823922f;
        const float S = r * 0.70710677f * 1.0823922f;
        const Vector3f& Y = shape.yAxis;
        for (int k = 0; k < 8; ++k)
        {
            const float a = static_cast<float>(k) * 0.125f * 2.0f * 3.14159265f;
            const Vector3f u = shape.xAxis * std::cos(a) + shape.zAxis * std::sin(a);
            points.push_back(c + u * R - Y * h);
            points.push_back(c + u * R + Y * h);
            points.push_back(c + u * S - Y * (h + S));
            points.push_back(c + u * S + Y * (h + S));
        }
        points.push_back(c - Y * (h + R));
        points.push_back(c + Y * (h + R));
    }
}

bool BuildCarveHull(std::vector<CarvePlane>& planes, MinMaxAABB& bounds,
                    const NavMeshObstacleCarveShape& shape, const Vector3f& tileCenter,
                    const Vector3f* points, int pointCount, float agentHeight, float agentRadius)
{
    planes.clear();
    dynamic_array<Vector2f> flat(kMemAI), outline(kMemAI);
    for (int i = 0; i < pointCount; ++i)
        flat.emplace_back(points[i].x, points[i].z);
    ConvexHull2D(outline, flat);
    SimplifyPolygon2D(outline, agentRadius * 0.1f);

    std::vector<Vector2f> offset;
    const size_t n = outline.size();
    for (size_t i = 0; i < n && n >= 2; ++i)
    {
        const Vector2f& v = outline[i];
        const Vector2f din = DirectionOrZero(outline[(i + n - 1) % n], v);
        const Vector2f dout = DirectionOrZero(v, outline[(i + 1) % n]);
        const float dot = din.x * dout.x + din.y * dout.y;
        if (dot < -0.00174542f)
        {
            const float t = 0.25f + 0.75f * std::fabs(dot);
            const Vector2f q = v + din * (t * agentRadius);
            offset.push_back(q + Perp(din) * agentRadius);
            offset.push_back(q + Perp(dout) * agentRadius);
        }
        else
        {
            Vector2f m = (Perp(din) + Perp(dout)) * 0.5f;
            const float lenSq = m.x * m.x + m.y * m.y;
            if (lenSq > 0.0f)
                m = m / lenSq;
            offset.push_back(v + m * agentRadius);
        }
    }
    if (offset.size() < 3)
        return false;

    bounds = MinMaxAABB(shape.boundsMin - tileCenter, shape.boundsMax - tileCenter);
    Vector3f bmin = bounds.GetMin(), bmax = bounds.GetMax();
    for (const Vector2f& p : offset)
    {
        bmin.x = std::min(bmin.x, p.x);
        bmax.x = std::max(bmax.x, p.x);
        bmin.z = std::min(bmin.z, p.y);
        bmax.z = std::max(bmax.z, p.y);
    }
    for (size_t i = 0; i < offset.size(); ++i)
    {
        const Vector2f& a = offset[i];
        const Vector2f& b = offset[(i + 1) % offset.size()];
        planes.push_back(VerticalEdgePlane(Vector3f(a.x, 0.0f, a.y), Vector3f(b.x, 0.0f, b.y)));
    }

    const Vector3f& e = shape.extents;
    Vector3f up = shape.xAxis * (shape.xAxis.y * std::max(e.y, e.z)) +
                  shape.yAxis * (shape.yAxis.y * std::max(e.x, e.z)) +
                  shape.zAxis * (shape.zAxis.y * std::max(e.x, e.y));
    const float upLen = Magnitude(up);
    up = upLen > 1e-5f ? up / upLen : Vector3f::zero;
    if (Magnitude(up) <= 1e-5f)
        up = Vector3f(0.0f, 1.0f, 0.0f);
    float lo = HUGE_VALF, hi = -HUGE_VALF;
    for (int i = 0; i < pointCount; ++i)
    {
        const float s = Dot(up, points[i]);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    planes.push_back({-up, lo - agentHeight});
    planes.push_back({up, -hi});

    if (std::fabs(up.y) > 0.9848077f)
    {
        const float dx = bmax.x - bmin.x;
        const float dz = bmax.z - bmin.z;
        const float slack = 0.5f * std::sqrt(dx * dx + dz * dz) * 0.17632698f;
        bmin.y -= slack;
        bmax.y += slack;
    }
    else
    {
        planes.push_back({Vector3f(0.0f, -1.0f, 0.0f), bmin.y - agentHeight});
        planes.push_back({Vector3f(0.0f, 1.0f, 0.0f), -bmax.y});
    }
    bmin.y -= agentHeight;
    bounds = MinMaxAABB(bmin, bmax);
    return true;
}

bool CarveShapeLess(const NavMeshObstacleCarveShape& a, const NavMeshObstacleCarveShape& b)
{
    if (a.center.x != b.center.x)
        return a.center.x < b.center.x;
    if (a.center.z != b.center.z)
        return a.center.z < b.center.z;
    if (a.center.y != b.center.y)
        return a.center.y < b.center.y;
    return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
}

void SortCarveShapes(std::vector<NavMeshObstacleCarveShape>& shapes)
{
    std::stable_sort(shapes.begin(), shapes.end(), CarveShapeLess);
}

namespace
{
uint16_t PortalValue(const Vector3f& a, const Vector3f& b, const NavMeshDataHeader& h)
{
    auto near = [](float v, float edge) { return std::fabs(v - edge) < 0.01f; };
    if (b.z - a.z < 0.0f && near(a.x, h.bmax[0]) && near(b.x, h.bmax[0]))
        return 0x8000;
    if (b.x - a.x > 0.0f && near(a.z, h.bmax[2]) && near(b.z, h.bmax[2]))
        return 0x8002;
    if (b.z - a.z > 0.0f && near(a.x, h.bmin[0]) && near(b.x, h.bmin[0]))
        return 0x8004;
    if (b.x - a.x < 0.0f && near(a.z, h.bmin[2]) && near(b.z, h.bmin[2]))
        return 0x8006;
    return 0;
}

} // namespace

CarveStatus CarveNavMeshTile(uint8_t*& outData, int32_t& outSize, const uint8_t* baked, size_t bakedSize,
                             const NavMeshObstacleCarveShape* shapes, int32_t shapeCount,
                             const Vector3f& surfacePosition, const Quaternionf& surfaceRotation,
                             float agentHeight, float agentRadius, float eps)
{
    outData = nullptr;
    outSize = 0;
    if (shapeCount <= 0)
        return kCarveUnchanged;
    CarveTileView tile;
    if (!MakeCarveTileView(baked, bakedSize, tile))
        return kCarveBadData;
    const NavMeshDataHeader& h = *tile.header;
    const Vector3f c = (Vector3f(h.bmin) + Vector3f(h.bmax)) * 0.5f;

    DetailMesh detail;
    BuildCarveDetailMesh(detail, tile, c);

    Matrix4x4f toSurface;
    toSurface.SetTRInverse(surfacePosition, surfaceRotation);
    std::vector<DynamicMesh::DetailHull> hulls;
    std::vector<Vector3f> points;
    std::vector<CarvePlane> planes;
    for (int32_t s = 0; s < shapeCount; ++s)
    {
        NavMeshObstacleCarveShape local = shapes[s];
        local.center = toSurface.MultiplyPoint3(shapes[s].center);
        local.xAxis = toSurface.MultiplyVector3(shapes[s].xAxis);
        local.yAxis = toSurface.MultiplyVector3(shapes[s].yAxis);
        local.zAxis = toSurface.MultiplyVector3(shapes[s].zAxis);
        const MinMaxAABB surfaceBounds =
            TransformMinMaxAABB(MinMaxAABB(shapes[s].boundsMin, shapes[s].boundsMax), toSurface);
        local.boundsMin = surfaceBounds.GetMin();
        local.boundsMax = surfaceBounds.GetMax();
        CollectCarveShapePoints(points, local, c);
        if (points.empty())
            continue;
        MinMaxAABB bounds;
        if (!BuildCarveHull(planes, bounds, local, c, points.data(), static_cast<int>(points.size()),
                            agentHeight, agentRadius))
            continue;
        bounds.Expand(eps);
        BuildDetailHulls(hulls, planes, bounds, detail, tile, c, eps);
    }

    DynamicMesh mesh(eps);
    mesh.Reserve(h.vertCount, h.polyCount);
    for (int32_t v = 0; v < h.vertCount; ++v)
        mesh.AddVertex(Vector3f(&tile.verts[v * 3]) - c);
    for (int32_t p = 0; p < h.polyCount; ++p)
        mesh.AddPolygon(tile.polys[p].verts, tile.polys[p].vertCount, p);
    if (!mesh.ClipPolys(hulls))
        return kCarveUnchanged;
    if (mesh.Polys().empty())
        return kCarveChanged;

    // New corners take the surface height of the polygon they came from.
    std::vector<int> heightSource(mesh.Verts().size(), -1);
    for (size_t p = 0; p < mesh.Polys().size(); ++p)
    {
        const DynamicMesh::Poly& poly = mesh.Polys()[p];
        if (!poly.clipped)
            continue;
        for (int k = 0; k < poly.vertCount; ++k)
            heightSource[poly.verts[k]] = mesh.SourcePolys()[p];
    }
    for (size_t v = 0; v < heightSource.size(); ++v)
        if (heightSource[v] >= 0)
            mesh.Verts()[v].y = PickDetailPolyHeight(detail, heightSource[v], mesh.Verts()[v]);

    mesh.Finalize();
    std::vector<std::unique_ptr<ClippedDetailMesh>> clippedDetail;
    ClipDetailMeshes(clippedDetail, mesh, detail, c, eps);

    const std::vector<DynamicMesh::Poly>& polys = mesh.Polys();
    const int32_t polyCount = static_cast<int32_t>(polys.size());
    const int32_t vertCount = static_cast<int32_t>(mesh.Verts().size());
    int64_t detailVertCount = 0, detailTriCount = 0;
    for (size_t p = 0; p < polys.size(); ++p)
    {
        if (!polys[p].clipped)
        {
            const NavMeshPolyDetail& d = tile.detailMeshes[mesh.SourcePolys()[p]];
            detailVertCount += d.vertCount;
            detailTriCount += d.triCount;
        }
        else if (clippedDetail[p])
        {
            detailVertCount += static_cast<int64_t>(clippedDetail[p]->verts.size());
            detailTriCount += static_cast<int64_t>(clippedDetail[p]->tris.size() / 3);
        }
        else
        {
            detailTriCount += polys[p].vertCount - 2;
        }
    }
    NavMeshDataHeader header = h;
    header.polyCount = polyCount;
    header.vertCount = vertCount;
    header.detailMeshCount = polyCount;
    header.detailVertCount = static_cast<int32_t>(detailVertCount);
    header.detailTriCount = static_cast<int32_t>(detailTriCount);
    header.bvNodeCount = 0;
    NavMeshTileLayout layout;
    if (polyCount > kNavMeshMaxTilePolys || detailVertCount > INT32_MAX || detailTriCount > INT32_MAX ||
        !ComputeNavMeshTileLayout(header, layout) || layout.total > static_cast<size_t>(INT32_MAX))
        return kCarveChanged;

    uint8_t* data = static_cast<uint8_t*>(VELMO_MALLOC(kMemAI, layout.total));
    if (!data)
        return kCarveChanged;
    std::memset(data, 0, layout.total);
    std::memcpy(data, &header, sizeof(header));
    float* verts = reinterpret_cast<float*>(data + layout.verts);
    NavMeshPoly* outPolys = reinterpret_cast<NavMeshPoly*>(data + layout.polys);
    NavMeshPolyDetail* outDetail = reinterpret_cast<NavMeshPolyDetail*>(data + layout.detailMeshes);
    float* detailVerts = reinterpret_cast<float*>(data + layout.detailVerts);
    uint16_t* detailTris = reinterpret_cast<uint16_t*>(data + layout.detailTris);

    for (int32_t v = 0; v < vertCount; ++v)
    {
        const Vector3f w = mesh.Verts()[static_cast<size_t>(v)] + c;
        verts[v * 3 + 0] = w.x;
        verts[v * 3 + 1] = w.y;
        verts[v * 3 + 2] = w.z;
    }
    auto written = [verts](uint16_t index) { return Vector3f(&verts[index * 3]); };
    auto DistanceSqXZ = [](const Vector3f& p, const Vector3f& a, const Vector3f& b)
    {
        float t = 0.0f;
        return PointSegmentDistSqXZ(t, p, a, b);
    };

    uint32_t vertBase = 0, triBase = 0;
    for (int32_t p = 0; p < polyCount; ++p)
    {
        const DynamicMesh::Poly& src = polys[static_cast<size_t>(p)];
        const int source = mesh.SourcePolys()[static_cast<size_t>(p)];
        NavMeshPoly& poly = outPolys[p];
        const int n = src.vertCount;
        std::memcpy(poly.verts, src.verts, sizeof(poly.verts));
        std::memcpy(poly.neis, src.neis, sizeof(poly.neis));
        poly.vertCount = src.vertCount;
        poly.area = tile.polys[source].area;
        poly.flags = 1u << (poly.area & 31);
        for (int k = 0; k < n; ++k)
            if (poly.neis[k] == 0)
                poly.neis[k] = PortalValue(written(poly.verts[k]), written(poly.verts[(k + 1) % n]), h);

        NavMeshPolyDetail& d = outDetail[p];
        if (!src.clipped)
        {
            const NavMeshPolyDetail& bakedDetail = tile.detailMeshes[source];
            d.vertBase = vertBase;
            d.vertCount = bakedDetail.vertCount;
            d.triBase = triBase;
            d.triCount = bakedDetail.triCount;
            std::memcpy(&detailVerts[vertBase * 3], &tile.detailVerts[bakedDetail.vertBase * 3],
                        sizeof(float) * 3 * bakedDetail.vertCount);
            std::memcpy(&detailTris[triBase * 4], &tile.detailTris[bakedDetail.triBase * 4],
                        sizeof(uint16_t) * 4 * bakedDetail.triCount);
        }
        else if (const ClippedDetailMesh* cdm = clippedDetail[static_cast<size_t>(p)].get())
        {
            const uint32_t nv = static_cast<uint32_t>(cdm->verts.size());
            const uint32_t nt = static_cast<uint32_t>(cdm->tris.size() / 3);
            d.vertBase = vertBase;
            d.vertCount = static_cast<uint16_t>(nv);
            d.triBase = triBase;
            d.triCount = static_cast<uint16_t>(nt);
            std::vector<uint32_t> masks(nv, 0);
            for (uint32_t v = 0; v < nv; ++v)
            {
                const Vector3f& pos = cdm->verts[v];
                std::memcpy(&detailVerts[(vertBase + v) * 3], &pos.x, sizeof(float) * 3);
                for (int k = 0; k < n; ++k)
                    if (DistanceSqXZ(pos, written(poly.verts[k]), written(poly.verts[(k + 1) % n])) < 1e-4f)
                        masks[v] |= 1u << k;
            }
            for (uint32_t t = 0; t < nt; ++t)
            {
                const uint16_t i0 = cdm->tris[t * 3], i1 = cdm->tris[t * 3 + 1], i2 = cdm->tris[t * 3 + 2];
                uint16_t* out = &detailTris[(triBase + t) * 4];
                out[0] = static_cast<uint16_t>(i0 + n);
                out[1] = static_cast<uint16_t>(i1 + n);
                out[2] = static_cast<uint16_t>(i2 + n);
                out[3] = static_cast<uint16_t>(((masks[i0] & masks[i1]) ? 1 : 0) +
                                               ((masks[i1] & masks[i2]) ? 4 : 0) +
                                               ((masks[i2] & masks[i0]) ? 16 : 0));
            }
        }
        else
        {
            d.vertBase = 0;
            d.vertCount = 0;
            d.triBase = triBase;
            d.triCount = static_cast<uint16_t>(n - 2);
            for (int k = 0; k < n - 2; ++k)
            {
                uint16_t* out = &detailTris[(triBase + static_cast<uint32_t>(k)) * 4];
                out[0] = 0;
                out[1] = static_cast<uint16_t>(k + 1);
                out[2] = static_cast<uint16_t>(k + 2);
                out[3] = static_cast<uint16_t>(4 + (k == 0 ? 1 : 0) + (k == n - 3 ? 16 : 0));
            }
        }
        vertBase += d.vertCount;
        triBase += d.triCount;
    }
    outData = data;
    outSize = static_cast<int32_t>(layout.total);
    return kCarveChanged;
}

} // namespace Nav
