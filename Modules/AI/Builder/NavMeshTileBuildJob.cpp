#include "Modules/AI/Builder/NavMeshTileBuildJob.h"

#include "Modules/AI/Builder/BuildContext.h"
#include "Modules/AI/Builder/CompactHeightfield.h"
#include "Modules/AI/Builder/Contours.h"
#include "Modules/AI/Builder/DetailMesh.h"
#include "Modules/AI/Builder/Heightfield.h"
#include "Modules/AI/Builder/PolyMesh.h"
#include "Modules/AI/Builder/Regions.h"
#include "Modules/AI/Builder/RuntimeNavMeshBuilder.h"
#include "Modules/AI/Builder/TileCreateParamsFromBuild.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Nav
{

namespace
{
// Pipeline messages are formatted and dropped; the job reports only which stage failed.
class TileBuildContext : public rcContext
{
  public:
    TileBuildContext() : rcContext(true) {}
};

constexpr int kBoxTris[36] = {0, 1, 2, 3, 2, 1, 4, 0, 6, 6, 0, 2, 5, 1, 4, 4, 1, 0,
                              7, 3, 1, 7, 1, 5, 5, 4, 7, 7, 4, 6, 7, 2, 3, 7, 6, 2};
constexpr float kPi = 3.14159265358979323846f;

void PushPoint(std::vector<float>& verts, const Matrix4x4f& m, const Vector3f& p)
{
    const Vector3f w = m.MultiplyPoint3(p);
    verts.push_back(w.x);
    verts.push_back(w.y);
    verts.push_back(w.z);
}

// Rings of 20 segments: ring radius and height per ring, then the band triangles.
void PushRings(std::vector<float>& verts, std::vector<int>& tris, const Matrix4x4f& m,
               const float* ringRadius, const float* ringY)
{
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 20; ++j)
        {
            const float phi = static_cast<float>(j - 1) / 20.0f * 2.0f * kPi;
            PushPoint(verts, m,
                      Vector3f(ringRadius[i] * std::cos(phi), ringY[i], ringRadius[i] * std::sin(phi)));
        }
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 20; ++j)
        {
            const int a = 20 * i + j;
            const int n = 20 * i + (j + 1) % 20;
            tris.insert(tris.end(), {a, n, n + 20, a, n + 20, a + 20});
        }
}

bool OverlapsXZ(const RuntimeBuildSource& s, const float* bmin, const float* bmax)
{
    return s.boundsMin.x <= bmax[0] && s.boundsMax.x >= bmin[0] && s.boundsMin.z <= bmax[2] &&
           s.boundsMax.z >= bmin[2];
}

struct TileRecords
{
    rcTilePolyMesh* mesh = rcNewTilePolyMesh();
    rcTileDetailMesh* dmesh = rcNewTileDetailMesh();
    rcSolidHeightfield* hf = rcNewSolidHeightfield();
    rcRegionContours* cset = rcNewRegionContours();
    rcCompactField* chf = nullptr;
    ~TileRecords()
    {
        rcDeleteCompactField(chf);
        rcDeleteRegionContours(cset);
        rcDeleteSolidHeightfield(hf);
        rcDeleteTileDetailMesh(dmesh);
        rcDeleteTilePolyMesh(mesh);
    }
};

bool HasAnySpan(const rcSolidHeightfield& hf)
{
    const size_t n = static_cast<size_t>(hf.width) * static_cast<size_t>(hf.height);
    for (size_t i = 0; i < n; ++i)
        if (hf.spans[i])
            return true;
    return false;
}

void MarkModifierBox(rcContext& ctx, const RuntimeBuildSource& s, rcCompactField& chf)
{
    float planes[24];
    const Vector3f c = s.transform.GetPosition();
    const float h[3] = {std::fabs(s.size.x) * 0.5f, std::fabs(s.size.y) * 0.5f, std::fabs(s.size.z) * 0.5f};
    for (int k = 0; k < 3; ++k)
    {
        const Vector4f col = s.transform.GetColumn(k);
        const Vector3f a(col.x, col.y, col.z);
        const float d = Dot(c, a);
        float* p = planes + k * 8;
        p[0] = a.x, p[1] = a.y, p[2] = a.z, p[3] = -d - h[k];
        p[4] = -a.x, p[5] = -a.y, p[6] = -a.z, p[7] = d - h[k];
    }
    const float bmin[3] = {s.boundsMin.x, s.boundsMin.y, s.boundsMin.z};
    const float bmax[3] = {s.boundsMax.x, s.boundsMax.y, s.boundsMax.z};
    const uint8_t area = s.area == 1 ? RC_NULL_AREA : static_cast<uint8_t>(RC_WALKABLE_AREA + s.area);
    rcMarkVolumeArea(&ctx, bmin, bmax, planes, 6, area, chf);
}

