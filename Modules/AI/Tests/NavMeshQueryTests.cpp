#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/Tests/NavTestMesh.h"

namespace Nav
{
namespace
{
constexpr int kMaxPath = 256;

int DropCollinearCorners(float* points, unsigned char* flags, dtPolyRef* refs, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && i + 1 < count && flags[i] == 0)
        {
            const float* a = &points[(n - 1) * 3];
            const float* p = &points[i * 3];
            const float* b = &points[(i + 1) * 3];
            const float cross = (p[0] - a[0]) * (b[2] - a[2]) - (p[2] - a[2]) * (b[0] - a[0]);
            if (std::fabs(cross) < 1e-4f)
                continue;
        }
        for (int k = 0; k < 3; ++k)
            points[n * 3 + k] = points[i * 3 + k];
        flags[n] = flags[i];
        refs[n] = refs[i];
        ++n;
    }
    return n;
}

// A 7 x 7 room maze of 1-unit squares (15 x 15 polygons' map) held by our mesh and by Detour.
class MazeQueryFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        grid = MakeGridMesh(MakeMazeRows(7, 7, 12345), 2, 0.5f);
        blob = WriteTestTile(grid);
        NavMeshBuildSettings settings;
        settings.cellSize = 0.5f;
        settings.tileSize = 30;
        const int32_t s = mesh.AddSurface(1, settings, Vector3f::zero, Quaternionf::identity());
        ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, s, &tileRef));
        query.reset(new NavMeshQuery(&mesh, 2048));
        nav = MakeDetourMesh({&grid}, 15.0f);
        dtQuery = dtAllocNavMeshQuery();
        dtQuery->init(nav, 2048);
    }
    void TearDown() override
    {
        dtFreeNavMeshQuery(dtQuery);
        dtFreeNavMesh(nav);
    }
    Vector3f Room(int x, int z) const { return Vector3f(2 * x + 1.5f, 0.0f, 2 * z + 1.5f); }
    NavMeshPolyRef Nearest(const Vector3f& p) const
    {
        NavMeshPolyRef ref = 0;
        query->FindNearestPoly(p, Vector3f(0.5f, 1.0f, 0.5f), filter, &ref, nullptr);
        return ref;
    }
    dtPolyRef DtNearest(const Vector3f& p) const
    {
        dtPolyRef ref = 0;
        const float ext[3] = {0.5f, 1.0f, 0.5f};
        float nearest[3];
        dtQuery->findNearestPoly(p.GetPtr(), ext, &dtFilter, &ref, nearest);
        return ref;
    }
    int FindPath(NavMeshPolyRef a, NavMeshPolyRef b, const Vector3f& pa, const Vector3f& pb,
                 NavMeshPolyRef* path, NavMeshStatus* status = nullptr)
    {
        NavMeshStatus s = query->BeginPathSearch(a, b, pa, pb, &filter);
        while (NavMeshStatusInProgress(s))
            s = query->ContinuePathSearch(16, nullptr);
        int length = 0;
        s = query->EndPathSearch(&length);
        if (status)
            *status = s;
        int count = 0;
        query->GetPath(path, &count, kMaxPath);
        return count;
    }

    TestPolyMesh grid;
    TestTileBlob blob;
    NavMesh mesh;
    NavMeshPolyRef tileRef = 0;
    std::unique_ptr<NavMeshQuery> query;
    QueryFilter filter;
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* dtQuery = nullptr;
    dtQueryFilter dtFilter;
};

