// Each stage of the voxel pipeline against the Recast reference on small analytic scenes. Where the two
// follow the same rules the records must be equal; the tolerances used are stated at each comparison.
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace NavBuildTest
{
namespace
{

class PipelineVsRecast : public ::testing::TestWithParam<Scene>
{
  protected:
    Settings settings;
};

TEST_P(PipelineVsRecast, FilteredHeightfieldEqualsReference)
{
    // The scenes stay inside the box on its lower x/z sides and below Recast's 13-bit height limit, where
    // both rasterisers cut triangles the same way: every span must be equal.
    OurBuild ours;
    RecastBuild ref;
    ASSERT_TRUE(ours.Run(GetParam(), settings, Stage::Filters));
    ASSERT_TRUE(ref.Run(GetParam(), settings, Stage::Filters));
    ASSERT_EQ(ours.hf->width, ref.hf->width);
    ASSERT_EQ(ours.hf->height, ref.hf->height);
    int walkable = 0;
    for (int i = 0; i < ours.hf->width * ours.hf->height; ++i)
    {
        const Nav::rcSolidSpan* a = ours.hf->spans[i];
        const ::rcSpan* b = ref.hf->spans[i];
        for (; a && b; a = a->next, b = b->next)
        {
            ASSERT_EQ(a->smin, b->smin) << "column " << i;
            ASSERT_EQ(a->smax, b->smax) << "column " << i;
            ASSERT_EQ(a->area, b->area) << "column " << i;
            walkable += a->area != 0;
        }
        ASSERT_EQ(a == nullptr, b == nullptr) << "column " << i;
    }
    EXPECT_GT(walkable, 100);
    EXPECT_EQ(Nav::rcCountWalkableSpans(*ours.hf), walkable);
}

TEST_P(PipelineVsRecast, ErodedCompactHeightfieldEqualsReference)
{
    OurBuild ours;
    RecastBuild ref;
    ASSERT_TRUE(ours.Run(GetParam(), settings, Stage::Compact));
    ASSERT_TRUE(ref.Run(GetParam(), settings, Stage::Compact));
    const Nav::rcCompactField& a = *ours.chf;
    const ::rcCompactHeightfield& b = *ref.chf;
    ASSERT_EQ(a.spanCount, b.spanCount);
    EXPECT_FLOAT_EQ(a.bmax[1], b.bmax[1]);
    for (int i = 0; i < a.width * a.height; ++i)
    {
        ASSERT_EQ(a.cells[i].index, b.cells[i].index) << "cell " << i;
        ASSERT_EQ(a.cells[i].count, b.cells[i].count) << "cell " << i;
    }
    int eroded = 0;
    for (int i = 0; i < a.spanCount; ++i)
    {
        ASSERT_EQ(a.spans[i].y, b.spans[i].y) << "span " << i;
        ASSERT_EQ(a.spans[i].h, b.spans[i].h) << "span " << i;
        ASSERT_EQ(a.spans[i].con, b.spans[i].con) << "span " << i;
        ASSERT_EQ(a.areas[i], b.areas[i]) << "span " << i;
        eroded += a.areas[i] == 0;
    }
    EXPECT_GT(eroded, 0);
}

TEST_P(PipelineVsRecast, RegionsEqualReference)
{
    // The region rules agree except for the removal of a one-span region whose merge fails, which the
    // analytic scenes do not produce: ids must be equal span by span.
    for (int borderSize : {0, 3})
    {
        settings.borderSize = borderSize;
        OurBuild ours;
        RecastBuild ref;
        ASSERT_TRUE(ours.Run(GetParam(), settings, Stage::Regions));
        ASSERT_TRUE(ref.Run(GetParam(), settings, Stage::Regions));
        EXPECT_EQ(ours.chf->maxRegions, ref.chf->maxRegions) << "border " << borderSize;
        EXPECT_GT(ours.chf->maxRegions, 0);
        for (int i = 0; i < ours.chf->spanCount; ++i)
            ASSERT_EQ(ours.chf->spans[i].reg, ref.chf->spans[i].reg)
                << "span " << i << " border " << borderSize;
    }
}

TEST_P(PipelineVsRecast, ContoursEqualReference)
{
    OurBuild ours;
    RecastBuild ref;
    ASSERT_TRUE(ours.Run(GetParam(), settings, Stage::Contours));
    ASSERT_TRUE(ref.Run(GetParam(), settings, Stage::Contours));
    ASSERT_EQ(ours.cset->nconts, ref.cset->nconts);
    for (int c = 0; c < ours.cset->nconts; ++c)
    {
        const Nav::rcRegionContour& a = ours.cset->conts[c];
        const ::rcContour& b = ref.cset->conts[c];
        EXPECT_EQ(a.reg, b.reg);
        EXPECT_EQ(a.area, b.area);
        ASSERT_EQ(a.nrverts, b.nrverts) << "contour " << c;
        ASSERT_EQ(a.nverts, b.nverts) << "contour " << c;
        for (int k = 0; k < a.nverts * 4; ++k)
            ASSERT_EQ(a.verts[k], b.verts[k]) << "contour " << c << " value " << k;
        for (int k = 0; k < a.nrverts * 4; ++k)
            ASSERT_EQ(a.rverts[k], b.rverts[k]) << "contour " << c << " raw value " << k;
    }
}

TEST_P(PipelineVsRecast, PolygonMeshEqualsReference)
{
    for (int nvp : {3, 6})
    {
        settings.nvp = nvp;
        OurBuild ours;
        RecastBuild ref;
        ASSERT_TRUE(ours.Run(GetParam(), settings, Stage::PolyMesh));
        ASSERT_TRUE(ref.Run(GetParam(), settings, Stage::PolyMesh));
        const Nav::rcTilePolyMesh& a = *ours.mesh;
        const ::rcPolyMesh& b = *ref.mesh;
        ASSERT_EQ(a.nverts, b.nverts) << "nvp " << nvp;
        ASSERT_EQ(a.npolys, b.npolys) << "nvp " << nvp;
        for (int i = 0; i < a.nverts * 3; ++i)
            ASSERT_EQ(a.verts[i], b.verts[i]) << "vertex value " << i;
        for (int i = 0; i < a.npolys * nvp * 2; ++i)
            ASSERT_EQ(a.polys[i], b.polys[i]) << "polygon value " << i << " nvp " << nvp;
        for (int i = 0; i < a.npolys; ++i)
        {
            EXPECT_EQ(a.regs[i], b.regs[i]);
            EXPECT_EQ(a.areas[i], b.areas[i]);
            EXPECT_EQ(a.flags[i], 0u);
        }
    }
}

TEST_P(PipelineVsRecast, DetailMeshMatchesReference)
{
    // Same edge sampling, interior sampling and Delaunay rules: sub-mesh ranges equal and vertices within
    // 1e-4 world units. The hull walk starts at the ear of smallest perimeter while the reference always
    // starts at hull position 0, so the diagonals of a sub-mesh may differ (a sliver along a resampled
    // polygon edge on one side): per sub-mesh the triangle count and the covered x/z area (within 1e-4)
    // must be equal.
    OurBuild ours;
    RecastBuild ref;
    ASSERT_TRUE(ours.Run(GetParam(), settings, Stage::Detail));
    ASSERT_TRUE(ref.Run(GetParam(), settings, Stage::Detail));
    const Nav::rcTileDetailMesh& a = *ours.dmesh;
    const ::rcPolyMeshDetail& b = *ref.dmesh;
    ASSERT_EQ(a.nmeshes, b.nmeshes);
    ASSERT_EQ(a.nverts, b.nverts);
    ASSERT_EQ(a.ntris, b.ntris);
    for (int i = 0; i < a.nmeshes * 4; ++i)
        ASSERT_EQ(a.meshes[i], b.meshes[i]) << "sub-mesh value " << i;
    for (int i = 0; i < a.nverts * 3; ++i)
        ASSERT_NEAR(a.verts[i], b.verts[i], 1e-4f) << "vertex value " << i;

    auto area = [](const float* v, int p, int q, int r)
    {
        const float* a0 = &v[p * 3];
        const float* a1 = &v[q * 3];
        const float* a2 = &v[r * 3];
        return std::fabs((a1[0] - a0[0]) * (a2[2] - a0[2]) - (a2[0] - a0[0]) * (a1[2] - a0[2])) * 0.5f;
    };
    for (int m = 0; m < a.nmeshes; ++m)
    {
        const float* va = &a.verts[a.meshes[m * 4] * 3];
        const float* vb = &b.verts[b.meshes[m * 4] * 3];
        float areaA = 0, areaB = 0;
        for (uint32_t t = a.meshes[m * 4 + 2]; t < a.meshes[m * 4 + 2] + a.meshes[m * 4 + 3]; ++t)
        {
            areaA += area(va, a.tris[t * 4], a.tris[t * 4 + 1], a.tris[t * 4 + 2]);
            areaB += area(vb, b.tris[t * 4], b.tris[t * 4 + 1], b.tris[t * 4 + 2]);
        }
        EXPECT_NEAR(areaA, areaB, 1e-4f) << "sub-mesh " << m;
        EXPECT_GT(areaA, 0.0f) << "sub-mesh " << m;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PipelineVsRecast, ::testing::ValuesIn(AnalyticScenes()),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

} // namespace
} // namespace NavBuildTest
