#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/Tests/NavTestMesh.h"

namespace Nav
{
namespace
{
class CountingCallback : public NavMeshProcessCallback
{
  public:
    void Process(const NavMeshTile* tile, const NavMeshPoly**, const NavMeshPolyRef* refs, int count) override
    {
        ++batches;
        for (int i = 0; i < count; ++i)
            seen.insert(refs[i]);
        tiles.insert(tile);
    }
    int batches = 0;
    std::set<NavMeshPolyRef> seen;
    std::set<const NavMeshTile*> tiles;
};

NavMeshBuildSettings SettingsFor(float cs, int tileSize, int32_t agentType = 0)
{
    NavMeshBuildSettings s;
    s.cellSize = cs;
    s.tileSize = tileSize;
    s.agentTypeID = agentType;
    return s;
}

TEST(NavMesh, SaltsNameRemovedTilesDead)
{
    TestTileBlob blob = WriteTestTile(MakeGridMesh({"."}, 2, 0.5f));
    NavMesh mesh;
    const int32_t surface = mesh.AddSurface(1, SettingsFor(0.5f, 2), Vector3f::zero, Quaternionf::identity());
    ASSERT_NE(0, surface);
    NavMeshPolyRef first = 0;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, surface, &first));
    EXPECT_TRUE(mesh.IsLivePolyRef(first));
    uint8_t* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(kNavMeshSuccess, mesh.RemoveTile(first, surface, &data, &size));
    EXPECT_EQ(blob.data(), data); // not owned: handed back
    EXPECT_EQ(blob.size(), size);
    EXPECT_FALSE(mesh.IsLivePolyRef(first));
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, mesh.RemoveTile(first, surface, nullptr, nullptr));

    NavMeshPolyRef second = 0;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, surface, &second));
    EXPECT_EQ(DecodeSalt(first) + 1, DecodeSalt(second));
    EXPECT_EQ(DecodeTileIndex(first), DecodeTileIndex(second));
    EXPECT_FALSE(mesh.IsLivePolyRef(first));

    // The slot's salt wraps within 16 bits and skips 0.
    NavMeshPolyRef ref = second;
    for (int i = 0; i < 65534; ++i)
    {
        ASSERT_EQ(kNavMeshSuccess, mesh.RemoveTile(ref, surface, nullptr, nullptr));
        ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, surface, &ref));
    }
    EXPECT_EQ(1u, DecodeSalt(ref));
}

TEST(NavMesh, RefusedTilesLeaveTheMeshUnchanged)
{
    TestTileBlob blob = WriteTestTile(MakeGridMesh({"."}, 2, 0.5f));
    NavMesh mesh;
    blob.bytes[0] ^= 0xFF;
    EXPECT_EQ(kNavMeshFailure | kNavMeshWrongMagic, mesh.AddTile(blob.data(), blob.size(), 0, 7, nullptr));
    blob.bytes[0] ^= 0xFF;
    EXPECT_EQ(kNavMeshFailure, mesh.AddTile(blob.data(), blob.size() - 1, 0, 7, nullptr));
    EXPECT_EQ(kNavMeshFailure, mesh.AddTile(nullptr, 0, 0, 7, nullptr));
    EXPECT_EQ(0, mesh.GetSurfaceCount());
    EXPECT_EQ(0, mesh.GetTileCapacity());
}

TEST(NavMesh, APolygonNamingItselfAsNeighbourIsRemovedCleanly)
{
    // Bad data within the index checks: polygon 0 is its own neighbour across edge 1.
    TestPolyMesh grid = MakeGridMesh({".."}, 2, 0.5f);
    grid.polys[grid.nvp + 1] = 0;
    TestTileBlob blob = WriteTestTile(grid);
    NavMesh mesh;
    NavMeshPolyRef ref;
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, 1, &ref));
        ASSERT_EQ(kNavMeshSuccess, mesh.RemoveTile(ref, 1, nullptr, nullptr));
    }
    // The link pool is still sound: a clean tile links as before.
    TestTileBlob clean = WriteTestTile(MakeGridMesh({".."}, 2, 0.5f));
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(clean.data(), clean.size(), 0, 1, &ref));
    int links = 0;
    for (const NavMeshPolyLink* l = mesh.GetFirstLink(ref | 0); l; l = mesh.GetLink(l->next))
        ++links;
    EXPECT_EQ(1, links);
}

