// Carving of whole tiles: a tile built by the voxel pipeline and written by the tile writer is carved by
// boxes and capsules; the results are checked by the tile validator and by area.
#include "Modules/AI/Carving/Tests/CarveTestSupport.h"
#include "Modules/AI/Carving/CarveDetailMesh.h"
#include "Modules/AI/Carving/CarveNavMeshTile.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using Nav::NavMeshObstacleCarveShape;
using namespace NavCarveTest;

float TileArea(const uint8_t* data, size_t size)
{
    Nav::CarveTileView view;
    if (!Nav::MakeCarveTileView(data, size, view))
        return -1.0f;
    float area = 0.0f;
    for (int p = 0; p < view.header->polyCount; ++p)
    {
        const Nav::NavMeshPoly& poly = view.polys[p];
        const Vector3f f(&view.verts[poly.verts[0] * 3]);
        for (int k = 2; k < poly.vertCount; ++k)
        {
            const Vector3f a(&view.verts[poly.verts[k - 1] * 3]);
            const Vector3f b(&view.verts[poly.verts[k] * 3]);
            area += std::fabs((a.x - f.x) * (b.z - f.z) - (b.x - f.x) * (a.z - f.z)) * 0.5f;
        }
    }
    return area;
}

struct Carved
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    Nav::CarveStatus status = Nav::kCarveBadData;
    ~Carved()
    {
        if (data)
            VELMO_FREE(kMemAI, data);
    }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data, data + size); }
};

void Carve(Carved& out, const std::vector<NavMeshObstacleCarveShape>& shapes,
           const std::vector<uint32_t>& blob = BakedSlab())
{
    out.status = Nav::CarveNavMeshTile(out.data, out.size, BlobBytes(blob), blob.size() * 4, shapes.data(),
                                       static_cast<int32_t>(shapes.size()), Vector3f::zero,
                                       Quaternionf::identity(), kAgentHeight, kAgentRadius, kEps);
}

TEST(NavCarveTile, StatusTable)
{
    const std::vector<uint32_t>& baked = BakedSlab();
    ASSERT_FALSE(baked.empty());
    const float bakedArea = TileArea(BlobBytes(baked), baked.size() * 4);
    ASSERT_GT(bakedArea, 50.0f);

    struct Case
    {
        const char* name;
        std::vector<NavMeshObstacleCarveShape> shapes;
        Nav::CarveStatus status;
        bool hasData;
        float removedArea; // baked area minus carved area; a box of half size 1 offset by the radius: 3 x 3
    };
    NavMeshObstacleCarveShape unknown = Box(Vector3f(5, 0.5f, 5), Vector3f(1, 1, 1));
    unknown.shape = 7;
    const Case cases[] = {
        {"no shapes", {}, Nav::kCarveUnchanged, false, 0.0f},
        {"box in the middle", {Box(Vector3f(5, 0.5f, 5), Vector3f(1, 1, 1))}, Nav::kCarveChanged, true, 9.0f},
        {"box high above the surface",
         {Box(Vector3f(5, 3.5f, 5), Vector3f(1, 1, 1))},
         Nav::kCarveUnchanged,
         false,
         0.0f},
        {"unknown shape kind", {unknown}, Nav::kCarveUnchanged, false, 0.0f},
        {"box over the whole tile",
         {Box(Vector3f(5, 0.5f, 5), Vector3f(8, 1, 8))},
         Nav::kCarveChanged,
         false,
         0.0f},
    };
    for (const Case& c : cases)
    {
        Carved carved;
        Carve(carved, c.shapes);
        EXPECT_EQ(carved.status, c.status) << c.name;
        EXPECT_EQ(carved.data != nullptr, c.hasData) << c.name;
        if (!carved.data)
            continue;
        EXPECT_TRUE(Nav::NavMeshStatusSucceed(
            Nav::ValidateNavMeshTileData(carved.data, static_cast<size_t>(carved.size))))
            << c.name;
        EXPECT_NEAR(bakedArea - TileArea(carved.data, static_cast<size_t>(carved.size)), c.removedArea, 0.02f)
            << c.name;
        const auto* header = reinterpret_cast<const Nav::NavMeshDataHeader*>(carved.data);
        EXPECT_EQ(header->bvNodeCount, 0) << c.name;
    }

    std::vector<uint32_t> oldVersion = baked;
    reinterpret_cast<Nav::NavMeshDataHeader*>(oldVersion.data())->version = 15;
    Carved carved;
    Carve(carved, {Box(Vector3f(5, 0.5f, 5), Vector3f(1, 1, 1))}, oldVersion);
    EXPECT_EQ(carved.status, Nav::kCarveBadData);
    EXPECT_EQ(carved.data, nullptr);
}

