#include <gtest/gtest.h>

#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Modules/AI/Tests/NavTestMesh.h"

#include <cmath>
#include <string>
#include <vector>

namespace Nav
{
namespace
{
// A crowd on a grid of 1-unit squares ('.' walkable).
class CrowdFixture : public ::testing::Test
{
  protected:
    void Load(const std::vector<std::string>& rows, const Quaternionf& rotation = Quaternionf::identity())
    {
        grid = MakeGridMesh(rows, 2, 0.5f);
        blob = WriteTestTile(grid);
        NavMeshBuildSettings settings;
        settings.cellSize = 0.5f;
        settings.tileSize = 64;
        const int32_t s = mesh.AddSurface(1, settings, Vector3f::zero, rotation);
        NavMeshPolyRef ref = 0;
        ASSERT_EQ(kNavMeshSuccess, mesh.AddTile(blob.data(), blob.size(), 0, s, &ref));
        ASSERT_TRUE(crowd.Init(4));
        ASSERT_TRUE(crowd.SetSearchObjects(&mesh, nullptr, 4096));
    }
    static CrowdMemberParams Params(uint8_t flags)
    {
        CrowdMemberParams p;
        p.radius = 0.3f;
        p.height = 2.0f;
        p.maxSpeed = 2.0f;
        p.maxAcceleration = 4.0f;
        p.stoppingDistance = 0.1f;
        p.updateFlags = flags;
        return p;
    }
    CrowdHandle Add(const Vector3f& p, uint8_t flags)
    {
        return crowd.AddAgent(p, 0xFFFFFFFFu, 0, Params(flags));
    }

