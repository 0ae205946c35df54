// The seams between the run-time builder, the tile writer, the manager and the carving.
#include <gtest/gtest.h>

#include "Modules/AI/Builder/NavMeshTileBuildJob.h"
#include "Modules/AI/Builder/RuntimeNavMeshBuilder.h"
#include "Modules/AI/Builder/Tests/BuildTestRunner.h"
#include "Modules/AI/Components/NavMeshDataBuild.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Modules/AI/Tests/NavTestMesh.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace Nav
{
namespace
{
int CountPolygons(const NavMesh& mesh)
{
    int n = 0;
    for (int i = 0; i < mesh.GetTileCapacity(); ++i)
        if (const NavMeshDataHeader* h = mesh.GetTile(i)->header)
            n += h->polyCount;
    return n;
}

NavMeshBuildSettings BoxBuildSettings()
{
    NavMeshBuildSettings s;
    s.manualCellSize = 1;
    s.cellSize = 0.25f;
    s.manualTileSize = 1;
    s.tileSize = 32;
    return s;
}

// A 6 x 0.2 x 6 box whose top is at y = 0.1, centred at (3, 0, 3).
NavMeshBuildSource FloorBox()
{
    NavMeshBuildSource src;
    src.shape = kBuildSourceBox;
    src.transform.SetTRS(Vector3f(3, 0, 3), Quaternionf::identity(), Vector3f(1, 1, 1));
    src.size = Vector3f(6, 0.2f, 6);
    return src;
}

TEST(NavWiring, BuildFromABoxSourceGivesASurfaceTheQueriesAnswerOn)
{
    NavMeshManager* manager = GetNavMeshManager();
    ASSERT_NE(nullptr, manager);
    NavMeshDataPtr data = NewTestNavMeshData();
    const int32_t handle = manager->AddNavMeshData(data.get());
    ASSERT_NE(0, handle);

    const NavMeshBuildSource src = FloorBox();
    const MinMaxAABB bounds(Vector3f(-1, -1, -1), Vector3f(7, 1, 7));
    ASSERT_TRUE(UpdateNavMeshData(*data, BoxBuildSettings(), &src, 1, bounds, nullptr));
    ASSERT_FALSE(data->m_NavMeshTiles.empty());
    EXPECT_GT(CountPolygons(*manager->GetInternalNavMesh()), 0);

    QueryFilter filter;
    NavMeshHit hit;
    ASSERT_TRUE(manager->SamplePosition(hit, Vector3f(3, 0.5f, 3), filter, 1.0f));
    EXPECT_NEAR(0.1f, hit.position.y, 0.13f); // on top of the box, within a cell height
    // The walkable top is the box eroded by the agent radius (0.5): its edge lies near z = 5.5.
    EXPECT_TRUE(manager->Raycast(hit, Vector3f(3, 0.1f, 3), Vector3f(3, 0.1f, 10), filter));
    EXPECT_NEAR(5.5f, hit.position.z, 0.3f);
    EXPECT_FALSE(manager->SamplePosition(hit, Vector3f(10, 0.1f, 10), filter, 1.0f));

    // An identical rebuild changes nothing; the surface still answers.
    const size_t tiles = data->m_NavMeshTiles.size();
    ASSERT_TRUE(UpdateNavMeshData(*data, BoxBuildSettings(), &src, 1, bounds, nullptr));
    EXPECT_EQ(tiles, data->m_NavMeshTiles.size());
    EXPECT_TRUE(manager->SamplePosition(hit, Vector3f(3, 0.5f, 3), filter, 1.0f));
    manager->RemoveNavMeshData(handle);
}

TEST(NavWiring, AFailedStageLeavesAHeaderOnlyTileAndIsReported)
{
    TileBuildConfig config;
    ComputeTileBuildConfig(config, BoxBuildSettings(), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(7, 1, 7)));
    std::vector<RuntimeBuildSource> sources(1);
    sources[0].shape = kBuildSourceBox;
    sources[0].transform = FloorBox().transform;
    sources[0].size = FloorBox().size;
    sources[0].boundsMin = Vector3f(0, -0.1f, 0);
    sources[0].boundsMax = Vector3f(6, 0.1f, 6);
    NavMeshBuildSettings settings = BoxBuildSettings();
    settings.agentTypeID = 7;

    std::vector<uint8_t> whole;
    BuildNavMeshTile(whole, 0, 0, config, settings, sources);
    ASSERT_GT(whole.size(), kHeaderOnlyTileSize);

    struct Case
    {
        int failAt;
        bool recordAllocation;
    };
    // Allocation 0 is the polygon mesh record; a later one falls inside a pipeline stage.
    for (const Case& c : {Case{0, true}, Case{6, false}})
    {
        SCOPED_TRACE(c.failAt);
        LogCapture log;
        std::vector<uint8_t> out;
        NavBuildTest::FailingAllocHooks::Install(c.failAt);
        BuildNavMeshTile(out, 0, 0, config, settings, sources);
        NavBuildTest::FailingAllocHooks::Uninstall();
        ASSERT_EQ(kHeaderOnlyTileSize, out.size());
        int32_t fields[5];
        std::memcpy(fields, out.data(), sizeof(fields));
        EXPECT_EQ(static_cast<int32_t>(kNavMeshMagic), fields[0]);
        EXPECT_EQ(kNavMeshVersion, fields[1]);
        EXPECT_EQ(0, fields[2]);
        EXPECT_EQ(0, fields[3]);
        EXPECT_EQ(7, fields[4]);
        EXPECT_TRUE(log.Has("Tile (0, 0) failed at its"));
        EXPECT_EQ(c.recordAllocation, log.Has("at its allocation stage")) << log.Messages();
    }
    // A tile outside the build's voxels is empty without a report.
    LogCapture quiet;
    std::vector<uint8_t> outside;
    BuildNavMeshTile(outside, 5, 5, config, settings, sources);
    EXPECT_EQ(kHeaderOnlyTileSize, outside.size());
    EXPECT_EQ(0, quiet.CountMode(kLogModeWarning));
}

TEST(NavWiring, ACarvingObstacleCutsTheSurfaceAndMovingItAwayRestoresIt)
{
    NavMeshManager* manager = GetNavMeshManager();
    NavMeshDataPtr data = NewTestNavMeshData();
    data->m_NavMeshBuildSettings.cellSize = 0.5f;
    data->m_NavMeshBuildSettings.agentRadius = 0.25f;
    NavMeshTileData tile;
    const std::vector<uint8_t> bytes =
        WriteTestTile(MakeGridMesh(std::vector<std::string>(8, "........"), 2, 0.5f)).bytes;
    tile.m_MeshData.assign(bytes.begin(), bytes.end());
    data->m_NavMeshTiles.push_back(std::move(tile));
    const int32_t handle = manager->AddNavMeshData(data.get());
    ASSERT_NE(0, handle);
    const int baked = CountPolygons(*manager->GetInternalNavMesh());
    ASSERT_EQ(64, baked);

    GameObject* holder = CreateGameObjectWithComponents("carver", "Transform", "NavMeshObstacle", nullptr);
    NavMeshObstacle* obstacle = holder->QueryComponent<NavMeshObstacle>();
    Transform* transform = holder->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(4, 0, 4));
    obstacle->SetCarving(true);
    manager->UpdateCarvingObstacles();
    manager->UpdateCarving(); // outside play mode the results are applied at once

    QueryFilter filter;
    NavMeshHit hit;
    EXPECT_NE(-1, obstacle->CarveHandle());
    EXPECT_FALSE(manager->SamplePosition(hit, Vector3f(4, 0, 4), filter, 0.2f));
    EXPECT_TRUE(manager->SamplePosition(hit, Vector3f(1, 0, 1), filter, 0.2f));

    transform->SetPosition(Vector3f(20, 0, 20)); // off the surface: moving, no longer carving
    manager->UpdateCarvingObstacles();
    manager->UpdateCarving();
    EXPECT_TRUE(obstacle->IsMoving());
    EXPECT_EQ(-1, obstacle->CarveHandle());
    EXPECT_EQ(baked, CountPolygons(*manager->GetInternalNavMesh()));
    EXPECT_TRUE(manager->SamplePosition(hit, Vector3f(4, 0, 4), filter, 0.2f));

    DestroyGameObjectHierarchy(*holder);
    manager->RemoveNavMeshData(handle);
}

} // namespace
} // namespace Nav