TEST(NavCarveTile, CarvedPolygonsStayOutsideTheObstacle)
{
    Carved carved;
    Carve(carved, {Box(Vector3f(4, 0.5f, 6), Vector3f(0.75f, 1, 1.25f))});
    ASSERT_EQ(carved.status, Nav::kCarveChanged);
    Nav::CarveTileView view;
    ASSERT_TRUE(Nav::MakeCarveTileView(carved.data, static_cast<size_t>(carved.size), view));
    // Every polygon's centre lies outside the footprint grown by the agent radius.
    for (int p = 0; p < view.header->polyCount; ++p)
    {
        const Nav::NavMeshPoly& poly = view.polys[p];
        Vector3f centre = Vector3f::zero;
        for (int k = 0; k < poly.vertCount; ++k)
            centre = centre + Vector3f(&view.verts[poly.verts[k] * 3]);
        centre = centre / static_cast<float>(poly.vertCount);
        const bool inside =
            std::fabs(centre.x - 4) < 1.25f - 1e-3f && std::fabs(centre.z - 6) < 1.75f - 1e-3f;
        EXPECT_FALSE(inside) << "polygon " << p;
        EXPECT_EQ(poly.flags, 1u);
    }
}

TEST(NavCarveTile, CapsuleHullIsAnOctagonWithCaps)
{
    NavMeshObstacleCarveShape capsule;
    capsule.shape = Nav::kObstacleShapeCapsule;
    capsule.center = Vector3f(2, 3, 4);
    capsule.extents = Vector3f(1, 2, 1);
    capsule.xAxis = Vector3f::xAxis;
    capsule.yAxis = Vector3f::yAxis;
    capsule.zAxis = Vector3f::zAxis;
    capsule.boundsMin = Vector3f(1, 1, 3);
    capsule.boundsMax = Vector3f(3, 5, 5);
    const Vector3f tileCentre(1, 0, 1);
    std::vector<Vector3f> points;
    Nav::CollectCarveShapePoints(points, capsule, tileCentre);
    ASSERT_EQ(points.size(), 34u);
    std::vector<Nav::CarvePlane> planes;
    MinMaxAABB bounds;
    ASSERT_TRUE(Nav::BuildCarveHull(planes, bounds, capsule, tileCentre, points.data(), 34, kAgentHeight,
                                    kAgentRadius));
    ASSERT_EQ(planes.size(), 10u); // 8 sides, bottom and top caps (upright: no extra horizontal planes)
    const Vector3f axis = capsule.center - tileCentre;
    const float r = 1.0f, h = 1.0f;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(planes[static_cast<size_t>(i)].normal.y, 0.0f);
        EXPECT_NEAR(Dot(planes[static_cast<size_t>(i)].normal, axis) + planes[static_cast<size_t>(i)].d,
                    -(r + kAgentRadius), 1e-4f);
    }
    EXPECT_NEAR(-planes[9].d, axis.y + h + 1.0823922f * r, 1e-4f);               // top cap height
    EXPECT_NEAR(planes[8].d, axis.y - h - 1.0823922f * r - kAgentHeight, 1e-4f); // bottom cap
}

TEST(NavCarveTile, BytesDoNotDependOnObstacleOrder)
{
    const NavMeshObstacleCarveShape a = Box(Vector3f(3, 0.5f, 3), Vector3f(1, 1, 1));
    NavMeshObstacleCarveShape b = Box(Vector3f(4.2f, 0.5f, 3.4f), Vector3f(0.5f, 1, 0.8f));
    std::vector<NavMeshObstacleCarveShape> first = {a, b}, second = {b, a};
    Nav::SortCarveShapes(first);
    Nav::SortCarveShapes(second);
    Carved one, two;
    Carve(one, first);
    Carve(two, second);
    ASSERT_EQ(one.status, Nav::kCarveChanged);
    ASSERT_NE(one.data, nullptr);
    EXPECT_EQ(one.Bytes(), two.Bytes());
}

TEST(NavCarveTile, ConcurrentCarvesGiveTheSameBytes)
{
    const std::vector<NavMeshObstacleCarveShape> shapes = {Box(Vector3f(5, 0.5f, 5), Vector3f(1, 1, 1))};
    Carved reference;
    Carve(reference, shapes);
    ASSERT_NE(reference.data, nullptr);
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&, i]()
            {
                Carved carved;
                Carve(carved, shapes);
                results[i] = carved.Bytes();
            });
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<uint8_t>& r : results)
        EXPECT_EQ(r, reference.Bytes());
}

} // namespace
