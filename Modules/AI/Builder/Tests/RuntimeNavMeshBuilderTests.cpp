// Preparation of run-time builds: configuration, tile grid, source culling and the tile hashes that
// decide what is rebuilt.
#include "Modules/AI/Builder/RuntimeNavMeshBuilder.h"

#include "Modules/AI/Builder/Tests/BuildSourceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{

using NavBuildTest::BoxSource;
using NavBuildTest::TileSettings;

using Nav::NavMeshBuildSource;
using TileSet = std::set<std::pair<int32_t, int32_t>>;

const MinMaxAABB kRequested(Vector3f(0, -5, 0), Vector3f(40, 5, 40));

struct Prepared
{
    Nav::RuntimeNavMeshBuilder builder;
    bool ok = false;
    Prepared(const std::vector<NavMeshBuildSource>& sources, const std::vector<Hash128>& existing,
             Nav::NavMeshSourceGeometry* geometry = nullptr,
             Nav::NavMeshBuildSettings settings = TileSettings())
    {
        builder.Initialize(sources.data(), static_cast<int>(sources.size()), Vector3f::zero,
                           Quaternionf::identity(), geometry, kRequested);
        ok = builder.Prepare(settings, kRequested, existing);
    }
    TileSet Tiles() const { return TileSet(builder.TilesToBuild().begin(), builder.TilesToBuild().end()); }
};

TEST(NavRuntimeBuilder, ConfigurationTable)
{
    struct Case
    {
        const char* name;
        float cellSize, slope, boundsHeight;
        float cs, ch, walkableSlope;
    };
    const Case cases[] = {
        {"defaults", 0.25f, 45, 10, 0.25f, 0.125f, 45},
        // ch = cs / 2 would give (2 + 0.4) / 0.005 = 480 cells of agent height and climb: capped to 255.
        {"cell size floor", 0.001f, 0, 10, 0.01f, 2.4f / 255.0f, 0.1f},
        {"slope cap", 0.25f, 120, 10, 0.25f, 0.125f, 90},
        {"tall scene keeps heights in 16 bits", 0.25f, 45, 20000, 0.25f, 20000.0f / 65535.0f, 45},
    };
    for (const Case& c : cases)
    {
        Nav::NavMeshBuildSettings s = TileSettings();
        s.cellSize = c.cellSize;
        s.agentSlope = c.slope;
        Nav::TileBuildConfig config;
        Nav::ComputeTileBuildConfig(config, s,
                                    MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, c.boundsHeight, 10)));
        EXPECT_FLOAT_EQ(config.cs, c.cs) << c.name;
        EXPECT_FLOAT_EQ(config.ch, c.ch) << c.name;
        EXPECT_FLOAT_EQ(config.walkableSlopeAngle, c.walkableSlope) << c.name;
        EXPECT_LT(config.walkableClimb, std::max(config.walkableHeight, 1)) << c.name;
        EXPECT_EQ(config.borderSize, config.walkableRadius + 3) << c.name;
    }
}

TEST(NavRuntimeBuilder, TileGridAndOversizedGrids)
{
    Nav::TileBuildConfig config;
    Nav::ComputeTileBuildConfig(config, TileSettings(), MinMaxAABB(Vector3f(-1, 0, 3), Vector3f(17, 1, 9)));
    std::vector<std::pair<int32_t, int32_t>> tiles;
    ASSERT_TRUE(Nav::ComputeTileGrid(tiles, config));
    // x from floor(-1/8) = -1 to floor(17/8) = 2, z from 0 to 1; rows of z, x inner.
    ASSERT_EQ(tiles.size(), 8u);
    EXPECT_EQ(tiles.front(), std::make_pair(-1, 0));
    EXPECT_EQ(tiles[1], std::make_pair(0, 0));
    EXPECT_EQ(tiles.back(), std::make_pair(2, 1));

    // 1e6 units of 0.01-unit tiles each way: 1e16 tiles, counted without overflow and refused.
    Nav::NavMeshBuildSettings tiny = TileSettings();
    tiny.cellSize = 0.01f;
    tiny.tileSize = 1;
    Nav::ComputeTileBuildConfig(config, tiny, MinMaxAABB(Vector3f(-5e5f, 0, -5e5f), Vector3f(5e5f, 1, 5e5f)));
    EXPECT_FALSE(Nav::ComputeTileGrid(tiles, config));
    EXPECT_TRUE(tiles.empty());
}

