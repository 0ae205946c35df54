// The carving scheduler over a test host: two surfaces holding the baked slab tile, one at the origin and
// one moved 20 units along x, and obstacles whose shapes the tests move.
#include "Modules/AI/Carving/NavMeshCarving.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Modules/AI/Carving/Tests/CarveTestSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using namespace NavCarveTest;

class TestHost : public Nav::NavMeshCarvingHost
{
  public:
    std::vector<std::string> calls;
    std::map<int, std::vector<uint8_t>> carved; // surface -> last carved bytes

    ~TestHost() override = default;
    void CollectTileBounds(std::vector<TileBounds>& out) override
    {
        const auto* header = reinterpret_cast<const Nav::NavMeshDataHeader*>(BakedSlab().data());
        const MinMaxAABB bounds{Vector3f(header->bmin), Vector3f(header->bmax)};
        out = {{bounds, 0, 0}, {bounds, 1, 0}};
    }
    bool GetTileData(int32_t, int32_t, const uint8_t*& data, size_t& size) override
    {
        data = BlobBytes(BakedSlab());
        size = BakedSlab().size() * 4;
        return true;
    }
    bool GetSurfaceSettings(int32_t, SurfaceSettings& settings) override
    {
        settings = {kAgentHeight, kAgentRadius, kCellSize};
        return true;
    }
    bool GetSurfaceTransform(int32_t surface, Vector3f& position, Quaternionf& rotation) override
    {
        position = Vector3f(surface == 1 ? 20.0f : 0.0f, 0, 0);
        rotation = Quaternionf::identity();
        return true;
    }
    void RemoveTile(int32_t surface, int32_t) override
    {
        calls.push_back("remove " + std::to_string(surface));
    }
    void RestoreTile(int32_t surface, int32_t) override
    {
        calls.push_back("restore " + std::to_string(surface));
    }
    void AddCarvedTile(int32_t surface, int32_t, uint8_t* data, int32_t size) override
    {
        calls.push_back("add " + std::to_string(surface));
        carved[surface].assign(data, data + size);
        VELMO_FREE(kMemAI, data);
    }
};

class TestObstacle : public Nav::NavMeshCarveObstacle
{
  public:
    explicit TestObstacle(const Vector3f& centre, const Vector3f& extents = Vector3f(0.5f, 1, 0.5f))
        : m_shape(Box(centre, extents))
    {
    }
    void MoveTo(const Vector3f& centre)
    {
        m_shape = Box(centre, m_shape.extents);
        ++m_version;
    }
    int32_t GetCarveVersion() const override { return m_version; }
    void GetCarveShape(Nav::NavMeshObstacleCarveShape& shape) const override { shape = m_shape; }

  private:
    Nav::NavMeshObstacleCarveShape m_shape;
    int32_t m_version = 0;
};

std::vector<std::string> Pass(Nav::NavMeshCarving& carving, TestHost& host)
{
    host.calls.clear();
    carving.PrepareCarving();
    carving.ScheduleCarving();
    carving.ApplyCarveResults();
    return host.calls;
}

using Calls = std::vector<std::string>;

TEST(NavMeshCarving, PassesFollowObstacles)
{
    TestHost host;
    Nav::NavMeshCarving carving(host);
    TestObstacle obstacle(Vector3f(5, 0.5f, 5));
    int32_t handle = -1;
    carving.AddObstacle(&obstacle, handle);
    EXPECT_EQ(handle, 0);

    EXPECT_EQ(Pass(carving, host), (Calls{"remove 0", "add 0"}));
    // Unchanged obstacle: nothing to do.
    EXPECT_EQ(Pass(carving, host), Calls{});
    // Moved onto the other surface: the old tile goes back to baked, the new one is carved.
    obstacle.MoveTo(Vector3f(25, 0.5f, 5));
    EXPECT_EQ(Pass(carving, host), (Calls{"restore 0", "remove 1", "add 1"}));
    // Removed: its tile is requested without shapes and comes back baked.
    carving.RemoveObstacle(handle);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(Pass(carving, host), (Calls{"restore 1"}));
    // The freed slot is reused.
    carving.AddObstacle(&obstacle, handle);
    EXPECT_EQ(handle, 0);
}

