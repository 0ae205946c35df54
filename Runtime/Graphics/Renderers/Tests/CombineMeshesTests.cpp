// Mesh combining: positions, normals and tangents through the input matrices (against GLM), mirrored
// winding, lightmap scale-offsets, texture-coordinate widths, bone re-basing, the refusals, destinations past
// 65,535 vertices (32-bit indices, or a refusal without them) and the two static-batching steps.
#include <gtest/gtest.h>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>
#include "Runtime/Graphics/Tests/GlmMatrix.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderers/CombineMeshes.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
class CombineMeshesTest : public testing::Test
{
  protected:
    std::vector<Mesh*> meshes;

    ~CombineMeshesTest() override
    {
        for (Mesh* mesh : meshes)
            Object::DeleteObject(mesh);
    }

    Mesh* NewMesh(const char* name)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::CreateObjectOfType(TypeOf<Mesh>(), TypeOf<Mesh>(), 0,
                                                                   kMemBaseObject, kCreateObjectDefault));
        mesh->SetName(name);
        meshes.push_back(mesh);
        return mesh;
    }

    // A triangle (0,0,0), (1,0,0), (0,1,0) facing +z, with 2-component texture coordinates 0 = xy.
    Mesh* Triangle(const char* name)
    {
        Mesh* mesh = NewMesh(name);
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const float uv[] = {0, 0, 1, 0, 0, 1};
        mesh->SetVertices(positions, 3);
        mesh->SetNormals(normals, 3);
        mesh->SetUVs(0, uv, 2, 3);
        const uint32_t indices[] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0);
        return mesh;
    }

    static std::vector<float> Channel(const Mesh& mesh, int channel, int dimension)
    {
        std::vector<float> out(size_t(mesh.GetVertexCount()) * dimension);
        EXPECT_TRUE(mesh.GetChannel(channel, VertexChannelFormat::Float, dimension, out.data()));
        return out;
    }
    static std::vector<uint32_t> Triangles(const Mesh& mesh, uint32_t submesh = 0)
    {
        dynamic_array<uint32_t> out;
        mesh.GetTriangles(out, submesh, true);
        return std::vector<uint32_t>(out.begin(), out.end());
    }
};

TEST_F(CombineMeshesTest, MatricesMirroringAndMerging)
{
    Mesh* a = Triangle("a");
    Mesh* b = Triangle("b");
    const glm::mat4 scaled =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)), glm::vec3(2, 4, 1));
    const glm::mat4 mirrored = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
    CombineInstance instances[2];
    instances[0].mesh = a;
    instances[0].transform = MatrixFromGlm(scaled);
    instances[1].mesh = b;
    instances[1].transform = MatrixFromGlm(mirrored);
    Mesh* destination = NewMesh("combined");
    CombineMeshes(instances, 2, *destination, true, true);

    ASSERT_EQ(6u, destination->GetVertexCount());
    const std::vector<float> positions = Channel(*destination, 0, 3);
    const glm::vec3 source[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 3; ++v)
    {
        const glm::vec3 first = glm::vec3(scaled * glm::vec4(source[v], 1));
        const glm::vec3 second = glm::vec3(mirrored * glm::vec4(source[v], 1));
        EXPECT_EQ(first.x, positions[v * 3]);
        EXPECT_EQ(first.y, positions[v * 3 + 1]);
        EXPECT_EQ(second.x, positions[9 + v * 3]);
    }
    // Normals of the non-uniform scale: the inverse transpose, renormalised.
    const glm::vec3 n = glm::normalize(glm::transpose(glm::inverse(glm::mat3(scaled))) * glm::vec3(0, 0, 1));
    const std::vector<float> normals = Channel(*destination, 1, 3);
    EXPECT_NEAR(n.z, normals[2], 1e-6f);
    // One sub-mesh; the mirrored input's triangle reversed (it faces +z again after the mirror).
    ASSERT_EQ(1u, destination->GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 5, 4, 3}), Triangles(*destination));

    // Without merging: one sub-mesh per input; without matrices: positions copied.
    CombineMeshes(instances, 2, *destination, false, false);
    ASSERT_EQ(2u, destination->GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{5, 4, 3}), Triangles(*destination, 1));
    EXPECT_EQ(1.0f, Channel(*destination, 0, 3)[3]);
}

