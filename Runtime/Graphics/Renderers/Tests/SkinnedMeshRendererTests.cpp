// Skinned mesh renderers: the CPU skin of 1, 2 and 4 bones per vertex with a blend shape against a GLM
// linear-blend reference (±1e-5), baking into another mesh, blend-shape weights and their errors, the
// manager's registry and the stored form.
#include <gtest/gtest.h>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Tests/GlmMatrix.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/StoredObjectTest.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kVertices = 6;
constexpr int kBones = 3;

class SkinnedMeshRendererTest : public StoredObjectTest
{
  protected:
    SkinnedMeshRendererTest() : StoredObjectTest("skinned") {}

    Mesh* mesh = nullptr;
    std::vector<glm::mat4> bindposes;
    std::vector<BoneWeights4> weights;
    std::vector<glm::vec3> positions, normals, deltas;

    // A strip of six vertices along x, three bones at x = 0, 2, 4 (bind poses their inverses), weights over
    // up to four bones, and one blend-shape channel (full weight 100) that lifts every vertex.
    void BuildMesh()
    {
        mesh = NewObject<Mesh>();
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            positions.emplace_back(float(v), 0.25f * float(v % 2), 0.0f);
            normals.push_back(glm::normalize(glm::vec3(0.1f * float(v), 1.0f, 0.2f)));
            deltas.emplace_back(0.0f, 0.5f + 0.1f * float(v), -0.25f);
        }
        std::vector<Vector3f> p, n;
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            p.emplace_back(positions[v].x, positions[v].y, positions[v].z);
            n.emplace_back(normals[v].x, normals[v].y, normals[v].z);
        }
        mesh->SetVertices(p.data(), kVertices);
        mesh->SetNormals(n.data(), kVertices);
        const uint32_t indices[] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
        mesh->SetIndices(indices, 12, 0, kMeshTopologyTriangles, 0);
        std::vector<Matrix4x4f> poses;
        for (int b = 0; b < kBones; ++b)
        {
            bindposes.push_back(glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(2.0f * b, 0, 0))));
            poses.push_back(MatrixFromGlm(bindposes.back()));
        }
        mesh->SetBindposes(poses.data(), kBones);
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            BoneWeights4 w;
            const float raw[4] = {0.5f, 0.3f, 0.15f, 0.05f};
            for (int k = 0; k < 4; ++k)
            {
                w.weight[k] = raw[k];
                w.boneIndex[k] = int32_t((v + k) % kBones);
            }
            weights.push_back(w);
        }
        mesh->SetBoneWeights(weights.data(), kVertices);
        BlendShapeData shapes;
        MeshBlendShape frame;
        std::vector<Vector3f> d;
        for (const glm::vec3& delta : deltas)
            d.emplace_back(delta.x, delta.y, delta.z);
        BuildBlendShapeFrame(shapes, frame, d.data(), nullptr, nullptr, kVertices);
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        InitBlendShapeChannel("lift", 0, 1, channel);
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        mesh->SetBlendShapeData(shapes);
    }

    // The reference: the blend-shape delta at weight / 100, then the weighted sum of bone x bind pose over
    // the first `bones` influences (2: the first two renormalised; 1: the first bone alone).
    std::vector<glm::vec3> Reference(const std::vector<glm::mat4>& boneWorld, int bones, float blendWeight,
                                     bool normal) const
    {
        std::vector<glm::vec3> out;
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            const glm::vec3 base = normal ? normals[v] : positions[v] + deltas[v] * (blendWeight / 100.0f);
            glm::mat4 m(0.0f);
            const BoneWeights4& w = weights[v];
            const float total = bones == 2 ? w.weight[0] + w.weight[1] : 1.0f;
            for (int k = 0; k < bones; ++k)
            {
                const float weight = bones == 1 ? 1.0f : w.weight[k] / total;
                m += (boneWorld[size_t(w.boneIndex[k])] * bindposes[size_t(w.boneIndex[k])]) * weight;
            }
            out.push_back(glm::vec3(m * glm::vec4(base, normal ? 0.0f : 1.0f)));
        }
        return out;
    }
};