TEST(NavRuntimeBuilder, IdenticalRebuildBuildsNothingAndAMovedSourceOnlyItsTiles)
{
    const NavMeshBuildSource floor = BoxSource(Vector3f(20, -0.5f, 20), Vector3f(40, 1, 40));
    const NavMeshBuildSource crate = BoxSource(Vector3f(4, -0.5f, 4), Vector3f(1, 1, 1));
    Prepared first({floor, crate}, {});
    ASSERT_TRUE(first.ok);
    // The grid runs to floor(40 / 8) = 5: 6 x 6 tiles, of which the last row and column hold no voxel.
    ASSERT_EQ(first.builder.TilesToBuild().size(), 25u);
    EXPECT_FLOAT_EQ(first.builder.ProgressStep(), 1.0f / 36.0f);
    const std::vector<Hash128> stored = first.builder.TileHashes();

    Prepared same({floor, crate}, stored);
    ASSERT_TRUE(same.ok);
    EXPECT_TRUE(same.builder.TilesToBuild().empty());
    EXPECT_TRUE(same.builder.RemovedTiles().empty());

    // The crate moves from tile (0, 0) to tile (2, 2): those two tiles are rebuilt, their old versions go.
    const NavMeshBuildSource moved = BoxSource(Vector3f(20, -0.5f, 20), Vector3f(1, 1, 1));
    Prepared after({floor, moved}, stored);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.Tiles(), (TileSet{{0, 0}, {2, 2}}));
    std::vector<int32_t> expectedRemoved;
    for (size_t i = 0; i < first.builder.TilesToBuild().size(); ++i)
    {
        const auto& t = first.builder.TilesToBuild()[i];
        if (t == std::make_pair(0, 0) || t == std::make_pair(2, 2))
            expectedRemoved.push_back(static_cast<int32_t>(i));
    }
    EXPECT_EQ(after.builder.RemovedTiles(), expectedRemoved);
}

TEST(NavRuntimeBuilder, SourcesOutsideTheBoundsEmptyTheData)
{
    Prepared first({BoxSource(Vector3f(20, -0.5f, 20), Vector3f(40, 1, 40))}, {});
    ASSERT_TRUE(first.ok);
    Prepared outside({BoxSource(Vector3f(100, 0, 100), Vector3f(1, 1, 1))}, first.builder.TileHashes());
    ASSERT_TRUE(outside.ok);
    EXPECT_TRUE(outside.builder.TilesToBuild().empty());
    EXPECT_EQ(outside.builder.RemovedTiles().size(), first.builder.TileHashes().size());
    EXPECT_TRUE(outside.builder.Sources().empty());
}

class TestGeometry : public Nav::NavMeshSourceGeometry
{
  public:
    float lift = 0.0f;
    Nav::NavMeshSourceMeshData* AcquireMesh(int32_t instanceID, bool& readable, std::string& name) override
    {
        if (instanceID == 0)
            return nullptr;
        readable = instanceID != 2;
        name = "crate";
        auto* mesh = new Nav::NavMeshSourceMeshData();
        mesh->positions = {Vector3f(0, lift, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)};
        mesh->triangles = {0, 1, 2};
        mesh->indexBytes = {0, 0, 1, 0, 2, 0};
        mesh->localBounds = AABB(Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0.5f, 0.5f));
        return mesh;
    }
    void AcquireTerrainPatches(int32_t, const Vector3f&, const MinMaxAABB&,
                               std::vector<Nav::NavMeshSourceMeshData*>&) override
    {
    }
};

TEST(NavRuntimeBuilder, MeshSourcesAreResolvedAndHashedByTheirGeometry)
{
    NavMeshBuildSource mesh;
    mesh.transform.SetTR(Vector3f(4, 0, 4), Quaternionf::identity());
    mesh.shape = Nav::kBuildSourceMesh;
    NavMeshBuildSource missing = mesh, unreadable = mesh, good = mesh;
    missing.instanceID = 0;
    unreadable.instanceID = 2;
    good.instanceID = 7;

    Prepared none({missing, unreadable}, {});
    EXPECT_TRUE(none.builder.Sources().empty());
    Prepared noGeometry({good}, {});
    EXPECT_TRUE(noGeometry.builder.Sources().empty());

    TestGeometry geometry;
    Prepared built({missing, good, unreadable}, {}, &geometry);
    ASSERT_TRUE(built.ok);
    ASSERT_EQ(built.builder.Sources().size(), 1u);
    ASSERT_EQ(built.builder.TilesToBuild().size(), 1u);
    // The same mesh with one vertex lifted hashes differently: the tile is rebuilt.
    geometry.lift = 0.25f;
    Prepared lifted({good}, built.builder.TileHashes(), &geometry);
    EXPECT_EQ(lifted.builder.TilesToBuild().size(), 1u);
    EXPECT_EQ(lifted.builder.RemovedTiles(), std::vector<int32_t>{0});
}

} // namespace
