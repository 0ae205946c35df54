#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/Transfer/Tests/TransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

namespace Nav
{
namespace
{
class AgentFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        holder = CreateGameObjectWithComponents("agent", "Transform", "NavMeshAgent", nullptr);
        agent = holder->QueryComponent<NavMeshAgent>();
        ASSERT_NE(nullptr, agent);
    }
    void TearDown() override { DestroyGameObjectHierarchy(*holder); }
    GameObject* holder = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(AgentFixture, SettingsAreClampedByTheConsistencyRules)
{
    struct Case
    {
        const char* name;
        std::function<void(NavMeshAgent&)> set;
        std::function<bool(const NavMeshAgent&)> holds;
    } cases[] = {
        {"priority 150", [](NavMeshAgent& a) { a.SetAvoidancePriority(150); },
         [](const NavMeshAgent& a) { return a.GetAvoidancePriority() == 99; }},
        {"priority -3", [](NavMeshAgent& a) { a.SetAvoidancePriority(-3); },
         [](const NavMeshAgent& a) { return a.GetAvoidancePriority() == 0; }},
        {"speed -1", [](NavMeshAgent& a) { a.SetSpeed(-1.0f); },
         [](const NavMeshAgent& a) { return a.GetSpeed() == 0.0f; }},
        {"speed 1e20", [](NavMeshAgent& a) { a.SetSpeed(1e20f); },
         [](const NavMeshAgent& a) { return a.GetSpeed() == 1e15f; }},
        {"acceleration NaN", [](NavMeshAgent& a) { a.SetAcceleration(NAN); },
         [](const NavMeshAgent& a) { return a.GetAcceleration() == 0.0f; }},
        {"radius 0", [](NavMeshAgent& a) { a.SetRadius(0.0f); },
         [](const NavMeshAgent& a) { return a.GetRadius() == 1e-5f; }},
        {"height -2", [](NavMeshAgent& a) { a.SetHeight(-2.0f); },
         [](const NavMeshAgent& a) { return a.GetHeight() == 1e-5f; }},
        {"avoidance type 9", [](NavMeshAgent& a) { a.SetObstacleAvoidanceType(9); },
         [](const NavMeshAgent& a) { return a.GetObstacleAvoidanceType() == 4; }},
        {"avoidance type -1", [](NavMeshAgent& a) { a.SetObstacleAvoidanceType(-1); },
         [](const NavMeshAgent& a) { return a.GetObstacleAvoidanceType() == 4; }},
        {"avoidance type 0", [](NavMeshAgent& a) { a.SetObstacleAvoidanceType(0); },
         [](const NavMeshAgent& a) { return a.GetObstacleAvoidanceType() == 0; }},
    };
    for (const Case& c : cases)
    {
        agent->Reset();
        c.set(*agent);
        EXPECT_TRUE(c.holds(*agent)) << c.name;
    }
}

TEST_F(AgentFixture, OperationsOffTheMeshRefuseWithTheirName)
{
    EXPECT_NE(-1, agent->ManagerHandle());
    EXPECT_FALSE(agent->IsOnNavMesh());
    LogCapture capture;
    EXPECT_FALSE(agent->SetDestination(Vector3f(1, 0, 1)));
    EXPECT_TRUE(std::isinf(agent->GetRemainingDistance()));
    EXPECT_FALSE(agent->Stop());
    EXPECT_EQ(0.0f, agent->GetAreaCost(3));
    EXPECT_EQ(
        1,
        capture.Count(
            "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh."));
    EXPECT_EQ(1, capture.Count("\"GetRemainingDistance\" can only be called"));
    EXPECT_EQ(1, capture.Count("\"Stop\" can only be called"));
    EXPECT_EQ(1, capture.Count("\"GetAreaCost\" can only be called"));
    EXPECT_TRUE(std::isinf(agent->GetDestination().x));
    EXPECT_EQ(2, agent->GetPathStatus());
}

TEST_F(AgentFixture, AgentAndObstacleOnOneObjectWarn)
{
    LogCapture capture;
    core::string error;
    AddComponentByName(*holder, "NavMeshObstacle", &error);
    EXPECT_EQ(1, capture.Count("NavMeshAgent and NavMeshObstacle components are active at the same time."));
}

TEST_F(AgentFixture, StoredFieldsRoundTrip)
{
    agent->SetSpeed(7.0f);
    agent->SetWalkableMask(0x5u);
    agent->SetObstacleAvoidanceType(2);
    const std::vector<uint8_t> bytes = transfer_test::WriteStream(*agent);
    GameObject* other = CreateGameObjectWithComponents("other", "Transform", "NavMeshAgent", nullptr);
    NavMeshAgent* copy = other->QueryComponent<NavMeshAgent>();
    ASSERT_TRUE(transfer_test::ReadStream(bytes, *copy));
    EXPECT_EQ(7.0f, copy->GetSpeed());
    EXPECT_EQ(0x5u, copy->GetWalkableMask());
    EXPECT_EQ(2, copy->GetObstacleAvoidanceType());
    DestroyGameObjectHierarchy(*other);
}

} // namespace
} // namespace Nav