// Runs the pipeline; returns the failed stage's name, or null when the tile was written.
const char* BuildTileContent(std::vector<uint8_t>& out, int32_t tileX, int32_t tileZ,
                             const TileBuildConfig& tc, const NavMeshBuildSettings& settings,
                             const std::vector<RuntimeBuildSource>& sources, bool& empty)
{
    TileRecords r;
    if (!r.mesh || !r.dmesh || !r.hf || !r.cset)
        return "allocation";
    TileBuildContext ctx;
    if (!rcSetupSolidHeightfield(&ctx, *r.hf, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
        return "heightfield";

    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<uint8_t> areas;
    for (const RuntimeBuildSource& s : sources)
    {
        if (!OverlapsXZ(s, tc.bmin, tc.bmax))
            continue;
        verts.clear();
        tris.clear();
        MakeSourceTriangles(s, verts, tris);
        const int triCount = static_cast<int>(tris.size() / 3);
        if (triCount == 0)
            continue;
        areas.assign(static_cast<size_t>(triCount), s.area == 1 ? RC_RESERVED_AREA : RC_NULL_AREA);
        if (s.area != 1)
        {
            rcMarkWalkableSlopes(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                                 triCount, areas.data(), tc.walkableSlopeAngle);
            for (uint8_t& a : areas)
                if (a == RC_WALKABLE_AREA)
                    a = static_cast<uint8_t>(RC_WALKABLE_AREA + s.area);
        }
        if (!rcRasterizeTriangleList(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                                     areas.data(), triCount, *r.hf, tc.walkableClimb))
            return "rasterisation";
    }
    rcClearReservedArea(&ctx, *r.hf);
    rcFilterLowHangingObstacles(&ctx, tc.walkableClimb, *r.hf);
    rcFilterLedges(&ctx, tc.walkableHeight, tc.walkableClimb, *r.hf);
    rcFilterLowHeadroomSpans(&ctx, tc.walkableHeight, *r.hf);
    empty = !HasAnySpan(*r.hf);
    if (empty)
        return "no geometry";

    r.chf = rcNewCompactField();
    if (!r.chf || !rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, *r.hf, *r.chf))
        return "compact heightfield";
    for (const RuntimeBuildSource& s : sources)
        if (s.shape == kBuildSourceModifierBox && OverlapsXZ(s, tc.bmin, tc.bmax))
            MarkModifierBox(ctx, s, *r.chf);
    if (!erodeWalkableArea(&ctx, tc.walkableRadius, *r.chf))
        return "erosion";
    if (!rcBuildRegionsMonotone(&ctx, *r.chf, tc.borderSize, tc.minRegionArea))
        return "regions";
    if (!rcBuildContours(&ctx, *r.chf, 1.3f, 0, *r.cset, RC_CONTOUR_TESS_WALL_EDGES))
        return "contours";
    empty = r.cset->nconts == 0;
    if (empty)
        return "no contours";
    if (!rcBuildPolyMesh(&ctx, *r.cset, kMaxVertsPerPoly, *r.mesh))
        return "polygon mesh";
    for (int i = 0; i < r.mesh->npolys; ++i)
    {
        const int area = static_cast<int>(r.mesh->areas[i]) - RC_WALKABLE_AREA;
        r.mesh->areas[i] = static_cast<uint8_t>(area & 31);
        r.mesh->flags[i] = 1u << (area & 31);
    }
    if (!rcBuildPolyMeshDetail(&ctx, *r.mesh, *r.chf, tc.detailSampleDist, tc.detailSampleMaxError, *r.dmesh))
        return "detail mesh";

    NavMeshTileCreateParams params;
    FillTileCreateParams(*r.mesh, r.dmesh, params);
    params.agentTypeID = settings.agentTypeID;
    params.tileX = tileX;
    params.tileY = tileZ;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    params.cs = tc.cs;
    params.ch = tc.ch;
    params.buildBvTree = true;
    if (!CreateNavMeshTileData(params, out))
        return "tile writing";
    return nullptr;
}
} // namespace

