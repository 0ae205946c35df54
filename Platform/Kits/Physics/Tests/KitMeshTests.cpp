// Cooked meshes: hulls and triangle meshes in the scene, the refusals of bad data, and the baked bytes
// with their checked reader.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/PhysicsKitMeshFormat.h"

using namespace PhysicsKit;

namespace
{
std::vector<std::string> gMeshReports;
void RecordMeshReport(ErrorCode, const char* message, const char*, int)
{
    gMeshReports.emplace_back(message);
}

// A unit cube's corners and one point inside it.
std::vector<Vec3> CubePoints()
{
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vec3{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    points.push_back(Vec3{0.1f, 0.1f, 0.1f});
    return points;
}

} // namespace

struct MeshTest : ::testing::Test
{
    void SetUp() override
    {
        gMeshReports.clear();
        SetErrorCallback(&RecordMeshReport);
        scene = Scene::Create(SceneDesc{});
    }
    void TearDown() override
    {
        scene->Release();
        SetErrorCallback(nullptr);
    }
    Scene* scene = nullptr;
};

TEST_F(MeshTest, HullOfACubeFallsAndRestsLikeABox)
{
    std::vector<Vec3> points = CubePoints();
    MeshSource source{points.data(), static_cast<uint32_t>(points.size()), nullptr, 0};
    ConvexMesh* hull = CookConvexMesh(source, 0.0f);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(GetConvexMeshVertexCount(*hull), 8u);

    // A floor of two triangles.
    const Vec3 floorVertices[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    const uint32_t floorIndices[] = {0, 2, 1, 0, 3, 2};
    TriangleMesh* floorMesh = CookTriangleMesh(MeshSource{floorVertices, 4, floorIndices, 6});
    ASSERT_NE(floorMesh, nullptr);
    Actor* floor = scene->CreateStaticActor(Pose{});
    Geometry floorGeometry;
    floorGeometry.type = GeometryType::kTriangleMesh;
    floorGeometry.triangleMesh = floorMesh;
    ASSERT_NE(floor->CreateShape(floorGeometry, nullptr, Pose{}), nullptr);
    ReleaseTriangleMesh(floorMesh); // the shape keeps it

    Actor* body = scene->CreateDynamicActor(Pose{Vec3{0, 2, 0}, Quat{}});
    Geometry geometry;
    geometry.type = GeometryType::kConvexMesh;
    geometry.convexMesh = hull;
    ASSERT_NE(body->CreateShape(geometry, nullptr, Pose{}), nullptr);
    ReleaseConvexMesh(hull);
    body->UpdateMassAndInertia(6.0f);
    // A unit cube of mass 6: inertia 6 x (1 + 1) / 12 = 1 about each axis, centre at the origin.
    EXPECT_NEAR(body->GetMassSpaceInertia().x, 1.0f, 1e-4);
    EXPECT_NEAR(body->GetMassSpaceInertia().z, 1.0f, 1e-4);
    EXPECT_NEAR(body->GetCMassLocalPose().p.y, 0.0f, 1e-5);
    for (int step = 0; step < 150; ++step)
        scene->Simulate(0.02f);
    EXPECT_NEAR(body->GetGlobalPose().p.y, 0.5f, 0.03f);

    std::vector<QueryHit> hits;
    scene->Raycast(Vec3{3, 5, 3}, Vec3{0, -1, 0}, 10.0f, false, nullptr, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 5.0f, 1e-4);
    EXPECT_GE(hits[0].faceIndex, 0);
    // From below, the floor's back faces do not count unless asked.
    scene->Raycast(Vec3{3, -5, 3}, Vec3{0, 1, 0}, 10.0f, false, nullptr, hits);
    EXPECT_TRUE(hits.empty());
    scene->Raycast(Vec3{3, -5, 3}, Vec3{0, 1, 0}, 10.0f, true, nullptr, hits);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(MeshTest, CookingRefusesBadData)
{
    std::vector<Vec3> points = CubePoints();
    const uint32_t beyond[] = {0, 1, 9};
    const uint32_t notTriangles[] = {0, 1};
    const Vec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    std::vector<Vec3> withNan = points;
    withNan[3].y = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec3> sphere;
    for (int i = 0; i < 400; ++i)
    {
        float z = -1.0f + 2.0f * (i + 0.5f) / 400.0f, r = std::sqrt(1 - z * z), a = 2.39996323f * i;
        sphere.push_back(Vec3{r * std::cos(a), r * std::sin(a), z});
    }
    EXPECT_EQ(CookTriangleMesh(MeshSource{points.data(), 9, beyond, 3}), nullptr);
    EXPECT_EQ(CookTriangleMesh(MeshSource{points.data(), 9, notTriangles, 2}), nullptr);
    EXPECT_EQ(CookTriangleMesh(MeshSource{withNan.data(), 9, beyond, 0}), nullptr);
    EXPECT_EQ(CookConvexMesh(MeshSource{withNan.data(), 9, nullptr, 0}, 0.0f), nullptr);
    EXPECT_EQ(CookConvexMesh(MeshSource{flat, 4, nullptr, 0}, 0.0f), nullptr);
    EXPECT_EQ(CookConvexMesh(MeshSource{sphere.data(), 400, nullptr, 0}, 0.0f), nullptr);
    EXPECT_EQ(CookConvexMesh(MeshSource{points.data(), 9, nullptr, 0}, -1.0f), nullptr);
    EXPECT_EQ(gMeshReports.size(), 7u);
}

TEST_F(MeshTest, BakedBytesRoundTripAndTheReaderRefusesDamage)
{
    const Vec3 vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t indices[] = {0, 1, 2};
    TriangleMesh* mesh = CookTriangleMesh(MeshSource{vertices, 3, indices, 3});
    ASSERT_NE(mesh, nullptr);
    std::vector<uint8_t> bytes;
    BakeTriangleMesh(*mesh, bytes);
    ReleaseTriangleMesh(mesh);
    // The header as the format says, written out byte by byte.
    const uint8_t header[kBakedMeshHeaderSize] = {'V', 'P', 'K', 'M', 1, 0, 0, 0, 2, 0, 0, 0,
                                                  0,   0,   0,   0,   3, 0, 0, 0, 3, 0, 0, 0};
    ASSERT_EQ(bytes.size(), kBakedMeshHeaderSize + 3 * 12 + 3 * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof(header)), 0);
    TriangleMesh* read = ReadTriangleMesh(bytes.data(), bytes.size());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetTriangleMeshTriangleCount(*read), 1u);
    ReleaseTriangleMesh(read);

    struct Row
    {
        const char* name;
        size_t offset; // byte to change (or the size to cut to, for cuts)
        uint8_t value;
        bool cut;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint8_t nanBytes[4];
    std::memcpy(nanBytes, &nan, 4);
    const Row rows[] = {
        {"empty", 0, 0, true},
        {"header only", kBakedMeshHeaderSize, 0, true},
        {"one byte short", kBakedMeshHeaderSize + 47, 0, true},
        {"magic", 0, 'X', false},
        {"version", 4, 2, false},
        {"kind", 8, 1, false},
        {"vertex count", 16, 4, false},
        {"huge vertex count", 19, 0x80, false},
        {"index count not triangles", 20, 2, false},
        {"index beyond the vertices", kBakedMeshHeaderSize + 36 + 8, 3, false},
        {"nan vertex", kBakedMeshHeaderSize + 3, nanBytes[3], false},
        {"nan margin", 15, 0x7F, false},
    };
    for (const Row& row : rows)
    {
        std::vector<uint8_t> damaged = bytes;
        if (row.cut)
            damaged.resize(row.offset);
        else
        {
            damaged[row.offset] = row.value;
            if (std::string(row.name) == "nan vertex")
                std::memcpy(damaged.data() + kBakedMeshHeaderSize, nanBytes, 4);
            if (std::string(row.name) == "nan margin")
                std::memcpy(damaged.data() + 12, nanBytes, 4);
        }
        gMeshReports.clear();
        EXPECT_EQ(ReadTriangleMesh(damaged.data(), damaged.size()), nullptr) << row.name;
        EXPECT_EQ(gMeshReports.size(), 1u) << row.name;
    }
    EXPECT_EQ(ReadConvexMesh(bytes.data(), bytes.size()), nullptr); // a triangle mesh is not a hull
}
