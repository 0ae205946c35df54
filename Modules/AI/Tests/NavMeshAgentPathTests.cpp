// The agent's path and link operations: refusals and defaults off the mesh, paths handed over and copied
// back, sampling along the corners ahead against hand-worked distances, and a link described, switched off
// while crossing it and on again after leaving it.
#include <gtest/gtest.h>

#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <string>
#include <vector>

namespace Nav
{
namespace
{
// A surface from a map of one-unit squares; `area3Column` (when not negative) puts the squares of that
// column into area 3.
class AgentPathFixture : public ::testing::Test
{
  protected:
    void Load(const std::vector<std::string>& map, int area3Column = -1)
    {
        manager = GetNavMeshManager();
        ASSERT_NE(nullptr, manager);
        data = NewTestNavMeshData();
        data->m_NavMeshBuildSettings.cellSize = 0.5f;
        data->m_NavMeshBuildSettings.tileSize = 64;
        TestPolyMesh mesh = MakeGridMesh(map, 2, 0.5f);
        for (int p = 0; p < mesh.PolyCount(); ++p)
        {
            // The first vertex of a square is its lower corner; columns are 2 cells wide.
            const uint16_t firstVertex = mesh.polys[(size_t)(p * mesh.nvp * 2)];
            if (mesh.verts[(size_t)firstVertex * 3] / 2 == area3Column)
            {
                mesh.areas[(size_t)p] = 3;
                mesh.flags[(size_t)p] = 1u << 3;
            }
        }
        NavMeshTileData tile;
        const std::vector<uint8_t> bytes = WriteTestTile(mesh).bytes;
        tile.m_MeshData.assign(bytes.begin(), bytes.end());
        data->m_NavMeshTiles.push_back(std::move(tile));
        handle = manager->AddNavMeshData(data.get());
        ASSERT_NE(0, handle);
    }
    NavMeshAgent* AddAgent(const Vector3f& position)
    {
        GameObject* holder = CreateGameObjectWithComponents("walker", "Transform", "NavMeshAgent", nullptr);
        holders.push_back(holder);
        holder->QueryComponent<Transform>()->SetPosition(position);
        NavMeshAgent* agent = holder->QueryComponent<NavMeshAgent>();
        agent->Warp(position);
        return agent;
    }
    // One crowd step plans the agent's path and its corners; the agent starts at rest, so it has not
    // moved yet.
    void PlanWithoutMoving(NavMeshAgent& agent)
    {
        const Vector3f before = agent.GetNextPosition();
        manager->UpdateAgents(0.1f);
        ASSERT_TRUE(agent.HasPath());
        ASSERT_EQ(before, agent.GetNextPosition());
    }
    void TearDown() override
    {
        for (GameObject* holder : holders)
            DestroyGameObjectHierarchy(*holder);
        if (handle != 0)
            manager->RemoveNavMeshData(handle);
    }

