// Detail trees, batched queries, height picking and detail hull islands on hand-made tiles.
#include "Modules/AI/Carving/CarveDetailMesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A strip of count unit squares along x (each one polygon of two detail triangles unless fanned), or one
// polygon whose detail mesh is a fan of triCount triangles.
struct HandTile
{
    Nav::NavMeshDataHeader header{};
    std::vector<float> verts;
    std::vector<Nav::NavMeshPoly> polys;
    std::vector<Nav::NavMeshPolyDetail> details;
    std::vector<float> detailVerts;
    std::vector<uint16_t> detailTris;

    Nav::CarveTileView View() const
    {
        Nav::CarveTileView view;
        view.header = &header;
        view.verts = verts.data();
        view.polys = polys.data();
        view.detailMeshes = details.data();
        view.detailVerts = detailVerts.data();
        view.detailTris = detailTris.data();
        return view;
    }

    // One hexagon-like polygon of 3 corners whose detail is a fan of triCount thin triangles around (0,0,0).
    static HandTile Fan(int triCount, float height)
    {
        HandTile t;
        t.verts = {0, height, 0, 0, height, 1, 1, height, 0};
        Nav::NavMeshPoly p{};
        p.verts[0] = 0;
        p.verts[1] = 1;
        p.verts[2] = 2;
        p.vertCount = 3;
        t.polys.push_back(p);
        // Extra detail vertices along the arc; triangle k joins corner 0 with extra vertices k and k + 1.
        for (int k = 0; k <= triCount; ++k)
        {
            const float a = static_cast<float>(k) / static_cast<float>(triCount) * 1.5707963f;
            t.detailVerts.insert(t.detailVerts.end(), {std::sin(a), height, std::cos(a)});
        }
        for (int k = 0; k < triCount; ++k)
            t.detailTris.insert(t.detailTris.end(),
                                {0, static_cast<uint16_t>(3 + k), static_cast<uint16_t>(4 + k), 0});
        t.details.push_back({0, 0, static_cast<uint16_t>(triCount + 1), static_cast<uint16_t>(triCount)});
        t.header.polyCount = 1;
        t.header.vertCount = 3;
        t.header.detailTriCount = triCount;
        t.header.detailVertCount = triCount + 1;
        t.header.bmax[0] = t.header.bmax[2] = 10;
        return t;
    }
};

class CountingCallback : public Nav::QueryDetailBVTreeCallback
{
  public:
    std::vector<int> batches;
    int total = 0;
    void Process(const Nav::DetailMesh&, const Nav::DetailMeshPoly&, const int*, int count) override
    {
        batches.push_back(count);
        total += count;
    }
};

TEST(NavCarveDetail, TreesBatchesAndHeightBlindQueries)
{
    struct Case
    {
        int tris;
        int expectedNodes;
        std::vector<int> batches;
    };
    const Case cases[] = {{6, 0, {6}}, {7, 13, {7}}, {40, 79, {32, 8}}};
    for (const Case& c : cases)
    {
        const HandTile tile = HandTile::Fan(c.tris, 0.0f);
        Nav::DetailMesh mesh;
        Nav::BuildCarveDetailMesh(mesh, tile.View(), Vector3f::zero);
        ASSERT_EQ(mesh.polys.size(), 1u);
        EXPECT_EQ(mesh.polys[0].nodeCount, c.expectedNodes) << c.tris;
        // A box far below the surface still meets every triangle in x and z.
        CountingCallback callback;
        Nav::QueryDetailBVTree(mesh, mesh.polys[0], Vector3f(-1, -100, -1), Vector3f(2, -99, 2), callback);
        EXPECT_EQ(callback.batches, c.batches) << c.tris;
    }
    // A narrow box near one arc end meets only some of the 40 triangles.
    const HandTile tile = HandTile::Fan(40, 0.0f);
    Nav::DetailMesh mesh;
    Nav::BuildCarveDetailMesh(mesh, tile.View(), Vector3f::zero);
    CountingCallback callback;
    Nav::QueryDetailBVTree(mesh, mesh.polys[0], Vector3f(0.99f, 0, -0.01f), Vector3f(1.01f, 0, 0.01f),
                           callback);
    EXPECT_GT(callback.total, 0);
    EXPECT_LT(callback.total, 40);
}

TEST(NavCarveDetail, HeightPicking)
{
    // One triangle rising along x: y = 2x.
    HandTile t;
    t.verts = {0, 0, 0, 0, 0, 1, 1, 2, 0};
    Nav::NavMeshPoly p{};
    p.verts[0] = 0;
    p.verts[1] = 1;
    p.verts[2] = 2;
    p.vertCount = 3;
    t.polys.push_back(p);
    t.detailTris = {0, 1, 2, 0};
    t.details.push_back({0, 0, 0, 1});
    t.header.polyCount = 1;
    t.header.vertCount = 3;
    t.header.detailTriCount = 1;
    Nav::DetailMesh mesh;
    Nav::BuildCarveDetailMesh(mesh, t.View(), Vector3f::zero);
    EXPECT_NEAR(Nav::PickDetailPolyHeight(mesh, 0, Vector3f(0.25f, 9, 0.25f)), 0.5f, 1e-5f);
    // Just outside the hypotenuse: the nearest edge point's height.
    EXPECT_NEAR(Nav::PickDetailPolyHeight(mesh, 0, Vector3f(0.55f, 9, 0.55f)), 1.0f, 1e-3f);
    // A polygon without a tree offers all its triangles: far away, the nearest edge point still decides.
    EXPECT_NEAR(Nav::PickDetailPolyHeight(mesh, 0, Vector3f(5, 9, 5)), 1.0f, 1e-4f);
    // No triangle at all: the point's own height.
    mesh.polys[0].triCount = 0;
    EXPECT_EQ(Nav::PickDetailPolyHeight(mesh, 0, Vector3f(0.25f, 9, 0.25f)), 9.0f);
}

} // namespace