TEST_F(MazeQueryFixture, CorridorsAndCornersMatchDetour)
{
    uint32_t state = 99;
    auto rnd = [&](int n)
    {
        state = state * 1664525u + 1013904223u;
        return (int)((state >> 8) % (uint32_t)n);
    };
    for (int trial = 0; trial < 40; ++trial)
    {
        const Vector3f a = Room(rnd(7), rnd(7)) + Vector3f(0.3f * (rnd(3) - 1), 0.0f, 0.3f * (rnd(3) - 1));
        const Vector3f b = Room(rnd(7), rnd(7)) + Vector3f(0.3f * (rnd(3) - 1), 0.0f, 0.3f * (rnd(3) - 1));
        const NavMeshPolyRef ra = Nearest(a), rb = Nearest(b);
        const dtPolyRef da = DtNearest(a), db = DtNearest(b);
        ASSERT_NE(0u, ra);
        ASSERT_EQ(nav->decodePolyIdPoly(da), DecodePolyIndex(ra));

        NavMeshPolyRef path[kMaxPath];
        NavMeshStatus status;
        const int n = FindPath(ra, rb, a, b, path, &status);
        EXPECT_FALSE(NavMeshStatusDetail(status, kNavMeshPartialResult));
        dtPolyRef dtPath[kMaxPath];
        int dtCount = 0;
        dtQuery->findPath(da, db, a.GetPtr(), b.GetPtr(), &dtFilter, dtPath, &dtCount, kMaxPath);
        ASSERT_EQ(dtCount, n) << "trial " << trial;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(nav->decodePolyIdPoly(dtPath[i]), DecodePolyIndex(path[i]))
                << "trial " << trial << " at " << i;

        Vector3f corners[64];
        uint8_t flags[64];
        NavMeshPolyRef refs[64];
        int count = 0;
        ASSERT_EQ(kNavMeshSuccess, query->FindCornerPath(a, b, path, n, corners, flags, refs, &count, 64));
        float dtCorners[64 * 3];
        unsigned char dtFlags[64];
        dtPolyRef dtRefs[64];
        int dtCornerCount = 0;
        dtQuery->findStraightPath(a.GetPtr(), b.GetPtr(), dtPath, dtCount, dtCorners, dtFlags, dtRefs,
                                  &dtCornerCount, 64);
        // Detour also keeps corners that lie on the line between their neighbours (where the funnel closes
        // exactly); ours tightens the funnel there instead. Compare with those dropped.
        dtCornerCount = DropCollinearCorners(dtCorners, dtFlags, dtRefs, dtCornerCount);
        ASSERT_EQ(dtCornerCount, count) << "trial " << trial;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_NEAR(dtCorners[i * 3 + 0], corners[i].x, 1e-4f);
            EXPECT_NEAR(dtCorners[i * 3 + 1], corners[i].y, 1e-4f);
            EXPECT_NEAR(dtCorners[i * 3 + 2], corners[i].z, 1e-4f);
            EXPECT_EQ(dtFlags[i], flags[i]);
            if (i + 1 < count) // Detour leaves the end point's reference 0
            {
                EXPECT_EQ(nav->decodePolyIdPoly(dtRefs[i]), DecodePolyIndex(refs[i]));
            }
        }
    }
}