TEST_F(CombineMeshesTest, TextureCoordinatesAndLightmapScaleOffsets)
{
    Mesh* flat = Triangle("flat");
    Mesh* deep = Triangle("deep");
    const float uv3[] = {0, 0, 7, 1, 0, 8, 0, 1, 9};
    deep->SetUVs(0, uv3, 3, 3);
    CombineInstance instances[2];
    instances[0].mesh = deep;
    instances[1].mesh = flat;
    instances[1].lightmapScaleOffset = Vector4f(2, 2, 0.5f, 0.5f);
    Mesh* destination = NewMesh("combined");
    CombineMeshes(instances, 2, *destination, true, true);
    ASSERT_EQ(3, destination->GetVertexData().GetChannel(3).dimension);
    const std::vector<float> uv0 = Channel(*destination, 3, 3);
    EXPECT_EQ(8.0f, uv0[5]);
    EXPECT_EQ(0.0f, uv0[3 * 3 + 5]) << "the 2-component input's third component";
    // Texture coordinates 1 generated from 0, scaled and offset for the input that asked.
    ASSERT_TRUE(destination->GetVertexData().HasChannel(4));
    const std::vector<float> uv1 = Channel(*destination, 4, 3);
    EXPECT_EQ(2.5f, uv1[3 * 4 + 0]) << "u = 1 x 2 + 0.5";
    EXPECT_EQ(0.5f, uv1[3 * 4 + 1]);
    EXPECT_EQ(7.0f, uv1[2]) << "the first input's own copy of coordinates 0, unscaled";
}

TEST_F(CombineMeshesTest, BoneIndicesAreRebased)
{
    Mesh* a = Triangle("ten bones");
    Mesh* b = Triangle("twenty bones");
    std::vector<Matrix4x4f> poses(20, Matrix4x4f::identity);
    a->SetBindposes(poses.data(), 10);
    b->SetBindposes(poses.data(), 20);
    BoneWeights4 weights[3];
    for (int v = 0; v < 3; ++v)
    {
        weights[v].weight[0] = 1.0f;
        weights[v].boneIndex[0] = v + 5;
    }
    a->SetBoneWeights(weights, 3);
    b->SetBoneWeights(weights, 3);
    CombineInstance instances[2];
    instances[0].mesh = a;
    instances[1].mesh = b;
    Mesh* destination = NewMesh("combined");
    CombineMeshes(instances, 2, *destination, true, true);
    EXPECT_EQ(30u, destination->GetBindposeCount());
    ASSERT_EQ(6u, destination->GetBoneWeightCount());
    EXPECT_EQ(5, destination->GetSharedMeshData().m_Skin[0].boneIndex[0]);
    EXPECT_EQ(15, destination->GetSharedMeshData().m_Skin[3].boneIndex[0]);
    EXPECT_EQ(17, destination->GetSharedMeshData().m_Skin[5].boneIndex[0]);
}