    NavMeshManager* manager = nullptr;
    NavMeshDataPtr data;
    int32_t handle = 0;
    std::vector<GameObject*> holders;
};

TEST_F(AgentPathFixture, OffTheMeshOperationsRefuseOrAnswerTheirDefaults)
{
    Load({"...."});
    NavMeshAgent* agent = AddAgent(Vector3f(50, 0, 50));
    ASSERT_FALSE(agent->IsOnNavMesh()) << "too far from the surface";

    LogCapture log;
    NavMeshPath path;
    path.status = 0;
    path.polygons.push_back(1);
    EXPECT_FALSE(agent->SetPath(path));
    NavMeshHit hit;
    EXPECT_FALSE(agent->SamplePathPosition(~0u, 5.0f, hit));
    for (const char* name : {"SetPath", "SamplePathPosition"})
        EXPECT_EQ(1, log.Count((std::string("\"") + name +
                                "\" can only be called on an active agent that has been placed on a NavMesh.")
                                   .c_str()))
            << name;

    agent->CopyPathTo(path);
    EXPECT_TRUE(path.polygons.empty());
    EXPECT_EQ(2, path.status);
    EXPECT_EQ(0, agent->GetCurrentOffMeshLinkData().valid);
    EXPECT_EQ(0, agent->GetNextOffMeshLinkData().valid);
    EXPECT_EQ(nullptr, agent->GetOwner());
    EXPECT_EQ(0u, agent->GetCurrentPolygonMask());
    EXPECT_EQ(0u, agent->GetCurrentOffMeshLink());
    EXPECT_EQ(Vector3f(0, 1, 0), agent->GetUpAxis());
    EXPECT_EQ(Vector3f(50, 0, 50), agent->GetPathEndPosition());
}

TEST_F(AgentPathFixture, APathHandedOverIsFollowedAndCopiedBack)
{
    Load({"......", "......"});
    NavMeshAgent* agent = AddAgent(Vector3f(0.5f, 0, 0.5f));
    ASSERT_TRUE(agent->IsOnNavMesh());
    NavMeshPath path;
    ASSERT_GT(agent->CalculatePolygonPath(Vector3f(5.5f, 0, 1.5f), path), 0);
    EXPECT_TRUE(agent->SetPath(path));
    NavMeshPath copy;
    agent->CopyPathTo(copy);
    ASSERT_EQ(path.polygons.size(), copy.polygons.size());
    for (size_t i = 0; i < path.polygons.size(); ++i)
        EXPECT_EQ(path.polygons[i], copy.polygons[i]) << i;
    EXPECT_EQ(0, copy.status);
    EXPECT_NEAR(5.5f, agent->GetPathEndPosition().x, 1e-4f);
    EXPECT_NEAR(1.5f, agent->GetPathEndPosition().z, 1e-4f);
    EXPECT_EQ(1u, agent->GetCurrentPolygonMask()) << "area 0's flag";

    // An invalid path clears the member's path and is refused.
    NavMeshPath invalid;
    EXPECT_FALSE(agent->SetPath(invalid));
    EXPECT_FALSE(agent->HasPath());
}

// Along a straight corridor of ten squares, column 4 in area 3: the walk from x 0.5 toward x 9.5 meets
// area 3 at x 4, 3.5 units along.
TEST_F(AgentPathFixture, SamplingWalksTheCornersUpToTheDistanceOrTheFirstExcludedArea)
{
    Load({".........."}, 4);
    NavMeshAgent* agent = AddAgent(Vector3f(0.5f, 0, 0.5f));
    ASSERT_TRUE(agent->IsOnNavMesh());
    ASSERT_TRUE(agent->SetDestination(Vector3f(9.5f, 0, 0.5f)));
    PlanWithoutMoving(*agent);
    const uint32_t withoutArea3 = ~(1u << 3);
    struct Row
    {
        const char* name;
        uint32_t mask;
        float maxDistance;
        bool result;
        float x;
        float distance;
    } const rows[] = {
        {"stops where area 3 starts", withoutArea3, 20.0f, true, 4.0f, 3.5f},
        {"cut at the distance", withoutArea3, 2.0f, false, 2.5f, 2.0f},
        {"area 3 allowed: cut at the distance", ~0u, 6.0f, false, 6.5f, 6.0f},
        {"no distance: the member's position", ~0u, 0.0f, false, 0.5f, 0.0f},
        {"the first polygon excluded", 1u << 3, 5.0f, true, 0.5f, 0.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        NavMeshHit hit;
        EXPECT_EQ(row.result, agent->SamplePathPosition(row.mask, row.maxDistance, hit));
        EXPECT_NEAR(row.x, hit.position.x, 1e-4f);
        EXPECT_NEAR(0.5f, hit.position.z, 1e-4f);
        EXPECT_NEAR(row.distance, hit.distance, 1e-4f);
        EXPECT_EQ(row.result ? 1 : 0, hit.hit);
        EXPECT_EQ(1, hit.mask) << "the area-0 polygon under the agent";
    }
}

TEST_F(AgentPathFixture, ALinkIsDescribedSwitchedOffWhileCrossedAndOnAgainLater)
{
    Load({"..#.."});
    GameObject* start = CreateGameObjectWithComponents("start", "Transform", nullptr);
    GameObject* end = CreateGameObjectWithComponents("end", "Transform", nullptr);
    holders.push_back(start);
    holders.push_back(end);
    start->QueryComponent<Transform>()->SetPosition(Vector3f(1.8f, 0, 0.5f));
    end->QueryComponent<Transform>()->SetPosition(Vector3f(3.2f, 0, 0.5f));
    GameObject* linkHolder = CreateGameObjectWithComponents("link", "Transform", "OffMeshLink", nullptr);
    holders.push_back(linkHolder);
    OffMeshLink* link = linkHolder->QueryComponent<OffMeshLink>();
    link->SetStartTransform(start->QueryComponent<Transform>());
    link->SetEndTransform(end->QueryComponent<Transform>());
    manager->Update();
    ASSERT_NE(0u, link->GetLinkHandle());

    NavMeshAgent* agent = AddAgent(Vector3f(0.5f, 0, 0.5f));
    agent->SetRadius(0.2f);
    ASSERT_TRUE(agent->SetDestination(Vector3f(4.5f, 0, 0.5f)));
    PlanWithoutMoving(*agent);
    const OffMeshLinkInfo next = agent->GetNextOffMeshLinkData();
    ASSERT_EQ(1, next.valid);
    EXPECT_EQ(1, next.activated);
    EXPECT_EQ(link->GetInstanceID(), next.ownerInstanceID);
    EXPECT_NEAR(1.8f, next.start.x, 1e-4f);
    EXPECT_NEAR(3.2f, next.end.x, 1e-4f);
    EXPECT_EQ(0, agent->GetCurrentOffMeshLinkData().valid);

    int frame = 0;
    while (!agent->IsOnOffMeshLink() && frame++ < 200)
        manager->UpdateAgents(0.05f);
    ASSERT_TRUE(agent->IsOnOffMeshLink());
    const OffMeshLinkInfo current = agent->GetCurrentOffMeshLinkData();
    ASSERT_EQ(1, current.valid);
    EXPECT_EQ(link->GetInstanceID(), current.ownerInstanceID);
    EXPECT_EQ(link->GetLinkHandle(), agent->GetCurrentOffMeshLink());
    EXPECT_EQ(link, agent->GetOwner());
    EXPECT_NE(0u, agent->GetCurrentPolygonMask());

    agent->ActivateCurrentOffMeshLink(false);
    EXPECT_FALSE(link->GetActivated());
    while (agent->IsOnOffMeshLink() && frame++ < 400)
        manager->UpdateAgents(0.05f);
    ASSERT_FALSE(agent->IsOnOffMeshLink());
    agent->ActivateCurrentOffMeshLink(true);
    EXPECT_TRUE(link->GetActivated()) << "switched on again after leaving it";
}

TEST_F(AgentPathFixture, FittingWithoutRenderersTakesTheDefaultSize)
{
    Load({"...."});
    NavMeshAgent* agent = AddAgent(Vector3f(0.5f, 0, 0.5f));
    agent->SetRadius(2.0f);
    agent->SetHeight(7.0f);
    agent->SetBaseOffset(1.0f);
    agent->FitToBounds();
    EXPECT_FLOAT_EQ(0.5f, agent->GetRadius());
    EXPECT_FLOAT_EQ(2.0f, agent->GetHeight());
    EXPECT_EQ(0, agent->GetAgentTypeID()) << "the default type (radius 0.5, height 2) is the nearest";
}
} // namespace
} // namespace Nav