TEST_F(MazeQueryFixture, RaycastsMatchDetour)
{
    uint32_t state = 7;
    auto rnd = [&]()
    {
        state = state * 1664525u + 1013904223u;
        return (float)((state >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int trial = 0; trial < 60; ++trial)
    {
        const Vector3f a = Room((int)(rnd() * 6.99f), (int)(rnd() * 6.99f));
        const Vector3f b(rnd() * 15.0f, 0.0f, rnd() * 15.0f);
        NavMeshRaycastHit hit;
        NavMeshPolyRef path[kMaxPath];
        int n = 0;
        ASSERT_EQ(kNavMeshSuccess, query->Raycast(Nearest(a), a, b, filter, &hit, path, &n, kMaxPath));
        float t, normal[3];
        dtPolyRef dtPath[kMaxPath];
        int dtCount = 0;
        dtQuery->raycast(DtNearest(a), a.GetPtr(), b.GetPtr(), &dtFilter, &t, normal, dtPath, &dtCount,
                         kMaxPath);
        EXPECT_NEAR(t == FLT_MAX ? 1.0f : t, hit.t, 1e-5f) << trial;
        EXPECT_NEAR(normal[0], hit.normal.x, 1e-5f);
        EXPECT_NEAR(normal[2], hit.normal.z, 1e-5f);
        ASSERT_EQ(dtCount, n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(nav->decodePolyIdPoly(dtPath[i]), DecodePolyIndex(path[i]));
        if (hit.t == 1.0f)
        {
            EXPECT_EQ(Vector3f::zero, hit.normal);
        }
    }
}

TEST_F(MazeQueryFixture, SlicedSearchLimits)
{
    const Vector3f a = Room(0, 0), b = Room(6, 6);
    const NavMeshPolyRef ra = Nearest(a), rb = Nearest(b);
    NavMeshPolyRef full[kMaxPath];
    const int length = FindPath(ra, rb, a, b, full);
    ASSERT_GT(length, 10);

    // Exactly as much room as the path needs still reports a full buffer.
    NavMeshStatus s = query->BeginPathSearch(ra, rb, a, b, &filter);
    int iterations = 0;
    s = query->ContinuePathSearch(1, &iterations);
    EXPECT_EQ(1, iterations);
    EXPECT_TRUE(NavMeshStatusInProgress(s));
    while (NavMeshStatusInProgress(s))
        s = query->ContinuePathSearch(1000, nullptr);
    int n = 0;
    query->EndPathSearch(&n);
    EXPECT_EQ(length, n);
    NavMeshPolyRef path[kMaxPath];
    int count = 0;
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall, query->GetPath(path, &count, length));
    EXPECT_EQ(length, count);

    // Eight nodes: the search runs out of nodes and ends partial at the node nearest the goal.
    NavMeshQuery tiny(&mesh, 8);
    s = tiny.BeginPathSearch(ra, rb, a, b, &filter);
    while (NavMeshStatusInProgress(s))
        s = tiny.ContinuePathSearch(100, nullptr);
    EXPECT_TRUE(NavMeshStatusDetail(s, kNavMeshOutOfNodes));
    s = tiny.EndPathSearch(&n);
    EXPECT_TRUE(NavMeshStatusDetail(s, kNavMeshPartialResult));
    EXPECT_LT(n, length);
    tiny.GetPath(path, &count, kMaxPath);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(full[i], path[i]);

    // Start equal to end: a one-polygon path at once.
    EXPECT_EQ(kNavMeshSuccess, query->BeginPathSearch(ra, ra, a, a, &filter));
    EXPECT_EQ(kNavMeshSuccess, query->EndPathSearch(&n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(kNavMeshSuccess, query->GetPath(path, &count, kMaxPath));
    EXPECT_EQ(ra, path[0]);

    // Bad references and a refused start polygon.
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, query->BeginPathSearch(0, rb, a, b, &filter));
    QueryFilter none;
    none.SetAreaMask(0);
    EXPECT_EQ(kNavMeshFailure, query->BeginPathSearch(ra, rb, a, b, &none));
}

TEST(NavMeshQuery, UnreachableGoalEndsPartialAtNearestNode)
{
    TestPolyMesh grid = MakeGridMesh({"...#.."}, 2, 0.5f);
    TestTileBlob blob = WriteTestTile(grid);
    NavMesh mesh;
    NavMeshPolyRef tile;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, 1, &tile));
    NavMeshQuery query(&mesh, 64);
    QueryFilter filter;
    NavMeshStatus s = query.BeginPathSearch(tile | 0, tile | 4, {0.5f, 0, 0.5f}, {5.5f, 0, 0.5f}, &filter);
    while (NavMeshStatusInProgress(s))
        s = query.ContinuePathSearch(10, nullptr);
    int n = 0;
    s = query.EndPathSearch(&n);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshPartialResult, s);
    NavMeshPolyRef path[8];
    int count = 0;
    query.GetPath(path, &count, 8);
    ASSERT_EQ(3, count);
    EXPECT_EQ(tile | 2, path[2]); // the polygon nearest the goal
}

