// Billboard assets: their stored form through the data writer and back (the old "rotated" flags
// included), refusal of stored geometry that would index outside its chunk, user notifications and
// copy-on-write of the shared record; the batched geometry (runs, indices, vertices) and the camera's
// billboard orientation against GLM.
#include <gtest/gtest.h>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <numbers>
#include <vector>
#include "Runtime/Graphics/Tests/GlmMatrix.h"
#include "Runtime/Graphics/Renderers/BillboardAsset.h"
#include "Runtime/Graphics/Renderers/BillboardGeometry.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Tools/DataWriter/Renderers/RenderersDataWriter.h"

namespace
{
class BillboardStoredTest : public StoredObjectTest
{
  protected:
    BillboardStoredTest() : StoredObjectTest("billboard") {}
};

TEST_F(BillboardStoredTest, RoundTripKeepsEveryField)
{
    BillboardAsset* loaded = RoundTripAs(CreateSampleBillboardAsset("tree"));
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("tree", loaded->GetName());
    EXPECT_EQ(2.0f, loaded->GetWidth());
    EXPECT_EQ(3.0f, loaded->GetHeight());
    EXPECT_EQ(0.25f, loaded->GetBottom());
    ASSERT_EQ(4, loaded->GetImageCount());
    EXPECT_EQ(-0.5f, loaded->GetImageTexCoords()[3].z);
    ASSERT_EQ(5, loaded->GetVertexCount());
    EXPECT_EQ(Vector2f(0.5f, 1.0f), loaded->GetVertices()[3]);
    ASSERT_EQ(9, loaded->GetIndexCount());
    EXPECT_EQ(3, loaded->GetIndices()[8]);
    const AABB bounds = loaded->GetBounds();
    EXPECT_EQ(Vector3f(0.0f, 1.75f, 0.0f), bounds.GetCenter());
    EXPECT_EQ(Vector3f(1.0f, 1.5f, 1.0f), bounds.GetExtent());
}

// Geometry that would make a draw divide by zero or read outside its chunk is refused at load: an error,
// and the asset keeps no geometry (its renderers draw nothing).
TEST_F(BillboardStoredTest, RefusesGeometryOutsideItsChunk)
{
    const struct
    {
        const char* name;
        size_t vertices;
        std::vector<uint16_t> indices;
        const char* reason;
    } cases[] = {
        {"no vertices", 0, {0, 1, 2}, "it has no vertices"},
        {"65,536 vertices", 65536, {0, 1, 2}, "more than 65535 vertices"},
        {"index at the vertex count", 5, {0, 1, 5}, "at or past its vertex count"},
        {"partial triangle", 5, {0, 1, 2, 3}, "not a multiple of 3"},
    };
    for (const auto& c : cases)
    {
        BillboardAsset* asset = NewObject<BillboardAsset>();
        asset->SetName(c.name);
        const std::vector<Vector2f> vertices(c.vertices, Vector2f(0.5f, 0.5f));
        asset->SetVertices(vertices.data(), vertices.size());
        asset->SetIndices(c.indices.data(), c.indices.size());
        LogCapture log;
        BillboardAsset* loaded = RoundTripAs(asset);
        ASSERT_NE(nullptr, loaded) << c.name;
        EXPECT_GE(log.Count(c.reason), 1) << c.name << ": " << log.Messages();
        EXPECT_EQ(0, loaded->GetVertexCount()) << c.name;
        EXPECT_EQ(0, loaded->GetIndexCount()) << c.name;
        BillboardInstance instance;
        instance.data = loaded->AcquireData();
        EXPECT_TRUE(BuildBillboardRuns(&instance, 1).empty()) << c.name;
        const_cast<BillboardData*>(instance.data)->Release();
    }
    // The largest vertex count that 16-bit indices reach loads.
    BillboardAsset* asset = NewObject<BillboardAsset>();
    const std::vector<Vector2f> vertices(65535, Vector2f(0.5f, 0.5f));
    const uint16_t indices[] = {0, 1, 65534};
    asset->SetVertices(vertices.data(), vertices.size());
    asset->SetIndices(indices, 3);
    LogCapture log;
    BillboardAsset* loaded = RoundTripAs(asset);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(65535, loaded->GetVertexCount());
    EXPECT_EQ(0, log.Count("invalid geometry"));
}

// Version 1 data holds a "rotated" byte per image; a rotated image's width and height become negative. A
// byte array shorter than the images leaves the others untouched.
TEST_F(BillboardStoredTest, OldRotatedFlagsNegateTheirImages)
{
    BillboardAsset* loaded =
        RoundTripAs(CreateSampleBillboardAsset("old"),
                    [](TypeTreeDocument& d)
                    {
                        EXPECT_TRUE(d.SetVersion("", 1));
                        // "rotated": a vector of bytes like the index vector, placed after the image
                        // rectangles.
                        TypeTreeDocument::Node& root = d.GetRoot();
                        TypeTreeDocument::Value& value = d.GetRootValue();
                        size_t images = 0, indices = 0;
                        for (size_t i = 0; i < root.children.size(); ++i)
                        {
                            if (root.children[i].name == "imageTexCoords")
                                images = i;
                            if (root.children[i].name == "indices")
                                indices = i;
                        }
                        TypeTreeDocument::Node rotated = root.children[indices];
                        rotated.name = "rotated";
                        rotated.children[0].children[1].type = "UInt8";
                        rotated.children[0].children[1].byteSize = 1;
                        TypeTreeDocument::Value flags;
                        flags.children.resize(1);
                        for (uint8_t flag : {1, 0, 1})
                            flags.children[0].children.push_back(TypeTreeDocument::Value{{flag}, {}});
                        root.children.insert(root.children.begin() + images + 1, rotated);
                        value.children.insert(value.children.begin() + images + 1, flags);
                    });
    ASSERT_NE(nullptr, loaded);
    const dynamic_array<Vector4f>& images = loaded->GetImageTexCoords();
    ASSERT_EQ(4u, images.size());
    EXPECT_EQ(Vector4f(0, 0, -0.5f, -0.5f), images[0]);
    EXPECT_EQ(Vector4f(0.5f, 0, 0.5f, 0.5f), images[1]);
    EXPECT_EQ(Vector4f(0, 0.5f, -0.5f, -0.5f), images[2]);
    EXPECT_EQ(Vector4f(1, 0.5f, -0.5f, -0.5f), images[3]) << "past the flags: unchanged";
}

struct CountingUser : BillboardAssetUser
{
    int changed = 0, deleted = 0;
    void OnBillboardAssetChanged() override { ++changed; }
    void OnBillboardAssetDeleted() override { ++deleted; }
};

TEST_F(BillboardStoredTest, UsersAndSharedData)
{
    BillboardAsset* asset = CreateSampleBillboardAsset("shared");
    CountingUser a, b;
    asset->AddUser(&a);
    asset->AddUser(&b);
    asset->SetWidth(2.0f);
    asset->SetHeight(3.0f);
    EXPECT_EQ(0, a.changed) << "equal values notify nobody";
    asset->SetWidth(4.0f);
    asset->SetBottom(1.0f);
    EXPECT_EQ(2, a.changed);
    EXPECT_EQ(2, b.changed);

    // A record held by a render node is not changed by later edits.
    BillboardData* held = asset->AcquireData();
    asset->SetWidth(8.0f);
    const Vector2f one(1, 1);
    asset->SetVertices(&one, 1);
    EXPECT_EQ(4.0f, held->width);
    EXPECT_EQ(5u, held->vertices.size());
    EXPECT_EQ(8.0f, asset->GetWidth());
    held->Release();

    asset->RemoveUser(&b);
    Object::DeleteObject(asset);
    EXPECT_EQ(1, a.deleted);
    EXPECT_EQ(0, b.deleted);
}

TEST(BillboardGeometry, RunsStayWithinSixteenBitIndices)
{
    BillboardData quad, other;
    for (BillboardData* data : {&quad, &other})
    {
        data->vertices.resize_initialized(4, Vector2f(0, 0));
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        data->indices.assign(indices, indices + 6);
    }
    EXPECT_EQ(16383u, GetMaxBillboardRunLength(quad));

    // 20,000 billboards of one asset: a full run, then the rest.
    std::vector<BillboardInstance> instances(20000);
    for (BillboardInstance& b : instances)
        b.data = &quad;
    std::vector<BillboardRun> runs = BuildBillboardRuns(instances.data(), instances.size());
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(16383u, runs[0].instances.size());
    EXPECT_EQ(20000u - 16383u, runs[1].instances.size());
    EXPECT_EQ(16383u, runs[1].instances.front());

    // Alternating assets give one run each, in list order; non-positive scales are left out.
    instances.assign(6, BillboardInstance());
    for (size_t i = 0; i < 6; ++i)
        instances[i].data = i % 2 ? &other : &quad;
    instances[4].scaleY = 0.0f;
    instances[1].scaleX = -1.0f;
    runs = BuildBillboardRuns(instances.data(), instances.size());
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(&quad, runs[0].data);
    EXPECT_EQ((std::vector<size_t>{0, 2}), runs[0].instances);
    EXPECT_EQ(&other, runs[1].data);
    EXPECT_EQ((std::vector<size_t>{3, 5}), runs[1].instances);
}

TEST(BillboardGeometry, InstancesCarryPositionScaleAndYaw)
{
    BillboardData data;
    const Vector2f cut[] = {{0, 0}, {1, 0}, {0.5f, 1}};
    data.vertices.assign(cut, cut + 3);
    const uint16_t triangle[] = {0, 1, 2};
    data.indices.assign(triangle, triangle + 3);
    BillboardInstance instances[2];
    instances[0].data = instances[1].data = &data;
    instances[0].position = Vector3f(1, 2, 3);
    instances[1].position = Vector3f(-4, 5, 6);
    instances[1].scaleX = 2.0f;
    instances[1].scaleY = 3.0f;
    instances[1].rotation = 1.5f;
    const size_t order[] = {1, 0};
    std::vector<BillboardVertex> vertices(6);
    std::vector<uint16_t> indices(6);
    FillBillboardGeometry(data, instances, order, 0, 2, vertices.data(), indices.data());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5}), indices);
    EXPECT_EQ(Vector3f(-4, 5, 6), vertices[2].position);
    EXPECT_EQ(Vector2f(0.5f, 1), vertices[2].uv0);
    EXPECT_EQ(Vector4f(2, 3, 1.5f, 0), vertices[2].uv1);
    EXPECT_EQ(Vector3f(1, 2, 3), vertices[3].position);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), vertices[3].uv1);
}