TEST(NavMesh, SurfacesNeedAUsableTileSize)
{
    NavMesh mesh;
    const float inf = std::numeric_limits<float>::infinity();
    const NavMeshBuildSettings bad[] = {SettingsFor(0.0f, 256),          SettingsFor(0.5f, 0),
                                        SettingsFor(-0.5f, 256),         SettingsFor(inf, 256),
                                        SettingsFor(std::nanf(""), 256), SettingsFor(3e38f, 1 << 30)};
    for (const NavMeshBuildSettings& s : bad)
    {
        EXPECT_EQ(0, mesh.AddSurface(1, s, Vector3f::zero, Quaternionf::identity()));
        EXPECT_FALSE(mesh.SetSurfaceSettings(5, s));
    }
    EXPECT_EQ(0, mesh.GetSurfaceCount());
    const int32_t a = mesh.AddSurface(1, SettingsFor(0.5f, 2), Vector3f::zero, Quaternionf::identity());
    const int32_t b = mesh.AddSurface(1, SettingsFor(0.5f, 2), Vector3f::zero, Quaternionf::identity());
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
}

TEST(NavMesh, SameCoordinatesReplaceAndNearIdentityIsIdentity)
{
    TestTileBlob one = WriteTestTile(MakeGridMesh({"."}, 2, 0.5f));
    TestTileBlob two = WriteTestTile(MakeGridMesh({"."}, 2, 0.5f));
    NavMesh mesh;
    const int32_t surface =
        mesh.AddSurface(2, SettingsFor(0.5f, 2), Vector3f(0, 0, 0.000001f), Quaternionf(0, 0, 0, -1));
    NavMeshPolyRef r1, r2;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(one.data(), one.size(), 0, surface, &r1));
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(two.data(), two.size(), 0, surface, &r2));
    const NavMeshTile* at = mesh.GetTileAt(surface, 0, 0);
    ASSERT_NE(nullptr, at);
    EXPECT_EQ(mesh.GetTileByRef(r2), at);
    EXPECT_EQ(0u, at->transformed);
    EXPECT_TRUE(mesh.IsLivePolyRef(r1)); // still in the pool, no longer reachable by coordinate
}

TEST(NavMesh, BoxQueriesVisitOnlyHeldTilesOfMatchingSurfaces)
{
    TestTileBlob a = WriteTestTile(MakeGridMesh({"..", ".."}, 4, 0.5f));
    TestPolyMesh far = MakeGridMesh({"."}, 2, 0.5f, 1000, -1000);
    far.agentTypeID = 3;
    TestTileBlob b = WriteTestTile(far);
    NavMesh mesh;
    const int32_t s0 = mesh.AddSurface(1, SettingsFor(0.5f, 8, 0), Vector3f::zero, Quaternionf::identity());
    const int32_t s3 = mesh.AddSurface(1, SettingsFor(0.5f, 2, 3), Vector3f::zero, Quaternionf::identity());
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(a.data(), a.size(), 0, s0, nullptr));
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(b.data(), b.size(), 0, s3, nullptr));

    struct Case
    {
        int32_t agentType;
        Vector3f extents;
        size_t polys;
    } cases[] = {
        {-1, Vector3f(1e30f, 1e30f, 1e30f), 5}, // both surfaces, a box spanning ~1e30 tiles
        {0, Vector3f(1e30f, 1e30f, 1e30f), 4},
        {3, Vector3f(1e30f, 1e30f, 1e30f), 1},
        {9, Vector3f(1e30f, 1e30f, 1e30f), 0},
        {0, Vector3f(0.2f, 1.0f, 0.2f), 1}, // only the corner polygon at the origin
    };
    for (const Case& c : cases)
    {
        CountingCallback cb;
        mesh.CollectPolygonsInBox(c.agentType, Vector3f(0.1f, 0.0f, 0.1f), c.extents, cb);
        EXPECT_EQ(c.polys, cb.seen.size()) << c.agentType;
    }
}

// Links of every polygon of a tile, as (polygon, edge, side, bmin, bmax, target tile x, target poly) tuples.
using LinkSet = std::set<std::tuple<int, int, int, int, int, int, int>>;