TEST(NavMeshQuery, SlideWallsAndSegmentsOnSmallMeshes)
{
    // An L of three squares plus a lone square (rows first): polygon 0 at x 0..1 z 0..1, 1 at x 1..2 z 0..1,
    // 2 alone at x 3..4, 3 at x 0..1 z 1..2.
    TestPolyMesh grid = MakeGridMesh({"..#.", ".###"}, 2, 0.5f);
    grid.tileX = 5; // no portals to worry about: every border edge faces a tile that is never added
    TestTileBlob blob = WriteTestTile(grid);
    NavMesh mesh;
    NavMeshPolyRef tile;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, 1, &tile));
    NavMeshQuery query(&mesh, 64);
    QueryFilter filter;

    // Into a reachable polygon: the target and the polygons walked.
    Vector3f result;
    NavMeshPolyRef visited[8];
    int nv = 0;
    ASSERT_EQ(kNavMeshSuccess, query.SlideAlongMesh(tile | 1, {1.5f, 0, 0.5f}, {0.5f, 0, 1.5f}, filter,
                                                    &result, visited, &nv, 8));
    EXPECT_EQ(Vector3f(0.5f, 0, 1.5f), result);
    ASSERT_EQ(3, nv);
    EXPECT_EQ((tile | 1), visited[0]);
    EXPECT_EQ((tile | 0), visited[1]);
    EXPECT_EQ((tile | 3), visited[2]);
    // Beyond a wall: the nearest point of the wall edge.
    ASSERT_EQ(kNavMeshSuccess, query.SlideAlongMesh(tile | 1, {1.5f, 0, 0.5f}, {1.5f, 0, 1.2f}, filter,
                                                    &result, visited, &nv, 8));
    EXPECT_NEAR(1.5f, result.x, 1e-6f);
    EXPECT_NEAR(1.0f, result.z, 1e-6f);
    EXPECT_EQ(1, nv);
    // Full visited output.
    EXPECT_EQ(
        kNavMeshSuccess | kNavMeshBufferTooSmall,
        query.SlideAlongMesh(tile | 1, {1.5f, 0, 0.5f}, {0.5f, 0, 1.5f}, filter, &result, visited, &nv, 2));

    // The lone square: every edge solid.
    float distance = 0;
    Vector3f hitPos, hitNormal;
    ASSERT_EQ(kNavMeshSuccess, query.FindNearestWall(tile | 2, {3.5f, 0, 0.5f}, filter, &distance, &hitPos,
                                                     &hitNormal, nullptr));
    EXPECT_FLOAT_EQ(0.5f, distance);
    float segments[6 * 8];
    NavMeshPolyRef segRefs[8];
    int ns = 0;
    ASSERT_EQ(kNavMeshSuccess, query.GetPolyEdgeSegments(tile | 2, filter, segments, nullptr, &ns, 8));
    EXPECT_EQ(4, ns);
    // Polygon 0: two internal neighbours. Without references only the walls; with them every edge.
    ASSERT_EQ(kNavMeshSuccess, query.GetPolyEdgeSegments(tile | 0, filter, segments, nullptr, &ns, 8));
    EXPECT_EQ(2, ns);
    ASSERT_EQ(kNavMeshSuccess, query.GetPolyEdgeSegments(tile | 0, filter, segments, segRefs, &ns, 8));
    EXPECT_EQ(4, ns);
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
              query.GetPolyEdgeSegments(tile | 0, filter, segments, segRefs, &ns, 3));

    // Local neighbourhood with no room.
    NavMeshPolyRef local[4];
    int nl = 0;
    EXPECT_EQ(kNavMeshSuccess | kNavMeshBufferTooSmall,
              query.CollectLocalPolygons(tile | 0, {0.5f, 0, 0.5f}, 2.0f, filter, local, nullptr, &nl, 0));
    EXPECT_EQ(0, nl);
    ASSERT_EQ(kNavMeshSuccess,
              query.CollectLocalPolygons(tile | 0, {0.5f, 0, 0.5f}, 2.0f, filter, local, nullptr, &nl, 4));
    EXPECT_EQ(3, nl);
}

TEST(NavMeshQuery, RaycastEndsOnPolygonsThatHandTheRayBackAndForth)
{
    // Two polygons over the same square, each naming the other across its +x edge: bad data that passes
    // the index checks. The ray must end instead of walking between them forever.
    TestPolyMesh grid = MakeGridMesh({"."}, 2, 0.5f);
    grid.polys.insert(grid.polys.end(), grid.polys.begin(), grid.polys.end());
    grid.polys[grid.nvp + 2] = 1;
    grid.polys[2 * grid.nvp + grid.nvp + 2] = 0;
    grid.flags.push_back(1);
    grid.areas.push_back(0);
    TestTileBlob blob = WriteTestTile(grid);
    NavMesh mesh;
    NavMeshPolyRef tile;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, 1, &tile));
    NavMeshQuery query(&mesh, 16);
    QueryFilter filter;
    NavMeshRaycastHit hit;
    NavMeshPolyRef path[64];
    int n = 0;
    query.Raycast(tile | 0, {0.5f, 0, 0.5f}, {3.0f, 0, 0.5f}, filter, &hit, path, &n, 64);
    EXPECT_LT(n, 64);
    EXPECT_FLOAT_EQ(0.2f, hit.t);
}

