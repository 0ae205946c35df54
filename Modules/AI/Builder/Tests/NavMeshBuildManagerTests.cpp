// Synchronous and asynchronous run-time builds over a test target whose tiles are plain byte arrays, with
// a test tile builder that writes each tile's coordinates.
#include "Modules/AI/Builder/NavMeshBuildManager.h"
#include "Runtime/Jobs/JobSystem.h"

#include "Modules/AI/Builder/Tests/BuildSourceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using NavBuildTest::BoxSource;
using NavBuildTest::TileSettings;

using Nav::NavMeshBuildSource;

class TestTarget : public Nav::NavMeshBuildTarget
{
  public:
    std::vector<Nav::NavMeshBuiltTile> tiles;
    int applies = 0;
    std::vector<int32_t> lastRemoved;
    size_t lastAdded = 0;

    void GetTileHashes(std::vector<Hash128>& out) const override
    {
        out.clear();
        for (const Nav::NavMeshBuiltTile& t : tiles)
            out.push_back(t.hash);
    }
    Vector3f GetPosition() const override { return Vector3f::zero; }
    Quaternionf GetRotation() const override { return Quaternionf::identity(); }
    void ApplyBuild(const std::vector<int32_t>& removed, std::vector<Nav::NavMeshBuiltTile>& added,
                    const MinMaxAABB&, const Nav::NavMeshBuildSettings&) override
    {
        ++applies;
        lastRemoved = removed;
        lastAdded = added.size();
        for (size_t k = removed.size(); k-- > 0;)
            tiles.erase(tiles.begin() + removed[k]);
        for (Nav::NavMeshBuiltTile& t : added)
            tiles.push_back(std::move(t));
    }
};

void WriteCoordinates(std::vector<uint8_t>& out, int32_t x, int32_t z, const Nav::TileBuildConfig&,
                      const Nav::NavMeshBuildSettings&, const std::vector<Nav::RuntimeBuildSource>&)
{
    out.resize(8);
    std::memcpy(out.data(), &x, 4);
    std::memcpy(out.data() + 4, &z, 4);
}

const MinMaxAABB kBounds(Vector3f(0, -5, 0), Vector3f(40, 5, 40));

class NavMeshBuildManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override { Nav::SetNavMeshTileBuildFunction(WriteCoordinates); }
    void TearDown() override { Nav::SetNavMeshTileBuildFunction(nullptr); }
    std::vector<NavMeshBuildSource> scene = {BoxSource(Vector3f(20, -0.5f, 20), Vector3f(40, 1, 40)),
                                             BoxSource(Vector3f(4, -0.5f, 4), Vector3f(1, 1, 1))};
};

TEST_F(NavMeshBuildManagerTest, SynchronousRebuilds)
{
    TestTarget target;
    ASSERT_TRUE(Nav::UpdateNavMeshData(target, TileSettings(), scene.data(), 2, kBounds, nullptr));
    ASSERT_EQ(target.tiles.size(), 25u);
    EXPECT_EQ(target.tiles[0].data.size(), 8u);

    // Identical input: nothing is built or applied.
    ASSERT_TRUE(Nav::UpdateNavMeshData(target, TileSettings(), scene.data(), 2, kBounds, nullptr));
    EXPECT_EQ(target.applies, 1);

    // The crate moves from tile (0, 0) to (2, 2): two tiles go, two come.
    scene[1] = BoxSource(Vector3f(20, -0.5f, 20), Vector3f(1, 1, 1));
    ASSERT_TRUE(Nav::UpdateNavMeshData(target, TileSettings(), scene.data(), 2, kBounds, nullptr));
    EXPECT_EQ(target.applies, 2);
    EXPECT_EQ(target.lastRemoved.size(), 2u);
    EXPECT_EQ(target.lastAdded, 2u);
    EXPECT_EQ(target.tiles.size(), 25u);
}

TEST_F(NavMeshBuildManagerTest, AsynchronousBuildsOnTheBuilderThread)
{
    InitializeJobSystemWithWorkers(2);
    {
        TestTarget target;
        Nav::NavMeshBuildManager manager;
        Nav::NavMeshBuildOperation* first =
            Nav::UpdateNavMeshDataAsync(manager, target, TileSettings(), scene.data(), 2, kBounds, nullptr);
        EXPECT_FALSE(first->IsDone());
        // A second request for the same data cancels the first.
        Nav::NavMeshBuildOperation* second =
            Nav::UpdateNavMeshDataAsync(manager, target, TileSettings(), scene.data(), 2, kBounds, nullptr);
        EXPECT_EQ(manager.PendingCount(), 2u);
        manager.Sync();
        manager.Update();
        EXPECT_EQ(manager.PendingCount(), 0u);
        EXPECT_TRUE(first->IsDone());
        EXPECT_TRUE(second->IsDone());
        EXPECT_EQ(first->GetProgress(), 1.0f);
        EXPECT_EQ(target.applies, 1);
        EXPECT_EQ(target.tiles.size(), 25u);
        first->Release();
        second->Release();

        // Cancelling twice, or a target with nothing pending, changes nothing more.
        Nav::NavMeshBuildOperation* third =
            Nav::UpdateNavMeshDataAsync(manager, target, TileSettings(), scene.data(), 2,
                                        MinMaxAABB(Vector3f(100, 0, 100), Vector3f(110, 1, 110)), nullptr);
        manager.Cancel(&target);
        manager.Cancel(&target);
        TestTarget other;
        manager.Cancel(&other);
        manager.Sync();
        manager.Update();
        EXPECT_TRUE(third->IsDone());
        EXPECT_EQ(target.applies, 1);
        third->Release();

        // An operation left pending when the manager goes is released with it.
        Nav::UpdateNavMeshDataAsync(manager, target, TileSettings(), scene.data(), 2, kBounds, nullptr)
            ->Release();
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

} // namespace