TEST_F(CombineMeshesTest, RefusalsAndSkippedInputs)
{
    Mesh* a = Triangle("a");
    Mesh* destination = Triangle("destination");
    CombineInstance instances[3];
    instances[0].mesh = a;
    instances[2].mesh = a;
    {
        LogCapture log;
        CombineMeshes(instances, 3, *destination, true, true);
        EXPECT_EQ(1, log.Count("Combine mesh instance 1 is null."));
        EXPECT_EQ(6u, destination->GetVertexCount());
    }
    {
        instances[1].mesh = destination;
        LogCapture log;
        CombineMeshes(instances, 3, *destination, true, true);
        EXPECT_EQ(
            1,
            log.Count("Cannot combine into a mesh that is also in the CombineInstances input: destination"));
        EXPECT_EQ(6u, destination->GetVertexCount()) << "unchanged";
    }
    {
        instances[1].mesh = a;
        instances[1].subMeshIndex = 3;
        LogCapture log;
        CombineMeshes(instances, 3, *destination, true, true);
        EXPECT_EQ(1, log.Count("Submesh index 3 is invalid for mesh a."));
    }
    {
        destination->SetIsReadable(false);
        LogCapture log;
        CombineMeshes(instances, 3, *destination, true, true);
        EXPECT_EQ(1, log.Count("Cannot combine into mesh that does not allow access: destination"));
    }
}

// 16-bit indices reach 65,535 vertices: a larger destination switches to 32-bit indices, whose second
// input's triangles then index past 65,535 unwrapped; a device without them refuses the combination.
TEST_F(CombineMeshesTest, MoreThan65535VerticesUse32BitIndices)
{
    const uint32_t n = 40000;
    auto big = [&](const char* name)
    {
        Mesh* mesh = NewMesh(name);
        std::vector<Vector3f> positions(n);
        for (uint32_t v = 0; v < n; ++v)
            positions[v] = Vector3f(float(v), 0, 0);
        mesh->SetVertices(positions.data(), n);
        const uint32_t indices[] = {0, 1, n - 1};
        mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0);
        return mesh;
    };
    Mesh* a = big("a");
    Mesh* b = big("b");
    ASSERT_EQ(kMeshIndexFormat16, a->GetIndexFormat());
    CombineInstance instances[2];
    instances[0].mesh = a;
    instances[1].mesh = b;
    Mesh* destination = Triangle("destination");

    GraphicsCaps& caps = GetGraphicsCaps();
    const bool had32 = caps.has32BitIndexBuffer;
    caps.has32BitIndexBuffer = false;
    {
        LogCapture log;
        CombineMeshes(instances, 2, *destination, true, true);
        EXPECT_EQ(1, log.Count("Cannot combine 80000 vertices into mesh destination"));
        EXPECT_EQ(3u, destination->GetVertexCount()) << "unchanged";
    }
    caps.has32BitIndexBuffer = true;
    CombineMeshes(instances, 2, *destination, true, true);
    caps.has32BitIndexBuffer = had32;
    EXPECT_EQ(kMeshIndexFormat32, destination->GetIndexFormat());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, n - 1, n, n + 1, 2 * n - 1}), Triangles(*destination));
}

TEST_F(CombineMeshesTest, StaticBatchingSteps)
{
    Mesh* a = Triangle("a");
    Mesh* b = Triangle("b");
    std::vector<CombineInstance> instances(2);
    instances[0].mesh = a;
    instances[1].mesh = b;
    instances[1].transform = MatrixFromGlm(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 3)));
    Mesh* batch = StaticBatchCombineVertices(instances, "Combined Mesh (root: scene)");
    ASSERT_NE(nullptr, batch);
    meshes.push_back(batch);
    EXPECT_STREQ("Combined Mesh (root: scene)", batch->GetName());
    EXPECT_EQ(6u, batch->GetVertexCount());
    EXPECT_EQ(3.0f, Channel(*batch, 0, 3)[3 * 3 + 2]);
    instances[0].vertexOffset = 0;
    instances[1].vertexOffset = 3;
    StaticBatchCombineIndices(instances, *batch);
    ASSERT_EQ(2u, batch->GetSubMeshCount());
    EXPECT_FALSE(batch->IsReadable());
    // The second input's triangle indexes the second range (the index data itself went to the device).
    EXPECT_EQ(3u, batch->GetSubMesh(1).indexCount);
    EXPECT_EQ(3u, batch->GetSubMesh(1).firstVertex);
    EXPECT_EQ(3u, batch->GetSubMesh(1).vertexCount);
}
} // namespace
