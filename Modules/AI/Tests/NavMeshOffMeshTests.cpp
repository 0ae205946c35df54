#include <gtest/gtest.h>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/Testing/LogCapture.h"

namespace Nav
{
namespace
{
// Two islands of one row, a gap of one empty polygon between them: x 0..2 and 3..5 (quads 1 unit wide).
class OffMeshFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        blob = WriteTestTile(MakeGridMesh({"..#.."}, 2, 0.5f));
        NavMeshBuildSettings settings;
        settings.cellSize = 0.5f;
        settings.tileSize = 10;
        surface = mesh.AddSurface(1, settings, Vector3f::zero, Quaternionf::identity());
        ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, surface, &tileRef));
    }
    OffMeshConnectionParams Point(const Vector3f& a, const Vector3f& b, bool twoWay = true)
    {
        OffMeshConnectionParams p;
        p.startPos = a;
        p.endPos = b;
        p.twoWay = twoWay ? 1 : 0;
        return p;
    }
    int CountLinksTo(NavMeshPolyRef poly, NavMeshPolyRef target)
    {
        int n = 0;
        for (const NavMeshPolyLink* l = mesh.GetFirstLink(poly); l; l = mesh.GetLink(l->next))
            n += l->ref == target;
        return n;
    }
    TestTileBlob blob;
    NavMesh mesh;
    int32_t surface = 0;
    NavMeshPolyRef tileRef = 0;
};

TEST_F(OffMeshFixture, PointLinkAnchorsBothEndsAndOneWayLinksOnlyItsStart)
{
    const NavMeshPolyRef start = tileRef | 1, end = tileRef | 2; // polygons at x 1..2 and 3..4
    const NavMeshPolyRef two =
        mesh.AddOffMeshConnection(Point({1.8f, 0.1f, 0.5f}, {3.2f, 0.1f, 0.5f}), 0.5f, 0.4f);
    ASSERT_NE(0u, two);
    EXPECT_TRUE(IsOffMeshRef(two));
    const OffMeshConnection* con = mesh.GetOffMeshConnectionByRef(two);
    EXPECT_EQ(start, con->ends[0].anchor);
    EXPECT_EQ(end, con->ends[1].anchor);
    EXPECT_EQ(1, CountLinksTo(start, two));
    EXPECT_EQ(1, CountLinksTo(end, two));
    EXPECT_FLOAT_EQ(0.0f, con->ends[0].seg[0].y); // snapped onto the polygon

    const NavMeshPolyRef one =
        mesh.AddOffMeshConnection(Point({1.8f, 0.1f, 0.5f}, {3.2f, 0.1f, 0.5f}, false), 0.5f, 0.4f);
    EXPECT_EQ(1, CountLinksTo(start, one));
    EXPECT_EQ(0, CountLinksTo(end, one));

    // The end points read from the side the path arrives from.
    Vector3f a, b;
    ASSERT_EQ(kNavMeshSuccess, mesh.GetOffMeshConnectionEndPoints(end, two, a, b));
    EXPECT_EQ(Vector3f(3.2f, 0.1f, 0.5f), a);
    EXPECT_EQ(Vector3f(1.8f, 0.1f, 0.5f), b);
    EXPECT_EQ(kNavMeshFailure, mesh.GetOffMeshConnectionEndPoints(tileRef | 0, two, a, b));

    // Removing the connection removes the polygons' links; its old reference is refused.
    ASSERT_EQ(kNavMeshSuccess, mesh.RemoveOffMeshConnection(two));
    EXPECT_EQ(0, CountLinksTo(start, two));
    EXPECT_EQ(kNavMeshFailure | kNavMeshInvalidParam, mesh.RemoveOffMeshConnection(two));
    EXPECT_FALSE(mesh.IsLivePolyRef(two));
}

TEST_F(OffMeshFixture, FarEndStaysUnconnectedUntilATileArrives)
{
    // The end lies beyond the tile (x 7.5), more than the radius away from any polygon.
    const NavMeshPolyRef ref =
        mesh.AddOffMeshConnection(Point({4.5f, 0.0f, 0.5f}, {7.5f, 0.0f, 0.5f}), 0.5f, 0.4f);
    ASSERT_NE(0u, ref);
    EXPECT_NE(0u, mesh.GetOffMeshConnectionByRef(ref)->ends[0].anchor);
    EXPECT_EQ(0u, mesh.GetOffMeshConnectionByRef(ref)->ends[1].anchor);
    // Too high above a polygon: refused by the climb.
    const NavMeshPolyRef high =
        mesh.AddOffMeshConnection(Point({0.5f, 1.0f, 0.5f}, {1.5f, 0.0f, 0.5f}), 0.5f, 0.4f);
    EXPECT_EQ(0u, mesh.GetOffMeshConnectionByRef(high)->ends[0].anchor);

    TestPolyMesh next = MakeGridMesh({"....."}, 2, 0.5f, 1, 0);
    TestTileBlob nextBlob = WriteTestTile(next);
    NavMeshPolyRef nextRef;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(nextBlob.data(), nextBlob.size(), 0, surface, &nextRef));
    EXPECT_EQ(nextRef | 2, mesh.GetOffMeshConnectionByRef(ref)->ends[1].anchor);

    // Removing that tile clears the anchor again.
    ASSERT_EQ(kNavMeshSuccess, mesh.RemoveTile(nextRef, surface, nullptr, nullptr));
    EXPECT_EQ(0u, mesh.GetOffMeshConnectionByRef(ref)->ends[1].anchor);
    EXPECT_NE(0u, mesh.GetOffMeshConnectionByRef(ref)->ends[0].anchor);
}

