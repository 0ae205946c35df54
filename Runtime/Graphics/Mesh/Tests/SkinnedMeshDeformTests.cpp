#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinningKernels.h"

namespace
{
// A plain double-precision reference of linear blend skinning over records of `floats` floats.
struct Reference
{
    int bones;
    const std::vector<float>& poses; // 16 floats per bone, column-major
    const std::vector<int32_t>& indices;
    const std::vector<float>& weights;

    void Skin(const float* in, double* out, int vertex, int normalAt, int tangentAt) const
    {
        double m[16] = {};
        for (int b = 0; b < bones; ++b)
        {
            const double w = bones == 1 ? 1.0 : weights[vertex * bones + b];
            for (int i = 0; i < 16; ++i)
                m[i] += w * poses[indices[vertex * bones + b] * 16 + i];
        }
        const auto apply = [&](int at, bool point) {
            for (int r = 0; r < 3; ++r)
                out[at + r] = m[r] * in[at] + m[4 + r] * in[at + 1] + m[8 + r] * in[at + 2] + (point ? m[12 + r] : 0.0);
        };
        apply(0, true);
        if (normalAt >= 0)
            apply(normalAt, false);
        if (tangentAt >= 0)
            apply(tangentAt, false);
    }
};

struct SkinCase
{
    int bones;
    int stride; // bytes per record
    bool normals, tangents;
    int normalAt, tangentAt; // float offsets
};
} // namespace

TEST(DeformSkinnedMesh, MatchesADoublePrecisionLoop)
{
    const SkinCase cases[] = {
        {1, 12, false, false, -1, -1}, {2, 24, true, false, 3, -1}, {4, 40, true, true, 3, 6},
        {4, 12, false, false, -1, -1}, {1, 40, true, true, 3, 6},    {2, 40, true, true, 3, 6},
        // Portable routine: other layouts, and tangents without normals (positions only).
        {4, 48, true, true, 4, 8},     {2, 40, false, true, 3, 6},  {1, 28, true, false, 4, -1},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    const int vertexCount = 37, boneCount = 6;
    std::vector<float> poses(boneCount * 16);
    for (float& f : poses)
        f = value(random);
    for (const SkinCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones, stride " << c.stride << (c.normals ? " N" : "") << (c.tangents ? " T" : ""));
        const int floats = c.stride / 4;
        std::vector<float> input(size_t(vertexCount) * floats), output(input.size(), -99.0f);
        for (float& f : input)
            f = value(random);
        std::vector<int32_t> indices(vertexCount * c.bones);
        std::vector<float> weights(vertexCount * c.bones);
        for (int& i : indices)
            i = int(random() % boneCount);
        for (float& w : weights)
            w = value(random) * 0.25f + 0.5f; // not summing to 1: used as given
        std::vector<uint8_t> influences;
        for (int v = 0; v < vertexCount; ++v)
        {
            if (c.bones == 1)
                influences.insert(influences.end(), (uint8_t*)&indices[v], (uint8_t*)&indices[v] + 4);
            else
            {
                influences.insert(influences.end(), (uint8_t*)&weights[v * c.bones], (uint8_t*)&weights[v * c.bones] + 4 * c.bones);
                influences.insert(influences.end(), (uint8_t*)&indices[v * c.bones], (uint8_t*)&indices[v * c.bones] + 4 * c.bones);
            }
        }
        SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, 0);
        std::memcpy(info->cachedPose, poses.data(), poses.size() * 4);
        info->bonesPerVertex = c.bones;
        info->influences = influences.data();
        info->input = input.data();
        info->output = output.data();
        info->inStride = info->outStride = c.stride;
        info->normalOffset = c.normalAt >= 0 ? c.normalAt * 4 : -1;
        info->tangentOffset = c.tangentAt >= 0 ? c.tangentAt * 4 : -1;
        info->skinNormals = c.normals;
        info->skinTangents = c.tangents;
        info->vertexCount = vertexCount;
        DeformSkinnedMeshJob(info); // releases the record

        const Reference reference{c.bones, poses, indices, weights};
        const bool normals = c.normals, tangents = c.normals && c.tangents;
        for (int v = 0; v < vertexCount; ++v)
        {
            std::vector<double> expected(input.begin() + v * floats, input.begin() + (v + 1) * floats);
            reference.Skin(&input[v * floats], expected.data(), v, normals ? c.normalAt : -1, tangents ? c.tangentAt : -1);
            for (int i = 0; i < floats; ++i)
                ASSERT_NEAR(expected[i], output[v * floats + i], 1e-5 * std::max(1.0, std::fabs(expected[i])))
                    << "vertex " << v << " float " << i;
        }
    }
}

