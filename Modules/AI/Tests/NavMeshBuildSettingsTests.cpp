#include <gtest/gtest.h>

#include <functional>

#include "Modules/AI/NavMesh/HeightMeshQuery.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Runtime/Math/AABB.h"

namespace Nav
{
namespace
{
struct ValidationCase
{
    const char* name;
    std::function<void(NavMeshBuildSettings&)> change;
    std::vector<const char*> messages; // expected, in order (prefixes)
    std::function<void(const NavMeshBuildSettings&)> check;
};

bool SameSettings(const NavMeshBuildSettings& a, const NavMeshBuildSettings& b)
{
    return a.agentTypeID == b.agentTypeID && a.agentRadius == b.agentRadius &&
           a.agentHeight == b.agentHeight && a.agentSlope == b.agentSlope && a.agentClimb == b.agentClimb &&
           a.ledgeDropHeight == b.ledgeDropHeight && a.maxJumpAcrossDistance == b.maxJumpAcrossDistance &&
           a.minRegionArea == b.minRegionArea && a.manualCellSize == b.manualCellSize &&
           a.cellSize == b.cellSize && a.manualTileSize == b.manualTileSize && a.tileSize == b.tileSize &&
           a.accuratePlacement == b.accuratePlacement && a.debug.m_Flags == b.debug.m_Flags;
}

TEST(NavMeshBuildSettings, ValidationClampsAndReports)
{
    const ValidationCase cases[] = {
        {"defaults",
         [](NavMeshBuildSettings&) {},
         {},
         [](const NavMeshBuildSettings& s)
         {
             EXPECT_FLOAT_EQ(0.5f * 2.0f / 6.0f, s.cellSize);
             EXPECT_EQ(256, s.tileSize);
         }},
        {"tiny radius",
         [](NavMeshBuildSettings& s)
         {
             s.agentRadius = 0.01f;
             s.agentHeight = 900.0f;
         },
         {"The agent radius you've set is really small"},
         [](const NavMeshBuildSettings& s) { EXPECT_FLOAT_EQ(0.05f, s.agentRadius); }},
        {"negative radius, manual cells",
         [](NavMeshBuildSettings& s)
         {
             s.manualCellSize = 1;
             s.agentRadius = -1.0f;
             s.cellSize = 0.1f;
         },
         {"The agent radius must be larger than 0.",
          "The number of voxels per agent radius is too small. The agent may not avoid walls and ledges "
          "properly. "
          "Consider using a voxel size less than 0.0000 (2 voxels per agent radius)."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(0.0f, s.agentRadius); }},
        {"climb above height",
         [](NavMeshBuildSettings& s) { s.agentClimb = 3.0f; },
         {"Step height should be less than agent height.\nClamping step height to 2.0 internally when "
          "baking."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(2.0f - 1.1920929e-7f, s.agentClimb); }},
        {"steep slope",
         [](NavMeshBuildSettings& s)
         {
             s.agentSlope = 70.0f;
             s.agentClimb = 1.9f;
         },
         {"The maximum slope should be set to less than 60.0 degrees to prevent NavMesh build artifacts on "
          "slopes."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(70.0f, s.agentSlope); }},
        {"manual tile 8",
         [](NavMeshBuildSettings& s)
         {
             s.manualTileSize = 1;
             s.tileSize = 8;
         },
         {"Tile size must be in range 16 - 1024."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(16, s.tileSize); }},
        {"manual tile 5000",
         [](NavMeshBuildSettings& s)
         {
             s.manualTileSize = 1;
             s.tileSize = 5000;
         },
         {"Tile size must be in range 16 - 1024."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(1024, s.tileSize); }},
        {"manual cell 0.001",
         [](NavMeshBuildSettings& s)
         {
             s.manualCellSize = 1;
             s.cellSize = 0.001f;
         },
         {"The voxel size must be larger than 0.0100.",
          "The number of voxels per agent height is too high. This will reduce the accuracy of the navmesh. "
          "Consider "
          "using voxel size of at least 0.0160.",
          "The number of voxels per agent radius is too high. It can cause excessive build times. Consider "
          "using voxel "
          "size closer to 0.0625 (8 voxels per radius).",
          "The NavMesh may not be generated properly as the ratio between Agent size and voxel size is "
          "large."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(0.01f, s.cellSize); }},
    };
    AABB bounds;
    bounds.m_Extent = Vector3f(10.0f, 5.0f, 10.0f);
    for (const ValidationCase& c : cases)
    {
        NavMeshBuildSettings in;
        c.change(in);
        NavMeshBuildSettings withReport, withoutReport;
        std::vector<core::string> report;
        ValidateBuildSettings(withReport, &report, in, bounds);
        ValidateBuildSettings(withoutReport, nullptr, in, bounds);
        EXPECT_TRUE(SameSettings(withReport, withoutReport)) << c.name;
        ASSERT_EQ(c.messages.size(), report.size())
            << c.name << ": " << (report.empty() ? "" : report[0].c_str());
        for (size_t i = 0; i < report.size(); ++i)
            EXPECT_EQ(0u, report[i].find(c.messages[i])) << c.name << ": " << report[i].c_str();
        c.check(withReport);
    }
}

HeightMeshData FlatSquare(float y)
{
    HeightMeshData mesh;
    for (const Vector3f& v : {Vector3f(0, y, 0), Vector3f(0, y, 4), Vector3f(4, y, 4), Vector3f(4, y, 0)})
        mesh.m_Vertices.push_back(v);
    for (int i : {0, 1, 2, 0, 2, 3})
        mesh.m_Indices.push_back(i);
    HeightMeshBVNode root, a, b;
    root.min = Vector3f(0, y, 0);
    root.max = Vector3f(4, y, 4);
    root.i = -3;
    a = root;
    a.i = 0;
    a.n = 1;
    b = root;
    b.i = 1;
    b.n = 1;
    mesh.m_Nodes.push_back(root);
    mesh.m_Nodes.push_back(a);
    mesh.m_Nodes.push_back(b);
    mesh.m_Bounds.m_Center = Vector3f(2, y, 2);
    mesh.m_Bounds.m_Extent = Vector3f(2, 0, 2);
    return mesh;
}

float gTerrainY = 0.0f;
bool FlatTerrain(int, const Vector3f&, const Vector3f&, float& h)
{
    h = gTerrainY;
    return true;
}

TEST(HeightMeshQuery, HeightsFromMeshesAndTerrains)
{
    HeightMeshQuery query;
    HeightMeshQuery::HeightMeshes none;
    query.SetHeightData(1, &none, nullptr, 0.2f, 0.4f);
    EXPECT_FALSE(query.HasHeightData(1));

    HeightMeshQuery::HeightMeshes meshes{FlatSquare(1.0f)};
    query.SetHeightData(1, &meshes, nullptr, 0.0f, 0.4f);
    Vector3f p(1, 1.0f, 1); // exactly on the mesh: found
    EXPECT_TRUE(query.GetHeight(p));
    EXPECT_FLOAT_EQ(1.0f, p.y);
    p = Vector3f(1, 0.7f, 1); // the mesh is 0.3 above, within the climb
    EXPECT_TRUE(query.GetHeight(p));
    EXPECT_FLOAT_EQ(1.0f, p.y);
    p = Vector3f(1, 0.5f, 1); // 0.5 above: out of reach
    EXPECT_FALSE(query.GetHeight(p));
    EXPECT_FLOAT_EQ(0.5f, p.y);
    p = Vector3f(4.0005f, 2.0f, 1); // within the 0.001 column of the edge (cellSize 0 gives 0.001)
    EXPECT_TRUE(query.GetHeight(p));

    // Terrain below too: the nearer height wins, the terrain on a tie.
    dynamic_array<HeightmapData> maps(kMemDynamicArray);
    maps.push_back(HeightmapData());
    query.SetHeightData(2, nullptr, &maps, 0.2f, 0.4f);
    SetTerrainHeightFunction(&FlatTerrain);
    gTerrainY = 1.05f;
    p = Vector3f(1, 1.1f, 1);
    EXPECT_TRUE(query.GetHeight(p));
    EXPECT_FLOAT_EQ(1.05f, p.y);
    gTerrainY = 1.0f;
    p = Vector3f(1, 1.0f, 1); // terrain exactly at the point is not below it; the mesh is found
    EXPECT_TRUE(query.GetHeight(p));
    SetTerrainHeightFunction(nullptr);
    query.RemoveHeightData(1);
    query.RemoveHeightData(2);
    p = Vector3f(1, 1.0f, 1);
    EXPECT_FALSE(query.GetHeight(p));
}

TEST(HeightMeshQuery, UnsoundHeightMeshesAreLeftOut)
{
    const std::function<void(HeightMeshData&)> damages[] = {
        [](HeightMeshData& m) { m.m_Indices[4] = 9; },     [](HeightMeshData& m) { m.m_Indices[0] = -1; },
        [](HeightMeshData& m) { m.m_Indices.pop_back(); }, [](HeightMeshData& m) { m.m_Nodes[2].n = 5; },
        [](HeightMeshData& m) { m.m_Nodes[0].i = -9; },
    };
    for (const auto& damage : damages)
    {
        HeightMeshQuery::HeightMeshes meshes{FlatSquare(1.0f)};
        damage(meshes[0]);
        EXPECT_FALSE(IsHeightMeshSound(meshes[0]));
        HeightMeshQuery query;
        query.SetHeightData(1, &meshes, nullptr, 0.2f, 0.4f);
        Vector3f p(1, 1.0f, 1);
        EXPECT_FALSE(query.GetHeight(p));
    }
}

} // namespace
} // namespace Nav
