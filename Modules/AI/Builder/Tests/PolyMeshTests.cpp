// Ear clipping, vertex welding, polygon merging and adjacency on hand-made contours; seam vertex removal
// and border tags against Recast; every allocation failure of a whole build; builds on several threads.
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace NavBuildTest
{
namespace
{

// A contour set made of the given outlines (x, y, z, edge data per vertex), one region each.
struct HandContours
{
    Nav::rcRegionContours* cset = Nav::rcNewRegionContours();

    explicit HandContours(const std::vector<std::vector<int>>& outlines)
    {
        cset->conts = Nav::rcAllocArray<Nav::rcRegionContour>(outlines.size(), Nav::RC_ALLOC_PERM);
        cset->cs = 1;
        cset->ch = 1;
        cset->width = 16;
        cset->height = 16;
        for (const std::vector<int>& outline : outlines)
        {
            Nav::rcRegionContour& c = cset->conts[cset->nconts++];
            std::memset(&c, 0, sizeof(c));
            c.nverts = static_cast<int>(outline.size() / 4);
            c.verts = Nav::rcAllocArray<int>(outline.size(), Nav::RC_ALLOC_PERM);
            std::memcpy(c.verts, outline.data(), sizeof(int) * outline.size());
            c.reg = static_cast<uint16_t>(cset->nconts);
            c.area = 1;
        }
    }
    ~HandContours() { Nav::rcDeleteRegionContours(cset); }
};

std::vector<int> Square(int x0, int z0, int x1, int z1, int y0, int y1)
{
    // Counter-clockwise seen from above in the contour convention (x/z, area2 positive for outlines).
    return {x0, y0, z0, 0, x0, y0, z1, 0, x1, y1, z1, 0, x1, y1, z0, 0};
}

TEST(NavPolyMesh, TriangulationTable)
{
    struct Case
    {
        const char* name;
        std::vector<int> xz;
        int expected;
    };
    const Case cases[] = {
        {"square", {0, 0, 0, 4, 4, 4, 4, 0}, 2},
        {"concave L", {0, 0, 0, 4, 2, 4, 2, 2, 4, 2, 4, 0}, 4},
        // Two squares touching at one corner, traced as one outline through the shared corner twice.
        {"self-touching", {0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 2, 2, 2, 2, 0}, 6},
    };
    for (const Case& c : cases)
    {
        const int n = static_cast<int>(c.xz.size() / 2);
        std::vector<int> verts;
        for (int i = 0; i < n; ++i)
            verts.insert(verts.end(), {c.xz[i * 2], 0, c.xz[i * 2 + 1], 0});
        std::vector<int> indices(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            indices[static_cast<size_t>(i)] = i;
        std::vector<int> tris(static_cast<size_t>(n) * 3);
        EXPECT_EQ(Nav::triangulate(n, verts.data(), indices.data(), tris.data()), c.expected) << c.name;
        // The triangles cover the outline's area exactly.
        int64_t outline = 0;
        for (int i = 0, j = n - 1; i < n; j = i++)
            outline += static_cast<int64_t>(c.xz[j * 2]) * c.xz[i * 2 + 1] -
                       static_cast<int64_t>(c.xz[i * 2]) * c.xz[j * 2 + 1];
        int64_t covered = 0;
        for (int t = 0; t < std::abs(c.expected); ++t)
        {
            const int* a = &verts[tris[t * 3] * 4];
            const int* b = &verts[tris[t * 3 + 1] * 4];
            const int* d = &verts[tris[t * 3 + 2] * 4];
            covered += std::abs(static_cast<int64_t>(b[0] - a[0]) * (d[2] - a[2]) -
                                static_cast<int64_t>(d[0] - a[0]) * (b[2] - a[2]));
        }
        EXPECT_EQ(covered, std::abs(outline)) << c.name;
    }
}

TEST(NavPolyMesh, WeldingMergingAndAdjacency)
{
    struct Case
    {
        const char* name;
        int nvp;
        int heightStep; // height of the second square's shared edge above the first's
        int expectedVerts;
        int expectedPolys;
        bool neighbours;
    };
    const Case cases[] = {
        {"quads welded within 2", 4, 2, 6, 2, true},
        {"quads apart at 3", 4, 3, 8, 2, false},
        {"triangles only", 3, 0, 6, 4, true},
    };
    Nav::rcContext ctx;
    for (const Case& c : cases)
    {
        HandContours contours(
            {Square(0, 0, 4, 4, 10, 10), Square(4, 0, 8, 4, 10 + c.heightStep, 10 + c.heightStep)});
        Nav::rcTilePolyMesh* mesh = Nav::rcNewTilePolyMesh();
        ASSERT_TRUE(Nav::rcBuildPolyMesh(&ctx, *contours.cset, c.nvp, *mesh)) << c.name;
        EXPECT_EQ(mesh->nverts, c.expectedVerts) << c.name;
        EXPECT_EQ(mesh->npolys, c.expectedPolys) << c.name;
        bool crossRegion = false;
        for (int p = 0; p < mesh->npolys; ++p)
        {
            for (int j = 0; j < c.nvp; ++j)
            {
                const uint16_t nei = mesh->polys[p * c.nvp * 2 + c.nvp + j];
                EXPECT_EQ(nei & Nav::RC_MESH_BORDER_EDGE,
                          nei == Nav::RC_MESH_NULL_IDX ? Nav::RC_MESH_BORDER_EDGE : 0);
                if (nei != Nav::RC_MESH_NULL_IDX && mesh->regs[nei] != mesh->regs[p])
                    crossRegion = true;
            }
        }
        EXPECT_EQ(crossRegion, c.neighbours) << c.name;
        Nav::rcDeleteTilePolyMesh(mesh);
    }
}

TEST(NavPolyMesh, TooManyContourVerticesFailTheBuild)
{
    std::vector<int> outline;
    for (int i = 0; i < 70000; ++i)
        outline.insert(outline.end(), {i % 1000, 0, i / 1000, 0});
    HandContours contours({outline});
    RecordingContext ctx;
    Nav::rcTilePolyMesh* mesh = Nav::rcNewTilePolyMesh();
    EXPECT_FALSE(Nav::rcBuildPolyMesh(&ctx, *contours.cset, 6, *mesh));
    EXPECT_TRUE(ctx.Logged("rcBuildPolyMesh: Too many vertices 70000."));
    Nav::rcDeleteTilePolyMesh(mesh);
}

TEST(NavPolyMesh, MorePolygonsThanNeighbourEntriesCanNameFailTheBuild)
{
    // 13106 separate pentagons (65530 contour vertices): three triangles each with nvp 3 gives 39318
    // polygons, past the 32767 a neighbour entry can name without reading as a border edge; with nvp 6
    // each pentagon stays one polygon.
    std::vector<std::vector<int>> outlines;
    for (int i = 0; i < 13106; ++i)
    {
        const int x = (i % 115) * 5, z = (i / 115) * 5;
        outlines.push_back(
            {x, 0, z, 0, x, 0, z + 3, 0, x + 2, 0, z + 4, 0, x + 4, 0, z + 3, 0, x + 4, 0, z, 0});
    }
    HandContours contours(outlines);
    struct Case
    {
        int nvp;
        bool ok;
        int polys;
    };
    for (const Case& c : {Case{3, false, 0}, Case{6, true, 13106}})
    {
        RecordingContext ctx;
        Nav::rcTilePolyMesh* mesh = Nav::rcNewTilePolyMesh();
        EXPECT_EQ(Nav::rcBuildPolyMesh(&ctx, *contours.cset, c.nvp, *mesh), c.ok) << c.nvp;
        if (c.ok)
            EXPECT_EQ(mesh->npolys, c.polys);
        else
            EXPECT_TRUE(ctx.Logged("rcBuildPolyMesh: Too many polygons 39318 (max: 32767)."));
        Nav::rcDeleteTilePolyMesh(mesh);
    }
}

TEST(NavPolyMesh, SeamVerticesAndBorderTagsEqualReference)
{
    // With a border the contours carry seam vertices that the mesh removes, and open edges on the tile
    // border are tagged with their side. Same rules as the reference: equal meshes.
    Settings settings;
    settings.borderSize = 4;
    for (const Scene& scene : AnalyticScenes())
    {
        OurBuild ours;
        RecastBuild ref;
        ASSERT_TRUE(ours.Run(scene, settings, Stage::PolyMesh)) << scene.name;
        ASSERT_TRUE(ref.Run(scene, settings, Stage::PolyMesh)) << scene.name;
        ASSERT_EQ(ours.mesh->nverts, ref.mesh->nverts) << scene.name;
        ASSERT_EQ(ours.mesh->npolys, ref.mesh->npolys) << scene.name;
        int borderEdges = 0;
        for (int i = 0; i < ours.mesh->npolys * settings.nvp * 2; ++i)
        {
            ASSERT_EQ(ours.mesh->polys[i], ref.mesh->polys[i]) << scene.name << " value " << i;
            borderEdges += ours.mesh->polys[i] != Nav::RC_MESH_NULL_IDX &&
                           (ours.mesh->polys[i] & Nav::RC_MESH_BORDER_EDGE);
        }
        for (int i = 0; i < ours.mesh->nverts * 3; ++i)
            ASSERT_EQ(ours.mesh->verts[i], ref.mesh->verts[i]) << scene.name << " value " << i;
        EXPECT_GT(borderEdges, 0) << scene.name;
    }
}

TEST(NavBuildPipeline, EveryAllocationFailureIsReported)
{
    // The build is run once per allocation it makes, with that allocation failing. A failure must never
    // crash or pass silently: the build returns false with an error, goes on after logging a warning for
    // the work it skipped, or (a scratch list whose first block failed and that grew later) gives the
    // same mesh as an unhindered build.
    Settings settings;
    settings.borderSize = 2;
    const Scene scene = AnalyticScenes()[2];
    FailingAllocHooks::Install(-1);
    std::vector<uint16_t> expectedPolys;
    int expectedDetailTris = 0;
    {
        OurBuild probe;
        ASSERT_TRUE(probe.Run(scene, settings, Stage::Detail));
        expectedPolys.assign(probe.mesh->polys, probe.mesh->polys + probe.mesh->npolys * settings.nvp * 2);
        expectedDetailTris = probe.dmesh->ntris;
    }
    const int total = FailingAllocHooks::Count();
    ASSERT_GT(total, 20);
    int failed = 0;
    for (int k = 0; k < total; ++k)
    {
        FailingAllocHooks::Install(k);
        OurBuild build;
        const bool ok = build.Run(scene, settings, Stage::Detail);
        if (!ok)
        {
            ++failed;
            continue;
        }
        if (!build.ctx.lines.empty())
            continue;
        const std::vector<uint16_t> polys(build.mesh->polys,
                                          build.mesh->polys + build.mesh->npolys * settings.nvp * 2);
        EXPECT_EQ(polys, expectedPolys) << "allocation " << k << " failed silently";
        EXPECT_EQ(build.dmesh->ntris, expectedDetailTris) << "allocation " << k << " failed silently";
    }
    FailingAllocHooks::Uninstall();
    EXPECT_GT(failed, total / 2);
}

TEST(NavBuildPipeline, ConcurrentBuildsMatchASerialBuild)
{
    Settings settings;
    const std::vector<Scene> scenes = AnalyticScenes();
    std::vector<std::vector<uint16_t>> serial;
    for (const Scene& scene : scenes)
    {
        OurBuild build;
        ASSERT_TRUE(build.Run(scene, settings, Stage::Detail));
        serial.emplace_back(build.mesh->polys, build.mesh->polys + build.mesh->npolys * settings.nvp * 2);
    }
    std::vector<std::vector<uint16_t>> parallel(scenes.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        threads.emplace_back(
            [&, i]()
            {
                OurBuild build;
                if (build.Run(scenes[i], settings, Stage::Detail))
                    parallel[i].assign(build.mesh->polys,
                                       build.mesh->polys + build.mesh->npolys * settings.nvp * 2);
            });
    }
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < scenes.size(); ++i)
        EXPECT_EQ(parallel[i], serial[i]) << scenes[i].name;
}

} // namespace
} // namespace NavBuildTest