LinkSet OurLinks(const NavMesh& mesh, const NavMeshTile* tile)
{
    LinkSet out;
    const NavMeshPolyRef base = mesh.GetTileRef(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
        for (const NavMeshPolyLink* l = mesh.GetFirstLink(base | (uint32_t)i); l; l = mesh.GetLink(l->next))
        {
            const NavMeshTile* target = mesh.GetTileByRef(l->ref);
            out.insert(
                {i, l->edge, l->side, l->bmin, l->bmax, target->header->x, (int)DecodePolyIndex(l->ref)});
        }
    return out;
}

LinkSet DetourLinks(const dtNavMesh& nav, const dtMeshTile* tile)
{
    LinkSet out;
    for (int i = 0; i < tile->header->polyCount; ++i)
        for (unsigned int l = tile->polys[i].firstLink; l != DT_NULL_LINK; l = tile->links[l].next)
        {
            const dtLink& link = tile->links[l];
            const dtMeshTile* target;
            const dtPoly* poly;
            nav.getTileAndPolyByRefUnsafe(link.ref, &target, &poly);
            out.insert({i, link.edge, link.side, link.bmin, link.bmax, target->header->x,
                        (int)(poly - target->polys)});
        }
    return out;
}

TEST(NavMesh, BorderLinksCoverPartsOfEdgesAsDetour)
{
    // Tile 0: one polygon 4 cells wide; tile 1: four polygons of 2 cells, one missing, so tile 0's +x edge
    // meets two polygons each over half of it and tile 1's -x edges each meet the one polygon.
    TestPolyMesh left = MakeGridMesh({"."}, 4, 0.5f, 0, 0);
    TestPolyMesh right = MakeGridMesh({"..", "#."}, 2, 0.5f, 1, 0);
    TestTileBlob lb = WriteTestTile(left), rb = WriteTestTile(right);
    NavMesh mesh;
    const int32_t s = mesh.AddSurface(2, SettingsFor(0.5f, 4), Vector3f::zero, Quaternionf::identity());
    NavMeshPolyRef lref, rref;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(lb.data(), lb.size(), 0, s, &lref));
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(rb.data(), rb.size(), 0, s, &rref));
    dtNavMesh* nav = MakeDetourMesh({&left, &right}, 2.0f);

    const LinkSet ours = OurLinks(mesh, mesh.GetTileByRef(lref));
    EXPECT_EQ(DetourLinks(*nav, nav->getTileAt(0, 0, 0)), ours);
    EXPECT_EQ(1u, ours.size()); // only the lower half of the edge has a neighbour
    EXPECT_EQ(DetourLinks(*nav, nav->getTileAt(1, 0, 0)), OurLinks(mesh, mesh.GetTileByRef(rref)));
    dtFreeNavMesh(nav);

    // Removing the right tile removes the back links of the left one.
    ASSERT_EQ(kNavMeshSuccess, mesh.RemoveTile(rref, s, nullptr, nullptr));
    EXPECT_TRUE(OurLinks(mesh, mesh.GetTileByRef(lref)).empty());
}

TEST(NavMesh, NearestPolygonMatchesDetour)
{
    TestPolyMesh grid = MakeGridMesh({"...#", ".#..", "...."}, 2, 0.5f, 0, 0, 1.0f);
    TestTileBlob blob = WriteTestTile(grid);
    NavMesh mesh;
    const int32_t s = mesh.AddSurface(1, SettingsFor(0.5f, 8), Vector3f::zero, Quaternionf::identity());
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, s, nullptr));
    dtNavMesh* nav = MakeDetourMesh({&grid}, 4.0f);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(nav, 64);
    dtQueryFilter filter;
    const float extents[3] = {0.6f, 2.0f, 0.6f};
    for (float x = -0.3f; x < 4.3f; x += 0.37f)
        for (float z = -0.3f; z < 3.3f; z += 0.41f)
        {
            const float p[3] = {x, 1.3f, z};
            dtPolyRef dtRef = 0;
            float dtPoint[3];
            query->findNearestPoly(p, extents, &filter, &dtRef, dtPoint);
            Vector3f ours;
            const NavMeshPolyRef ref = mesh.FindNearestPoly(0, Vector3f(p), Vector3f(extents), &ours);
            ASSERT_EQ(dtRef != 0, ref != 0) << x << "," << z;
            if (!ref)
                continue;
            EXPECT_NEAR(dtPoint[0], ours.x, 1e-4f);
            EXPECT_NEAR(dtPoint[1], ours.y, 1e-4f);
            EXPECT_NEAR(dtPoint[2], ours.z, 1e-4f);
        }
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
}

TEST(NavMesh, RotatedSurfaceMovesQueriesIntoTileSpace)
{
    TestTileBlob blob = WriteTestTile(MakeGridMesh({".."}, 2, 0.5f));
    NavMesh mesh;
    // A quarter turn about y, then moved: local (x, z) -> world (z + 10, -x).
    const float h = std::sqrt(0.5f);
    const int32_t s = mesh.AddSurface(1, SettingsFor(0.5f, 4), Vector3f(10, 0, 0), Quaternionf(0, h, 0, h));
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, s, nullptr));
    Vector3f nearest;
    const NavMeshPolyRef ref =
        mesh.FindNearestPoly(0, Vector3f(10.5f, 0.2f, -1.5f), Vector3f(0.1f, 1, 0.1f), &nearest);
    ASSERT_NE(0u, ref);
    EXPECT_EQ(1u, DecodePolyIndex(ref)); // local x 1.5 lies in the second polygon
    EXPECT_NEAR(10.5f, nearest.x, 1e-5f);
    EXPECT_NEAR(0.0f, nearest.y, 1e-5f);
    EXPECT_NEAR(-1.5f, nearest.z, 1e-5f);
}

} // namespace
} // namespace Nav