TEST(NavMeshCarving, ObstacleNearATileRequestsIt)
{
    TestHost host;
    Nav::NavMeshCarving carving(host);
    // 0.6 beyond the +x side of surface 0's tile (10 + 0.5), within 1.415 agent radii (0.7075): requested,
    // though no polygon is touched (the tile comes back unchanged).
    TestObstacle near(Vector3f(11.1f, 0.5f, 5));
    // 1.0 beyond: not requested.
    TestObstacle far(Vector3f(15.0f, 0.5f, 5));
    int32_t a = -1, b = -1;
    carving.AddObstacle(&near, a);
    carving.AddObstacle(&far, b);
    EXPECT_EQ(Pass(carving, host), (Calls{"restore 0"}));
}

TEST(NavMeshCarving, DirtySurfacesWaitForAPreparationThatRuns)
{
    TestHost host;
    Nav::NavMeshCarving carving(host);
    carving.AddDirtySurface(1);
    carving.AddDirtySurface(0);
    carving.AddDirtySurface(1);
    EXPECT_EQ(carving.DirtySurfaceCount(), 2u);
    carving.PrepareCarving();
    EXPECT_EQ(carving.DirtySurfaceCount(), 2u);
    EXPECT_EQ(carving.PendingRequestCount(), 0u);

    TestObstacle obstacle(Vector3f(5, 0.5f, 5));
    int32_t handle = -1;
    carving.AddObstacle(&obstacle, handle);
    EXPECT_EQ(Pass(carving, host), (Calls{"remove 0", "add 0"}));
    EXPECT_EQ(carving.DirtySurfaceCount(), 0u);
    // A dirty surface re-carves its tiles under the unchanged obstacle.
    carving.AddDirtySurface(0);
    EXPECT_EQ(Pass(carving, host), (Calls{"remove 0", "add 0"}));
}

TEST(NavMeshCarving, RegistrationOrderDoesNotChangeTheBytes)
{
    TestObstacle a(Vector3f(3, 0.5f, 3), Vector3f(1, 1, 1));
    TestObstacle b(Vector3f(4.2f, 0.5f, 3.4f), Vector3f(0.5f, 1, 0.8f));
    std::vector<uint8_t> results[2];
    for (int order = 0; order < 2; ++order)
    {
        TestHost host;
        Nav::NavMeshCarving carving(host);
        int32_t ha = -1, hb = -1;
        if (order == 0)
        {
            carving.AddObstacle(&a, ha);
            carving.AddObstacle(&b, hb);
        }
        else
        {
            carving.AddObstacle(&b, hb);
            carving.AddObstacle(&a, ha);
        }
        Pass(carving, host);
        results[order] = host.carved[0];
    }
    ASSERT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

TEST(NavMeshCarving, PassesOnWorkerThreads)
{
    // Carving jobs on two workers, with a pass left in flight when the scheduler is destroyed.
    InitializeJobSystemWithWorkers(2);
    {
        TestHost host;
        Nav::NavMeshCarving carving(host);
        std::vector<TestObstacle> obstacles = {TestObstacle(Vector3f(3, 0.5f, 3)),
                                               TestObstacle(Vector3f(23, 0.5f, 6)),
                                               TestObstacle(Vector3f(7, 0.5f, 7))};
        std::vector<int32_t> handles(obstacles.size(), -1);
        for (size_t i = 0; i < obstacles.size(); ++i)
            carving.AddObstacle(&obstacles[i], handles[i]);
        EXPECT_EQ(Pass(carving, host), (Calls{"remove 0", "add 0", "remove 1", "add 1"}));
        obstacles[0].MoveTo(Vector3f(4, 0.5f, 4));
        obstacles[1].MoveTo(Vector3f(24, 0.5f, 6));
        carving.PrepareCarving();
        carving.ScheduleCarving();
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

} // namespace
