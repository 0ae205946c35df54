// Agents in the manager's crowd: joining when data arrives, walking to a destination with their
// transforms following, following a transform moved by a script, leaving when the surface goes.
#include <gtest/gtest.h>

#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <cmath>
#include <string>
#include <vector>

namespace Nav
{
namespace
{
NavMeshDataPtr MakeRoom(int size)
{
    NavMeshDataPtr data = NewTestNavMeshData();
    data->m_NavMeshBuildSettings.cellSize = 0.5f;
    data->m_NavMeshBuildSettings.tileSize = 64;
    NavMeshTileData tile;
    const std::vector<uint8_t> bytes =
        WriteTestTile(
            MakeGridMesh(std::vector<std::string>((size_t)size, std::string((size_t)size, '.')), 2, 0.5f))
            .bytes;
    tile.m_MeshData.assign(bytes.begin(), bytes.end());
    data->m_NavMeshTiles.push_back(std::move(tile));
    return data;
}

TEST(NavAgentCrowd, AgentJoinsWhenDataArrivesWalksToItsGoalAndLeavesWithTheSurface)
{
    NavMeshManager* manager = GetNavMeshManager();
    LogCapture log;
    GameObject* holder = CreateGameObjectWithComponents("walker", "Transform", "NavMeshAgent", nullptr);
    NavMeshAgent* agent = holder->QueryComponent<NavMeshAgent>();
    Transform* transform = holder->QueryComponent<Transform>();
    EXPECT_FALSE(agent->IsOnNavMesh());
    EXPECT_EQ(1, log.Count("Failed to create agent because there is no valid NavMesh"));

    transform->SetPosition(Vector3f(1.5f, 0.2f, 1.5f));
    NavMeshDataPtr data = MakeRoom(8);
    const int32_t handle = manager->AddNavMeshData(data.get());
    ASSERT_NE(0, handle);
    ASSERT_TRUE(agent->IsOnNavMesh()); // joined with the data
    agent->SetStoppingDistance(0.2f);

    const Vector3f goal(6.5f, 0.0f, 5.5f);
    ASSERT_TRUE(agent->SetDestination(goal));
    for (int frame = 0; frame < 200; ++frame)
        manager->UpdateAgents(0.05f);
    EXPECT_LE(Distance(transform->GetPosition(), goal), 0.2f + 1e-3f);
    EXPECT_LE(agent->GetRemainingDistance(), 0.2f + 1e-3f);
    EXPECT_EQ(0, agent->GetPathStatus());
    NavMeshHit hit;
    EXPECT_TRUE(agent->Raycast(Vector3f(6.5f, 0.0f, 20.0f), hit)); // the room ends at z = 8
    EXPECT_NEAR(8.0f, hit.position.z, 1e-3f);
    NavMeshPath path;
    EXPECT_GT(agent->CalculatePolygonPath(Vector3f(0.5f, 0.0f, 0.5f), path), 0);
    EXPECT_EQ(0, agent->CalculatePolygonPath(Vector3f(NAN, 0.0f, 0.5f), path));

    // A script moves the transform: the member follows it before the next step.
    transform->SetPosition(Vector3f(2.5f, 0.0f, 2.5f));
    agent->ResetPath();
    manager->UpdateAgents(0.05f);
    EXPECT_NEAR(2.5f, agent->GetNextPosition().x, 1e-3f);
    EXPECT_NEAR(2.5f, agent->GetNextPosition().z, 1e-3f);

    manager->RemoveNavMeshData(handle);
    EXPECT_FALSE(agent->IsOnNavMesh());
    DestroyGameObjectHierarchy(*holder);
}

TEST(NavAgentCrowd, AgentsAreMovedApartAndReachTheirGoals)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshDataPtr data = MakeRoom(10);
    const int32_t handle = manager->AddNavMeshData(data.get());
    ASSERT_NE(0, handle);
    const Vector3f starts[5] = {
        {1.5f, 0, 1.5f}, {8.5f, 0, 8.5f}, {1.5f, 0, 8.5f}, {8.5f, 0, 1.5f}, {5.0f, 0, 1.0f}};
    const Vector3f goals[5] = {
        {8.5f, 0, 8.5f}, {1.5f, 0, 1.5f}, {8.5f, 0, 1.5f}, {1.5f, 0, 8.5f}, {5.0f, 0, 9.0f}};
    GameObject* holders[5];
    NavMeshAgent* agents[5];
    for (int i = 0; i < 5; ++i)
    {
        holders[i] = CreateGameObjectWithComponents("walker", "Transform", "NavMeshAgent", nullptr);
        holders[i]->QueryComponent<Transform>()->SetPosition(starts[i]);
        agents[i] = holders[i]->QueryComponent<NavMeshAgent>();
        agents[i]->Warp(starts[i]);
        agents[i]->SetRadius(0.4f);
        agents[i]->SetStoppingDistance(0.25f);
        ASSERT_TRUE(agents[i]->SetDestination(goals[i]));
    }
    for (int frame = 0; frame < 400; ++frame)
        manager->UpdateAgents(0.05f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_LE(Distance(holders[i]->QueryComponent<Transform>()->GetPosition(), goals[i]), 0.25f + 1e-3f)
            << "agent " << i;
        DestroyGameObjectHierarchy(*holders[i]);
    }
    manager->RemoveNavMeshData(handle);
}

// Enough agents for several write-back jobs, most of them children of shared, turned roots: every job
// writes whole hierarchies, and each child's world position (written through its parent's space) reaches
// its goal.
TEST(NavAgentCrowd, AgentsSharingHierarchiesAreWrittenBackTogether)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshDataPtr data = MakeRoom(24);
    const int32_t handle = manager->AddNavMeshData(data.get());
    ASSERT_NE(0, handle);
    constexpr int kGroups = 12, kChildren = 3, kLoose = 12;
    std::vector<GameObject*> roots;
    std::vector<GameObject*> holders;
    std::vector<Vector3f> goals;
    for (int g = 0; g < kGroups; ++g)
    {
        GameObject* root = CreateGameObjectWithComponents("group", "Transform", nullptr);
        Transform* rootTransform = root->QueryComponent<Transform>();
        rootTransform->SetPosition(Vector3f(0.5f * g, 0.0f, 0.25f * g));
        rootTransform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.3f * (float)g));
        roots.push_back(root);
    }
    for (int i = 0; i < kGroups * kChildren + kLoose; ++i)
    {
        GameObject* holder = CreateGameObjectWithComponents("walker", "Transform", "NavMeshAgent", nullptr);
        Transform* transform = holder->QueryComponent<Transform>();
        if (i < kGroups * kChildren)
            transform->SetParent(roots[(size_t)(i % kGroups)]->QueryComponent<Transform>());
        const Vector3f start(1.5f + 2.5f * (float)(i % 8), 0.0f, 1.5f + 3.5f * (float)(i / 8));
        transform->SetPosition(start);
        NavMeshAgent* agent = holder->QueryComponent<NavMeshAgent>();
        ASSERT_TRUE(agent->Warp(start)) << "agent " << i;
        agent->SetRadius(0.4f);
        agent->SetStoppingDistance(0.1f);
        goals.push_back(start + Vector3f(0.0f, 0.0f, 2.0f));
        ASSERT_TRUE(agent->SetDestination(goals.back())) << "agent " << i;
        holders.push_back(holder);
    }
    // Another system watching the agents' positions hears of every agent the write-back moved.
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t watcher = dispatch.RegisterSystem("NavAgentCrowdTests::watcher", kTransformChangePosition);
    ASSERT_GE(watcher, 0);
    for (GameObject* holder : holders)
    {
        const TransformAccess access = holder->QueryComponent<Transform>()->GetTransformAccess();
        dispatch.SetSystemInterested(*access.hierarchy, access.index, watcher, true);
    }
    dynamic_array<TransformAccess> moved(kMemTempAlloc);
    for (int frame = 0; frame < 5; ++frame) // under way
        manager->UpdateAgents(0.05f);
    dispatch.GetChangedTransforms(uint64_t(1) << watcher, moved);
    manager->UpdateAgents(0.05f);
    dispatch.GetChangedTransforms(uint64_t(1) << watcher, moved);
    EXPECT_EQ(holders.size(), moved.size());
    dispatch.UnregisterSystem(watcher);

    for (int frame = 0; frame < 200; ++frame)
        manager->UpdateAgents(0.05f);
    for (size_t i = 0; i < holders.size(); ++i)
    {
        EXPECT_LE(Distance(holders[i]->QueryComponent<Transform>()->GetPosition(), goals[i]), 0.1f + 1e-3f)
            << "agent " << i;
        DestroyGameObjectHierarchy(*holders[i]);
    }
    for (GameObject* root : roots)
        DestroyGameObjectHierarchy(*root);
    manager->RemoveNavMeshData(handle);
}

} // namespace
} // namespace Nav