TEST(NavMeshQuery, HalfCoveredBorderEdgeGivesPortalAndWall)
{
    TestPolyMesh left = MakeGridMesh({"."}, 4, 0.5f, 0, 0);
    TestPolyMesh right = MakeGridMesh({"..", "#."}, 2, 0.5f, 1, 0);
    TestTileBlob lb = WriteTestTile(left), rb = WriteTestTile(right);
    NavMesh mesh;
    NavMeshBuildSettings settings;
    settings.cellSize = 0.5f;
    settings.tileSize = 4;
    const int32_t s = mesh.AddSurface(2, settings, Vector3f::zero, Quaternionf::identity());
    NavMeshPolyRef lref;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(lb.data(), lb.size(), 0, s, &lref));
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(rb.data(), rb.size(), 0, s, nullptr));
    NavMeshQuery query(&mesh, 64);
    QueryFilter filter;
    float segments[6 * 8];
    NavMeshPolyRef refs[8];
    int n = 0;
    ASSERT_EQ(kNavMeshSuccess, query.GetPolyEdgeSegments(lref, filter, segments, refs, &n, 8));
    int portals = 0, walls = 0;
    for (int i = 0; i < n; ++i)
        (refs[i] ? portals : walls) += 1;
    EXPECT_EQ(1, portals);
    EXPECT_EQ(4, walls); // three solid edges and the uncovered half of the +x edge
}

TEST(NavMeshQuery, CornersThroughAnOffMeshConnection)
{
    TestPolyMesh grid = MakeGridMesh({"..#.."}, 2, 0.5f);
    TestTileBlob blob = WriteTestTile(grid);
    NavMesh mesh;
    NavMeshPolyRef tile;
    NavMeshBuildSettings settings;
    settings.cellSize = 0.5f;
    settings.tileSize = 10;
    const int32_t s = mesh.AddSurface(1, settings, Vector3f::zero, Quaternionf::identity());
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, s, &tile));
    OffMeshConnectionParams p;
    p.startPos = Vector3f(1.8f, 0, 0.5f);
    p.endPos = Vector3f(3.2f, 0, 0.5f);
    const NavMeshPolyRef link = mesh.AddOffMeshConnection(p, 0.5f, 0.4f);
    NavMeshQuery query(&mesh, 64);
    QueryFilter filter;
    NavMeshStatus st = query.BeginPathSearch(tile | 0, tile | 3, {0.5f, 0, 0.5f}, {4.5f, 0, 0.5f}, &filter);
    while (NavMeshStatusInProgress(st))
        st = query.ContinuePathSearch(10, nullptr);
    int n = 0;
    ASSERT_EQ(kNavMeshSuccess, query.EndPathSearch(&n));
    NavMeshPolyRef path[8];
    query.GetPath(path, &n, 8);
    ASSERT_EQ(5, n);
    EXPECT_EQ(link, path[2]);
    Vector3f corners[8];
    uint8_t flags[8];
    NavMeshPolyRef refs[8];
    int count = 0;
    ASSERT_EQ(kNavMeshSuccess, query.FindCornerPath({0.5f, 0, 0.5f}, {4.5f, 0, 0.5f}, path, n, corners, flags,
                                                    refs, &count, 8));
    ASSERT_EQ(4, count);
    EXPECT_EQ(kStraightPathStart, flags[0]);
    EXPECT_EQ(kStraightPathOffMeshConnection, flags[1]);
    EXPECT_EQ(link, refs[1]);
    EXPECT_NEAR(1.8f, corners[1].x, 1e-5f);
    EXPECT_NEAR(3.2f, corners[2].x, 1e-5f);
    EXPECT_EQ(kStraightPathEnd, flags[3]);
    // A one-polygon path is its start and end.
    ASSERT_EQ(kNavMeshSuccess, query.FindCornerPath({0.2f, 0, 0.5f}, {0.8f, 0, 0.5f}, path, 1, corners, flags,
                                                    refs, &count, 8));
    EXPECT_EQ(2, count);
    EXPECT_EQ(kStraightPathStart, flags[0]);
    EXPECT_EQ(kStraightPathEnd, flags[1]);
    // Unanchored connection ends give no nearest point.
    p.startPos = Vector3f(20, 0, 20);
    const NavMeshPolyRef loose = mesh.AddOffMeshConnection(p, 0.5f, 0.4f);
    Vector3f closest;
    EXPECT_EQ(kNavMeshFailure, query.NearestPointOnPoly(loose, {0, 0, 0}, &closest));
}

} // namespace
} // namespace Nav