    TestPolyMesh grid;
    TestTileBlob blob;
    NavMesh mesh;
    AgentCrowd crowd;
};

TEST_F(CrowdFixture, LoneAgentInAStraightCorridorFollowsTheAccelerationLimit)
{
    Load({".........."});
    const CrowdHandle h = Add(Vector3f(0.5f, 0, 0.5f), kCrowdAutoBraking);
    ASSERT_NE(0u, h);
    ASSERT_TRUE(crowd.SetDestination(h, Vector3f(9.5f, 0, 0.5f)));
    // Each frame the position advances by the previous velocity, then the velocity gains at most
    // dt * acceleration = 0.4 toward the desired 2.0 along +x.
    const float dt = 0.1f;
    float x = 0.5f, v = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        crowd.Update(dt);
        x += dt * v;
        v = std::min(v + 0.4f, 2.0f);
        const CrowdMember* m = crowd.GetAgent(h);
        ASSERT_NE(nullptr, m);
        EXPECT_NEAR(x, m->position.x, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(0.5f, m->position.z, 1e-4f);
        EXPECT_NEAR(0.0f, m->position.y, 1e-4f);
        EXPECT_NEAR(v, m->velocity.x, 1e-4f);
        if (x > 8.0f)
            break;
    }
    // Auto braking ends the walk exactly on the target.
    for (int frame = 0; frame < 50; ++frame)
        crowd.Update(dt);
    const CrowdMember* m = crowd.GetAgent(h);
    EXPECT_NEAR(9.5f, m->position.x, 1e-4f);
    EXPECT_NEAR(0.5f, m->position.z, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, Magnitude(m->velocity));
    EXPECT_LT(crowd.GetRemainingDistance(h), 1e-4f);
}

TEST_F(CrowdFixture, AgentsCrossingAnOpenRoomEachReachTheirGoal)
{
    Load(std::vector<std::string>(8, "........"));
    const Vector3f starts[4] = {{0.5f, 0, 0.5f}, {7.5f, 0, 7.5f}, {0.5f, 0, 7.5f}, {7.5f, 0, 0.5f}};
    CrowdHandle handles[4];
    for (int i = 0; i < 4; ++i)
    {
        handles[i] = Add(starts[i], kCrowdAvoidance | kCrowdAutoBraking | kCrowdAutoRepath);
        ASSERT_NE(0u, handles[i]);
    }
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(crowd.SetDestination(handles[i], starts[i ^ 1]));
    for (int frame = 0; frame < 400; ++frame)
        crowd.Update(0.05f);
    for (int i = 0; i < 4; ++i)
    {
        const CrowdMember* m = crowd.GetAgent(handles[i]);
        EXPECT_LE(Distance(m->position, starts[i ^ 1]), m->params.stoppingDistance + 1e-3f) << "agent " << i;
    }
}

TEST_F(CrowdFixture, FortyAgentsSteppedOnJobsReachTheirGoals)
{
    // Forty members (several job ranges) walking along parallel lanes, two per lane one behind the other.
    Load(std::vector<std::string>(20, "...................."));
    std::vector<CrowdHandle> handles;
    std::vector<Vector3f> goals;
    for (int lane = 0; lane < 20; ++lane)
        for (int row = 0; row < 2; ++row)
        {
            const float x = 0.5f + (float)lane;
            const CrowdHandle h = Add(Vector3f(x, 0, 0.5f + 2.0f * (float)row),
                                      kCrowdAvoidance | kCrowdAutoBraking | kCrowdAutoRepath);
            ASSERT_NE(0u, h);
            handles.push_back(h);
            goals.push_back(Vector3f(x, 0, 16.5f + 2.0f * (float)row));
            ASSERT_TRUE(crowd.SetDestination(h, goals.back()));
        }
    for (int frame = 0; frame < 400; ++frame)
        crowd.Update(0.05f);
    EXPECT_EQ(40, crowd.ActiveMemberCount());
    if (GetJobQueueThreadCount() > 0)
    {
        EXPECT_EQ(5u, crowd.JobRangeStarts().size()); // 4 ranges of 10 and the end
    }
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_LE(Distance(crowd.GetAgent(handles[i])->position, goals[i]), 0.1f + 1e-3f) << "agent " << i;
}

TEST_F(CrowdFixture, AgentsCrossAGapOverAnOffMeshLinkOneAtATime)
{
    Load({"...##...."}); // two islands: x 0..3 and 5..9
    OffMeshConnectionParams link;
    link.startPos = Vector3f(2.5f, 0.0f, 0.5f);
    link.endPos = Vector3f(5.5f, 0.0f, 0.5f);
    ASSERT_NE(0u, mesh.AddOffMeshConnection(link, 0.5f, 0.4f));
    const uint8_t flags = kCrowdAutoTraverseLinks | kCrowdAutoBraking;
    const CrowdHandle a = Add(Vector3f(0.5f, 0, 0.5f), flags);
    const CrowdHandle b = Add(Vector3f(1.5f, 0, 0.5f), flags);
    ASSERT_TRUE(crowd.SetDestination(a, Vector3f(7.5f, 0, 0.5f)));
    ASSERT_TRUE(crowd.SetDestination(b, Vector3f(8.5f, 0, 0.5f)));
    bool crossed[2] = {false, false}, bothOnLink = false, waited = false;
    for (int frame = 0; frame < 300; ++frame)
    {
        crowd.Update(0.05f);
        const CrowdMember* ma = crowd.GetAgent(a);
        const CrowdMember* mb = crowd.GetAgent(b);
        crossed[0] |= ma->moveState == kMoveOnLink;
        crossed[1] |= mb->moveState == kMoveOnLink;
        bothOnLink |= ma->moveState == kMoveOnLink && mb->moveState == kMoveOnLink;
        waited |= ma->moveState == kMoveWaitingAtLink || mb->moveState == kMoveWaitingAtLink;
        if (ma->moveState == kMoveOnLink)
        {
            EXPECT_TRUE(crowd.IsLinkInUse(crowd.GetLinkTraversal(a)->link));
        }
    }
    EXPECT_TRUE(crossed[0]);
    EXPECT_TRUE(crossed[1]);
    EXPECT_FALSE(bothOnLink); // one link, one member at a time
    EXPECT_TRUE(waited);
    EXPECT_LE(Distance(crowd.GetAgent(a)->position, Vector3f(7.5f, 0, 0.5f)), 0.1f + 1e-3f);
    EXPECT_LE(Distance(crowd.GetAgent(b)->position, Vector3f(8.5f, 0, 0.5f)), 0.1f + 1e-3f);
}

TEST_F(CrowdFixture, OverlappingEqualMembersArePushedApartByHalfTheOverlapEachIteration)
{
    Load(std::vector<std::string>(6, "......"));
    const CrowdHandle a = Add(Vector3f(3.0f, 0, 3.0f), kCrowdAvoidance);
    const CrowdHandle b = Add(Vector3f(3.2f, 0, 3.0f), kCrowdAvoidance);
    crowd.Update(0.02f);
    // Radii 0.3 + 0.3: each of four iterations closes 0.7 of the overlap (0.35 from each side).
    float d = 0.2f;
    for (int i = 0; i < 4; ++i)
        d += 0.7f * (0.6f - d);
    EXPECT_NEAR(d, crowd.GetAgent(b)->position.x - crowd.GetAgent(a)->position.x, 1e-4f);
    EXPECT_NEAR(3.1f, (crowd.GetAgent(a)->position.x + crowd.GetAgent(b)->position.x) * 0.5f, 1e-4f);
}

TEST_F(CrowdFixture, HandlesOfRemovedMembersAndObstaclesStopResolving)
{
    Load({"...."});
    const CrowdHandle h = Add(Vector3f(0.5f, 0, 0.5f), 0);
    ASSERT_NE(0u, h);
    EXPECT_EQ(kCrowdKindMember, CrowdHandleKind(h));
    EXPECT_EQ(1, CrowdHandleVersion(h));
    crowd.RemoveAgent(h);
    EXPECT_EQ(nullptr, crowd.GetAgent(h));
    const CrowdHandle again = Add(Vector3f(1.5f, 0, 0.5f), 0);
    EXPECT_EQ(CrowdHandleIndex(h), CrowdHandleIndex(again)); // the slot is reused
    EXPECT_EQ(nullptr, crowd.GetAgent(h));
    EXPECT_NE(nullptr, crowd.GetAgent(again));
    EXPECT_EQ(0u, Add(Vector3f(50.0f, 0, 50.0f), 0)); // nowhere near the mesh

    const CrowdHandle o = crowd.AddObstacle();
    EXPECT_EQ(kCrowdKindObstacle, CrowdHandleKind(o));
    crowd.RemoveObstacle(o);
    const CrowdHandle o2 = crowd.AddObstacle();
    EXPECT_EQ(CrowdHandleIndex(o), CrowdHandleIndex(o2));
    EXPECT_NE(o, o2);
    EXPECT_EQ(1, NextSlotVersion(0xFFFF));
}

TEST_F(CrowdFixture, AnAgentTypeAndMaskChangeBothApply)
{
    Load({"...."});
    const CrowdHandle h = Add(Vector3f(0.5f, 0, 0.5f), 0);
    crowd.UpdateAgentFilter(h, 0x3u, 5);
    EXPECT_EQ(5, crowd.GetAgentFilter(h)->GetTypeID());
    EXPECT_EQ(0x3u, crowd.GetAgentFilter(h)->GetAreaMask());
    EXPECT_EQ(kMoveIdle, crowd.GetAgent(h)->moveState);
}

TEST_F(CrowdFixture, AnObstaclePushOnARotatedSurfaceIsTurnedBackToWorldSpace)
{
    // The surface is turned a quarter about y: tile x runs along world -z.
    const float half = std::sqrt(0.5f);
    Load(std::vector<std::string>(6, "......"), Quaternionf(0.0f, half, 0.0f, half));
    const Vector3f start(3.0f, 0.0f, -3.0f);
    const CrowdHandle h = Add(start, kCrowdAvoidance);
    ASSERT_NE(0u, h);
    const Vector3f p = crowd.GetAgent(h)->position;
    const CrowdHandle o = crowd.AddObstacle();
    // A box whose near face is 0.1 from the member along world +x: the member goes toward world -x.
    crowd.SetObstaclePositionVelocity(o, p + Vector3f(0.4f, 0.0f, 0.0f), Vector3f::zero);
    crowd.SetObstacleBox(o, Vector3f(0.3f, 1.0f, 0.3f), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                         Vector3f(0, 0, 1));
    crowd.Update(0.02f);
    const Vector3f moved = crowd.GetAgent(h)->position - p;
    EXPECT_LT(moved.x, -0.01f);
    EXPECT_NEAR(0.0f, moved.z, 1e-4f);
}

TEST_F(CrowdFixture, WithoutMembersTheUpdateStopsAtTheGather)
{
    Load({"...."});
    crowd.Update(0.1f);
    EXPECT_EQ(0, crowd.ActiveMemberCount());
    EXPECT_TRUE(crowd.JobRangeStarts().empty());
}

} // namespace
} // namespace Nav
