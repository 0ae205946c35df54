#include <gtest/gtest.h>

#include <cmath>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace Nav
{
namespace
{
class ObstacleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        holder = CreateGameObjectWithComponents("obstacle", "Transform", "NavMeshObstacle", nullptr);
        obstacle = holder->QueryComponent<NavMeshObstacle>();
        ASSERT_NE(nullptr, obstacle);
        transform = holder->QueryComponent<Transform>();
    }
    void TearDown() override { DestroyGameObjectHierarchy(*holder); }
    GameObject* holder = nullptr;
    NavMeshObstacle* obstacle = nullptr;
    Transform* transform = nullptr;
};

TEST_F(ObstacleFixture, RegistersAndCarvesOnceInItsFirstFrame)
{
    EXPECT_NE(-1, obstacle->ManagerHandle());
    EXPECT_NE(nullptr, GetNavMeshManager()->GetInternalNavMesh()); // an obstacle makes the mesh
    const int32_t before = obstacle->GetVersion();
    obstacle->UpdateState(0.02f);
    EXPECT_EQ(before + 1, obstacle->GetVersion());
    obstacle->MarkTransformChanged();
    obstacle->UpdateState(0.02f);
    EXPECT_EQ(before + 1, obstacle->GetVersion()); // nothing moved
}

TEST_F(ObstacleFixture, MovingThenStationaryAfterTheTimeToStationary)
{
    obstacle->UpdateState(0.02f);
    const int32_t base = obstacle->GetVersion();
    transform->SetPosition(Vector3f(0.5f, 0, 0)); // beyond the 0.1 threshold
    obstacle->MarkTransformChanged();
    obstacle->UpdateState(0.1f);
    EXPECT_TRUE(obstacle->IsMoving());
    EXPECT_EQ(base + 1, obstacle->GetVersion());
    for (int i = 0; i < 5; ++i) // 0.5 s without moving
    {
        obstacle->MarkTransformChanged();
        obstacle->UpdateState(0.1f);
        EXPECT_TRUE(obstacle->IsMoving());
    }
    obstacle->MarkTransformChanged();
    obstacle->UpdateState(0.1f); // past 0.5 s
    EXPECT_FALSE(obstacle->IsMoving());
    EXPECT_EQ(base + 2, obstacle->GetVersion());
}

TEST_F(ObstacleFixture, TheManagerSeesMovesThroughTheTransformChanges)
{
    NavMeshManager* manager = GetNavMeshManager();
    manager->UpdateCarvingObstacles(); // first frame: the forced update
    const int32_t base = obstacle->GetVersion();
    manager->UpdateCarvingObstacles();
    EXPECT_EQ(base, obstacle->GetVersion()); // nothing changed
    transform->SetPosition(Vector3f(0, 0, 1.0f));
    manager->UpdateCarvingObstacles();
    EXPECT_EQ(base + 1, obstacle->GetVersion());
    EXPECT_TRUE(obstacle->IsMoving());
}

TEST_F(ObstacleFixture, SmallRotationOfALargeObstacleCountsAsMovement)
{
    obstacle->SetSize(Vector3f(20, 2, 20));
    obstacle->UpdateState(0.02f);
    const int32_t base = obstacle->GetVersion();
    transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.02f)); // 0.02 rad x |(10,1,10)| > 0.1
    obstacle->MarkTransformChanged();
    obstacle->UpdateState(0.02f);
    EXPECT_EQ(base + 1, obstacle->GetVersion());
}

TEST_F(ObstacleFixture, SizeSettersAndCarveShape)
{
    obstacle->SetHeight(4.0f);
    EXPECT_EQ(2.0f, obstacle->GetExtents().y);
    EXPECT_EQ(4.0f, obstacle->GetSize().y);
    obstacle->SetRadius(0.0f);
    EXPECT_EQ(1e-5f, obstacle->GetExtents().x);
    obstacle->SetHeight(0.0f);
    EXPECT_EQ(0.5e-5f, obstacle->GetExtents().y);

    obstacle->SetSize(Vector3f(2, 2, 4));
    transform->SetPosition(Vector3f(10, 0, 0));
    const float h = std::sqrt(0.5f);
    transform->SetRotation(Quaternionf(0, h, 0, h)); // a quarter turn about y
    NavMeshObstacleCarveShape shape;
    obstacle->GetCarveShape(shape);
    EXPECT_EQ(kObstacleShapeBox, shape.shape);
    EXPECT_NEAR(10.0f, shape.center.x, 1e-5f);
    EXPECT_NEAR(8.0f, shape.boundsMin.x, 1e-5f); // the long z extent now lies along x
    EXPECT_NEAR(-1.0f, shape.boundsMin.z, 1e-5f);
}

} // namespace
} // namespace Nav