TEST(DeformSkinnedMesh, KernelsNeverWritePastTheLastRecord)
{
    Matrix4x4f bone;
    bone.SetIdentity();
    const int32_t influence[2] = {0, 0};
    for (int channels = 0; channels < 3; ++channels)
    {
        const int floats = channels == 0 ? 3 : channels == 1 ? 6 : 10;
        std::vector<float> in(2 * floats, 1.0f), out(2 * floats + 4, -7.0f);
        GetSkinVerticesFunction(1, channels)(&bone, in.data(), in.data() + in.size() - 0, influence, out.data());
        for (int i = 2 * floats; i < 2 * floats + 4; ++i)
            EXPECT_EQ(-7.0f, out[i]) << channels;
    }
    EXPECT_EQ(nullptr, GetSkinVerticesFunction(3, 0));
}

TEST(DeformSkinnedMesh, NoBonesNoShapesAndBlendShapes)
{
    // No bones: the first pose's rotation and scale, no translation.
    const float input[2 * 3] = {1, 2, 3, -1, 0, 0};
    float output[6] = {};
    SkinMeshInfo* info = SkinMeshInfo::Allocate(0, 0);
    info->cachedPose[0].SetIdentity();
    info->cachedPose[0].Get(0, 0) = 2.0f;
    info->cachedPose[0].Get(0, 3) = 100.0f;
    info->input = input;
    info->output = output;
    info->inStride = info->outStride = 12;
    info->vertexCount = 2;
    DeformSkinnedMesh(*info);
    EXPECT_EQ(2.0f, output[0]);
    EXPECT_EQ(-2.0f, output[3]);
    SkinMeshInfo::Release(info);

    // Blend shapes without bones: one channel of two frames (weights 50 and 100).
    BlendShapeData shapes;
    shapes.vertices.push_back({Vector3f(1, 0, 0), Vector3f(), Vector3f(), 1});
    shapes.vertices.push_back({Vector3f(3, 0, 0), Vector3f(), Vector3f(), 1});
    shapes.shapes.push_back({0, 1, false, false});
    shapes.shapes.push_back({1, 1, false, false});
    shapes.channels.push_back({core::string("smile"), 0, 0, 2});
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    struct Case
    {
        float weight, x;
    };
    for (const Case& c : {Case{25, -1 + 0.5f}, Case{50, -1 + 1}, Case{75, -1 + 2}, Case{100, -1 + 3}, Case{150, -1 + 3}})
    {
        SkinMeshInfo* blend = SkinMeshInfo::Allocate(0, 1);
        blend->blendshapeWeights[0] = c.weight;
        blend->blendshapes = &shapes;
        blend->input = input;
        blend->output = output;
        blend->inStride = blend->outStride = 12;
        blend->vertexCount = 2;
        DeformSkinnedMesh(*blend);
        EXPECT_FLOAT_EQ(c.x, output[3]) << c.weight;
        EXPECT_EQ(1.0f, output[0]);
        SkinMeshInfo::Release(blend);
    }
}

TEST(ComputeVertexNormalsAndTangents, FlatQuadAndMirroredMapping)
{
    const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    const uint32_t indices[9] = {0, 1, 2, 0, 2, 3, 0, 4, 4}; // the last triangle is degenerate
    Vector3f normals[5];
    ComputeVertexNormals({positions, 12}, indices, 5, 3, {normals, 12});
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(Vector3f(0, 0, 1), normals[v]) << v;
    EXPECT_EQ(Vector3f(0, 0, 0), normals[4]);

    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Vector4f tangents[4];
    ComputeVertexTangents({positions, 12}, {normals, 12}, {reinterpret_cast<const Vector2f*>(&uvs[0][0]), 8}, indices, 4, 6, {tangents, 16});
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(1.0f, tangents[v].x, 1e-6f) << v;
        EXPECT_EQ(1.0f, tangents[v].w) << v;
    }
    const float mirrored[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    ComputeVertexTangents({positions, 12}, {normals, 12}, {reinterpret_cast<const Vector2f*>(&mirrored[0][0]), 8}, indices, 4, 6, {tangents, 16});
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(-1.0f, tangents[v].x, 1e-6f) << v;
        EXPECT_EQ(-1.0f, tangents[v].w) << v;
    }
}
