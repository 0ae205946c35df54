#include <gtest/gtest.h>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"

namespace Nav
{
namespace
{
// Two islands (x 0..2 and 3..5) loaded into the engine's manager, and a link between two end objects.
class OffMeshLinkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetNavMeshManager();
        ASSERT_NE(nullptr, manager);
        data = NewTestNavMeshData();
        data->m_NavMeshBuildSettings.cellSize = 0.5f;
        data->m_NavMeshBuildSettings.tileSize = 10;
        NavMeshTileData tile;
        const std::vector<uint8_t> blob = WriteTestTile(MakeGridMesh({"..#.."}, 2, 0.5f)).bytes;
        tile.m_MeshData.assign(blob.begin(), blob.end());
        data->m_NavMeshTiles.push_back(std::move(tile));
        handle = manager->AddNavMeshData(data.get());
        ASSERT_NE(0, handle);
        start = CreateGameObjectWithComponents("start", "Transform", nullptr);
        end = CreateGameObjectWithComponents("end", "Transform", nullptr);
        start->QueryComponent<Transform>()->SetPosition(Vector3f(1.8f, 0, 0.5f));
        end->QueryComponent<Transform>()->SetPosition(Vector3f(3.2f, 0, 0.5f));
        holder = CreateGameObjectWithComponents("link", "Transform", "OffMeshLink", nullptr);
        link = holder->QueryComponent<OffMeshLink>();
        ASSERT_NE(nullptr, link);
        link->SetStartTransform(start->QueryComponent<Transform>());
        link->SetEndTransform(end->QueryComponent<Transform>());
    }
    void TearDown() override
    {
        DestroyGameObjectHierarchy(*holder);
        DestroyGameObjectHierarchy(*start);
        DestroyGameObjectHierarchy(*end);
        manager->RemoveNavMeshData(handle);
    }
    NavMeshManager* manager = nullptr;
    NavMeshDataPtr data;
    int32_t handle = 0;
    GameObject* start = nullptr;
    GameObject* end = nullptr;
    GameObject* holder = nullptr;
    OffMeshLink* link = nullptr;
};

TEST_F(OffMeshLinkFixture, BuildsItsConnectionAndRebuildsOnlyPastTheThreshold)
{
    EXPECT_NE(-1, link->ManagerHandle());
    manager->Update(); // registration asked for a rebuild
    const NavMeshPolyRef first = link->GetLinkHandle();
    ASSERT_NE(0u, first);
    EXPECT_EQ(link->GetInstanceID(), manager->GetPolygonOwner(first));
    EXPECT_FLOAT_EQ(0.4f, link->GetUpdateThreshold()); // min(radius 0.5, climb 0.4)

    link->SetAutoUpdatePositions(true);
    start->QueryComponent<Transform>()->SetPosition(Vector3f(1.6f, 0, 0.5f));
    link->UpdateMovedPositions();
    EXPECT_EQ(first, link->GetLinkHandle()); // 0.2 moved: below the threshold
    start->QueryComponent<Transform>()->SetPosition(Vector3f(1.1f, 0, 0.5f));
    link->UpdateMovedPositions();
    EXPECT_NE(first, link->GetLinkHandle());
    EXPECT_NEAR(1.1f, link->GetLastStartPosition().x, 1e-5f);

    // Area 1 removes the connection, area 0 brings it back; areas past 31 are refused.
    link->SetArea(1);
    EXPECT_EQ(0u, link->GetLinkHandle());
    link->SetArea(0);
    EXPECT_NE(0u, link->GetLinkHandle());
    LogCapture capture;
    link->SetArea(40);
    EXPECT_EQ(0u, link->GetArea());
    EXPECT_EQ(1, capture.Count("outside the range 0 to 31"));

    // Deactivation masks the connection; the manager reports it unusable by any filter.
    link->SetActivated(false);
    EXPECT_EQ(0u, manager->GetInternalNavMesh()->GetPolyFlags(link->GetLinkHandle()));
    link->SetActivated(true);
    EXPECT_EQ(1u, manager->GetInternalNavMesh()->GetPolyFlags(link->GetLinkHandle()));
}

TEST_F(OffMeshLinkFixture, ComponentKeepsTheMeshAndLeavesWithItsConnection)
{
    link->UpdatePositions();
    const NavMeshPolyRef ref = link->GetLinkHandle();
    ASSERT_NE(0u, ref);
    holder->Deactivate(kNormalDeactivate);
    EXPECT_EQ(-1, link->ManagerHandle());
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh()->GetOffMeshConnectionByRef(ref));
}

} // namespace
} // namespace Nav