void WriteHeaderOnlyTile(std::vector<uint8_t>& out, int32_t tileX, int32_t tileZ, int32_t agentTypeID)
{
    out.assign(kHeaderOnlyTileSize, 0);
    const int32_t fields[5] = {static_cast<int32_t>(kNavMeshMagic), kNavMeshVersion, tileX, tileZ,
                               agentTypeID};
    std::memcpy(out.data(), fields, sizeof(fields));
}

void MakeSourceTriangles(const RuntimeBuildSource& s, std::vector<float>& verts, std::vector<int>& tris)
{
    const Matrix4x4f& m = s.transform;
    if (s.shape == kBuildSourceMesh)
    {
        if (!s.mesh || s.mesh->positions.empty())
            return;
        for (const Vector3f& p : s.mesh->positions)
            PushPoint(verts, m, p);
        const size_t vertCount = s.mesh->positions.size();
        for (size_t i = 0; i + 2 < s.mesh->triangles.size(); i += 3)
        {
            const uint32_t* t = &s.mesh->triangles[i];
            if (t[0] >= vertCount || t[1] >= vertCount || t[2] >= vertCount)
                continue;
            tris.insert(tris.end(), {static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2])});
        }
    }
    else if (s.shape == kBuildSourceBox)
    {
        const float hx = std::fabs(s.size.x) * 0.5f, hy = std::fabs(s.size.y) * 0.5f,
                    hz = std::fabs(s.size.z) * 0.5f;
        for (int k = 0; k < 8; ++k)
            PushPoint(verts, m, Vector3f(k & 1 ? -hx : hx, k & 2 ? -hy : hy, k & 4 ? -hz : hz));
        tris.assign(kBoxTris, kBoxTris + 36);
    }
    else if (s.shape == kBuildSourceSphere || s.shape == kBuildSourceCapsule)
    {
        float radius[10], y[10];
        if (s.shape == kBuildSourceSphere)
        {
            const float r = std::max({std::fabs(s.size.x), std::fabs(s.size.y), std::fabs(s.size.z)}) * 0.5f;
            for (int i = 0; i < 10; ++i)
            {
                const float theta = static_cast<float>(i) / 9.0f * kPi;
                radius[i] = r * std::sin(theta);
                y[i] = r * std::cos(theta);
            }
        }
        else
        {
            const float r = std::max(std::fabs(s.size.x), std::fabs(s.size.z)) * 0.5f;
            const float c = std::max(std::fabs(s.size.y) * 0.5f - r, 0.0f);
            for (int i = 0; i < 10; ++i)
            {
                const float theta = static_cast<float>(i < 5 ? i : i - 1) * kPi / 8.0f;
                radius[i] = r * std::sin(theta);
                y[i] = i < 5 ? c + r * std::cos(theta) : r * std::cos(theta) - c;
            }
        }
        PushRings(verts, tris, m, radius, y);
    }
    if (m.GetDeterminant() < 0.0f)
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            std::swap(tris[i], tris[i + 1]);
}

void BuildNavMeshTile(std::vector<uint8_t>& out, int32_t tileX, int32_t tileZ, const TileBuildConfig& config,
                      const NavMeshBuildSettings& settings, const std::vector<RuntimeBuildSource>& sources)
{
    TileBuildConfig tc;
    const char* failure = "tile bounds";
    bool empty = false;
    if (CalcTileConfig(tc, tileX, tileZ, config))
        failure = BuildTileContent(out, tileX, tileZ, tc, settings, sources, empty);
    else
        empty = true;
    if (!failure)
        return;
    WriteHeaderOnlyTile(out, tileX, tileZ, settings.agentTypeID);
    if (!empty)
    {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "RuntimeNavMeshBuilder: Tile (%d, %d) failed at its %s stage and was left empty.",
                      tileX, tileZ, failure);
        WarningString(text);
    }
}

} // namespace Nav
