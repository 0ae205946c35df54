#include "Modules/AI/Builder/Tests/BuildTestRunner.h"

#include <atomic>
#include <cstdlib>

namespace NavBuildTest
{

bool RecordingContext::Logged(const std::string& part) const
{
    for (const auto& line : lines)
        if (line.second.find(part) != std::string::npos)
            return true;
    return false;
}

OurBuild::~OurBuild()
{
    Nav::rcDeleteTileDetailMesh(dmesh);
    Nav::rcDeleteTilePolyMesh(mesh);
    Nav::rcDeleteRegionContours(cset);
    Nav::rcDeleteCompactField(chf);
    Nav::rcDeleteSolidHeightfield(hf);
}

bool OurBuild::Run(const Scene& scene, const Settings& st, Stage last)
{
    int width = 0, height = 0;
    Nav::rcGridSizeFromBounds(scene.bmin, scene.bmax, st.cs, &width, &height);
    hf = Nav::rcNewSolidHeightfield();
    if (!hf || !Nav::rcSetupSolidHeightfield(&ctx, *hf, width, height, scene.bmin, scene.bmax, st.cs, st.ch))
        return false;
    std::vector<uint8_t> areas(static_cast<size_t>(scene.TriCount()), 0);
    Nav::rcMarkWalkableSlopes(&ctx, scene.verts.data(), scene.VertCount(), scene.tris.data(),
                              scene.TriCount(), areas.data(), st.walkableSlope);
    if (!Nav::rcRasterizeTriangleList(&ctx, scene.verts.data(), scene.VertCount(), scene.tris.data(),
                                      areas.data(), scene.TriCount(), *hf, st.walkableClimb))
        return false;
    Nav::rcClearReservedArea(&ctx, *hf);
    Nav::rcFilterLowHangingObstacles(&ctx, st.walkableClimb, *hf);
    Nav::rcFilterLedges(&ctx, st.walkableHeight, st.walkableClimb, *hf);
    Nav::rcFilterLowHeadroomSpans(&ctx, st.walkableHeight, *hf);
    if (last == Stage::Filters)
        return true;

    chf = Nav::rcNewCompactField();
    if (!chf || !Nav::rcBuildCompactHeightfield(&ctx, st.walkableHeight, st.walkableClimb, *hf, *chf))
        return false;
    if (!Nav::erodeWalkableArea(&ctx, st.walkableRadius, *chf))
        return false;
    if (last == Stage::Compact)
        return true;

    if (!Nav::rcBuildRegionsMonotone(&ctx, *chf, st.borderSize, st.minRegionArea))
        return false;
    if (last == Stage::Regions)
        return true;

    cset = Nav::rcNewRegionContours();
    if (!cset ||
        !Nav::rcBuildContours(&ctx, *chf, st.maxError, st.maxEdgeLen, *cset, Nav::RC_CONTOUR_TESS_WALL_EDGES))
        return false;
    if (last == Stage::Contours)
        return true;

    mesh = Nav::rcNewTilePolyMesh();
    if (!mesh || !Nav::rcBuildPolyMesh(&ctx, *cset, st.nvp, *mesh))
        return false;
    if (last == Stage::PolyMesh)
        return true;

    dmesh = Nav::rcNewTileDetailMesh();
    return dmesh && Nav::rcBuildPolyMeshDetail(&ctx, *mesh, *chf, st.detailSampleDist,
                                               st.detailSampleMaxError, *dmesh);
}

RecastBuild::~RecastBuild()
{
    rcFreePolyMeshDetail(dmesh);
    rcFreePolyMesh(mesh);
    rcFreeContourSet(cset);
    rcFreeCompactHeightfield(chf);
    rcFreeHeightField(hf);
}

bool RecastBuild::Run(const Scene& scene, const Settings& st, Stage last)
{
    int width = 0, height = 0;
    rcCalcGridSize(scene.bmin, scene.bmax, st.cs, &width, &height);
    hf = rcAllocHeightfield();
    if (!hf || !rcCreateHeightfield(&ctx, *hf, width, height, scene.bmin, scene.bmax, st.cs, st.ch))
        return false;
    std::vector<unsigned char> areas(static_cast<size_t>(scene.TriCount()), 0);
    rcMarkWalkableTriangles(&ctx, st.walkableSlope, scene.verts.data(), scene.VertCount(), scene.tris.data(),
                            scene.TriCount(), areas.data());
    if (!rcRasterizeTriangles(&ctx, scene.verts.data(), scene.VertCount(), scene.tris.data(), areas.data(),
                              scene.TriCount(), *hf, st.walkableClimb))
        return false;
    rcFilterLowHangingWalkableObstacles(&ctx, st.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, st.walkableHeight, st.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, st.walkableHeight, *hf);
    if (last == Stage::Filters)
        return true;

    chf = rcAllocCompactHeightfield();
    if (!chf || !rcBuildCompactHeightfield(&ctx, st.walkableHeight, st.walkableClimb, *hf, *chf))
        return false;
    if (!rcErodeWalkableArea(&ctx, st.walkableRadius, *chf))
        return false;
    if (last == Stage::Compact)
        return true;

    if (!rcBuildRegionsMonotone(&ctx, *chf, st.borderSize, st.minRegionArea, 1))
        return false;
    if (last == Stage::Regions)
        return true;

    cset = rcAllocContourSet();
    if (!cset || !rcBuildContours(&ctx, *chf, st.maxError, st.maxEdgeLen, *cset, RC_CONTOUR_TESS_WALL_EDGES))
        return false;
    if (last == Stage::Contours)
        return true;

    mesh = rcAllocPolyMesh();
    if (!mesh || !rcBuildPolyMesh(&ctx, *cset, st.nvp, *mesh))
        return false;
    if (last == Stage::PolyMesh)
        return true;

    dmesh = rcAllocPolyMeshDetail();
    return dmesh &&
           rcBuildPolyMeshDetail(&ctx, *mesh, *chf, st.detailSampleDist, st.detailSampleMaxError, *dmesh);
}

namespace
{
std::atomic<int> gAllocCount{0};
std::atomic<int> gFailAt{-1};

void* FailingAlloc(size_t size, Nav::rcAllocHint)
{
    const int n = gAllocCount.fetch_add(1);
    if (n == gFailAt.load())
        return nullptr;
    return std::malloc(size);
}
} // namespace

void FailingAllocHooks::Install(int failAt)
{
    gAllocCount = 0;
    gFailAt = failAt;
    Nav::rcSetAllocHooks(FailingAlloc, nullptr);
}

void FailingAllocHooks::Uninstall()
{
    Nav::rcSetAllocHooks(nullptr, nullptr);
    gFailAt = -1;
}

int FailingAllocHooks::Count()
{
    return gAllocCount.load();
}

} // namespace NavBuildTest