TEST_F(SkinnedMeshRendererTest, SkinMatchesLinearBlendReference)
{
    BuildMesh();
    GameObject* object =
        CreateGameObjectWithComponents("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
    SkinnedMeshRenderer* renderer = object->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    std::vector<Transform*> bones;
    std::vector<glm::mat4> boneWorld;
    for (int b = 0; b < kBones; ++b)
    {
        GameObject* bone = CreateGameObjectWithComponents("Bone", "Transform", nullptr);
        Transform* t = bone->QueryComponent<Transform>();
        const glm::vec3 position(2.0f * b + 0.5f, 0.3f * b, -0.2f * b);
        const float angle = 0.4f * float(b + 1);
        t->SetLocalPosition(Vector3f(position.x, position.y, position.z));
        t->SetLocalRotation(Quaternionf(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)));
        bones.push_back(t);
        boneWorld.push_back(
            glm::rotate(glm::translate(glm::mat4(1.0f), position), angle, glm::vec3(0, 1, 0)));
    }
    renderer->SetMesh(mesh);
    renderer->SetBones(bones);
    renderer->SetBlendShapeWeight(0, 40.0f);

    for (int quality : {1, 2, 4})
    {
        renderer->SetQuality(quality);
        dynamic_array<uint8_t> skinned;
        uint32_t stride = 0;
        ASSERT_TRUE(renderer->SkinNow(skinned, stride));
        ASSERT_EQ(24u, stride);
        const std::vector<glm::vec3> expectedPositions = Reference(boneWorld, quality, 40.0f, false);
        const std::vector<glm::vec3> expectedNormals = Reference(boneWorld, quality, 40.0f, true);
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            float record[6];
            std::memcpy(record, skinned.data() + v * stride, sizeof(record));
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(expectedPositions[v][c], record[c], 1e-5f) << quality << " bones, vertex " << v;
                EXPECT_NEAR(expectedNormals[v][c], record[3 + c], 1e-5f) << quality << " bones, vertex " << v;
            }
        }
    }

    // Baking gives the same vertices in a mesh of their own, without skinning data.
    renderer->SetQuality(4);
    Mesh* baked = NewObject<Mesh>();
    renderer->BakeMesh(baked);
    ASSERT_EQ(kVertices, baked->GetVertexCount());
    std::vector<Vector3f> bakedPositions(kVertices);
    baked->ExtractPositions(bakedPositions.data());
    const std::vector<glm::vec3> expected = Reference(boneWorld, 4, 40.0f, false);
    for (uint32_t v = 0; v < kVertices; ++v)
        EXPECT_NEAR(expected[v].x, bakedPositions[v].x, 1e-5f);
    EXPECT_EQ(0u, baked->GetBoneWeightCount());
    const uint32_t vertexCountBefore = mesh->GetVertexCount();
    renderer->BakeMesh(mesh);
    renderer->BakeMesh(nullptr);
    EXPECT_EQ(vertexCountBefore, mesh->GetVertexCount()) << "baking into its own mesh does nothing";
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAndManager)
{
    BuildMesh();
    GameObject* object =
        CreateGameObjectWithComponents("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
    SkinnedMeshRenderer* renderer = object->QueryComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(0, renderer->GetQuality());
    EXPECT_FALSE(renderer->GetUpdateWhenOffscreen());
    EXPECT_TRUE(renderer->GetSkinnedMotionVectors());
    EXPECT_TRUE(renderer->IsAABBDirty());

    SkinnedMeshRendererManager& manager = SkinnedMeshRendererManager::Get();
    ASSERT_NE(-1, renderer->GetManagerIndex());
    EXPECT_EQ(renderer, manager.GetRenderer(size_t(renderer->GetManagerIndex())));
    renderer->SetMesh(mesh);
    EXPECT_TRUE(manager.IsDirty(*renderer));
    manager.SetVisible(*renderer, true);
    EXPECT_TRUE(manager.IsVisible(*renderer));

    {
        LogCapture log;
        renderer->SetBlendShapeWeight(1, 5.0f);
        EXPECT_EQ(1, log.Count("Array index (1) is out of bounds (size=1)"));
        renderer->SetBlendShapeWeight(-1, 5.0f);
        EXPECT_EQ(1, log.Count("Array index (-1) is out of bounds (size=1)"));
    }
    renderer->SetBlendShapeWeight(0, 30.0f);
    EXPECT_EQ(30.0f, renderer->GetBlendShapeWeight(0));
    EXPECT_EQ(0.0f, renderer->GetBlendShapeWeight(6));

    renderer->SetEnabled(false);
    EXPECT_EQ(-1, renderer->GetManagerIndex());
    renderer->SetEnabled(true);
    EXPECT_NE(-1, renderer->GetManagerIndex());
}

TEST_F(SkinnedMeshRendererTest, StoredForm)
{
    SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
    renderer->SetQuality(2);
    renderer->SetUpdateWhenOffscreen(true);
    renderer->SetSkinnedMotionVectors(false);
    renderer->SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    SkinnedMeshRenderer* loaded = RoundTripAs(renderer);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(2, loaded->GetQuality());
    EXPECT_TRUE(loaded->GetUpdateWhenOffscreen());
    EXPECT_FALSE(loaded->GetSkinnedMotionVectors());
    EXPECT_EQ(Vector3f(4, 5, 6), loaded->GetLocalAABB().GetExtent());
    EXPECT_FALSE(loaded->IsAABBDirty());
}
} // namespace