TEST(BillboardGeometry, CameraOrientation)
{
    // A camera at (3, 2, 5) looking at the origin: the tangent is the camera's horizontal right... crossed
    // from its z axis with up, the yaw that angle's atan2.
    const glm::mat4 view = glm::lookAt(glm::vec3(3, 2, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    const glm::vec3 z(view[0][2], view[1][2], view[2][2]);
    const glm::vec3 t = glm::normalize(glm::cross(z, glm::vec3(0, 1, 0)));
    const glm::vec3 n = glm::normalize(glm::cross(glm::vec3(0, 1, 0), t));
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0)
        angle += 2.0f * std::numbers::pi_v<float>;
    const BillboardCameraParams p = ComputeBillboardCameraParams(MatrixFromGlm(view));
    EXPECT_NEAR(t.x, p.tangent.x, 1e-6f);
    EXPECT_NEAR(t.z, p.tangent.z, 1e-6f);
    EXPECT_NEAR(n.x, p.normal.x, 1e-6f);
    EXPECT_NEAR(n.z, p.normal.z, 1e-6f);
    EXPECT_NEAR(angle, p.angle, 1e-6f);

    // Looking straight down: the camera's x axis is the tangent.
    const glm::mat4 down = glm::lookAt(glm::vec3(0, 10, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
    const BillboardCameraParams d = ComputeBillboardCameraParams(MatrixFromGlm(down));
    EXPECT_NEAR(down[0][0], d.tangent.x, 1e-6f);
    EXPECT_NEAR(down[1][0], d.tangent.y, 1e-6f);
    EXPECT_NEAR(down[2][0], d.tangent.z, 1e-6f);
}

// Writes the seed corpus of the renderers' fuzz entry (run with --gtest_also_run_disabled_tests and
// VELMO_RENDERERS_CORPUS set to the corpus folder).
TEST(RenderersFuzzCorpus, DISABLED_Write)
{
    const char* folder = std::getenv("VELMO_RENDERERS_CORPUS");
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> paths;
    EXPECT_TRUE(WriteRenderersFuzzCorpus(folder, paths));
}
} // namespace