TEST_F(OffMeshFixture, WideLinkAttachesEveryCrossedPolygon)
{
    TestTileBlob wideBlob =
        WriteTestTile(MakeGridMesh({".....", ".....", ".....", ".....", "....."}, 2, 0.5f, 0, 1));
    NavMeshPolyRef wideTile;
    ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(wideBlob.data(), wideBlob.size(), 0, surface, &wideTile));
    // From the second row of the second tile (z 6..7; polygons 5 to 9 along x) to the first island.
    OffMeshConnectionParams p = Point({1.5f, 0.0f, 6.5f}, {1.5f, 0.0f, 0.5f});
    p.width = 2.8f;
    const NavMeshPolyRef ref = mesh.AddOffMeshConnection(p, 0.5f, 0.4f);
    ASSERT_NE(0u, ref);
    int startLinks = 0;
    for (int i = 0; i < 3; ++i)
        startLinks += CountLinksTo(wideTile | (uint32_t)(5 + i), ref);
    EXPECT_EQ(3, startLinks);
    const OffMeshConnection* con = mesh.GetOffMeshConnectionByRef(ref);
    EXPECT_EQ(0, CountLinksTo(wideTile | 8, ref));
    // Each end is anchored on the last polygon the overlap query reported.
    EXPECT_EQ(DecodeTileIndex(wideTile), DecodeTileIndex(con->ends[0].anchor));
    EXPECT_GE(DecodePolyIndex(con->ends[0].anchor), 5u);
    EXPECT_LE(DecodePolyIndex(con->ends[0].anchor), 7u);
    EXPECT_EQ(DecodeTileIndex(tileRef), DecodeTileIndex(con->ends[1].anchor));
    EXPECT_LE(DecodePolyIndex(con->ends[1].anchor), 1u);
    // The exit point follows the agent's place along the entry segment.
    Vector3f a, b;
    ASSERT_EQ(kNavMeshSuccess, mesh.GetOffMeshConnectionEndPointsAt(wideTile | 5, ref, con->ends[1].anchor,
                                                                    {0.6f, 0, 6.5f}, a, b));
    EXPECT_NEAR(0.6f, a.x, 1e-4f);
    EXPECT_NEAR(6.5f, a.z, 1e-4f);
    EXPECT_NEAR(0.5f, b.z, 1e-4f);
}

TEST_F(OffMeshFixture, CostFlagsUserAndAreaRules)
{
    const NavMeshPolyRef ref = mesh.AddOffMeshConnection(Point({0.5f, 0, 0.5f}, {3.5f, 0, 0.5f}), 0.5f, 0.4f);
    const int32_t before = mesh.GetOffMeshChangeCount();
    mesh.SetOffMeshConnectionCostModifier(ref, -3.0f);
    EXPECT_EQ(-1.0f, mesh.GetOffMeshConnectionByRef(ref)->costModifier);
    mesh.SetOffMeshConnectionCostModifier(ref, 0.0f);
    EXPECT_EQ(0.0f, mesh.GetOffMeshConnectionByRef(ref)->costModifier);
    mesh.SetOffMeshConnectionFlags(ref, 4);
    EXPECT_EQ(4u, mesh.GetPolyFlags(ref));
    EXPECT_EQ(before + 3, mesh.GetOffMeshChangeCount());
    mesh.SetOffMeshConnectionUserId(ref, 77);
    int32_t user = 0;
    EXPECT_EQ(kNavMeshSuccess, mesh.GetOffMeshConnectionUserId(ref, user));
    EXPECT_EQ(77, user);

    LogCapture capture;
    OffMeshConnectionParams bad = Point({0.5f, 0, 0.5f}, {3.5f, 0, 0.5f});
    bad.area = 32;
    EXPECT_EQ(0u, mesh.AddOffMeshConnection(bad, 0.5f, 0.4f));
    EXPECT_EQ(1, capture.Count("outside the range 0 to 31"));
}

TEST(NavMeshOffMesh, LimitAndSaltWrap)
{
    NavMesh mesh;
    OffMeshConnectionParams p;
    p.endPos = Vector3f(1, 0, 0);
    NavMeshPolyRef last = 0;
    for (int i = 0; i < kMaxOffMeshConnections; ++i)
        ASSERT_NE(0u, last = mesh.AddOffMeshConnection(p, 0.5f, 0.4f));
    {
        LogCapture capture;
        EXPECT_EQ(0u, mesh.AddOffMeshConnection(p, 0.5f, 0.4f));
        EXPECT_EQ(1, capture.Count("Failed to allocate OffMeshLink. Exceeding maximum count of 65535."));
    }
    EXPECT_EQ(65534u, DecodePolyIndex(last));
    // One slot freed and taken 65535 times: its salt wraps back to 1.
    NavMeshPolyRef ref = last;
    for (int i = 0; i < 65535; ++i)
    {
        ASSERT_EQ(kNavMeshSuccess, mesh.RemoveOffMeshConnection(ref));
        ASSERT_NE(0u, ref = mesh.AddOffMeshConnection(p, 0.5f, 0.4f));
        ASSERT_NE(0u, DecodeSalt(ref));
    }
    EXPECT_EQ(65534u, DecodePolyIndex(ref));
    EXPECT_EQ(1u, DecodeSalt(ref));
}

} // namespace
} // namespace Nav
