// CPU skinning: DeformSkinnedMesh over 10,000 vertices with 4 bones each (position, normal and tangent
// records of 40 bytes, 64 bones) against a plain GLM loop doing the same blend (the weighted sum of the
// four bone matrices, applied to the position, the normal and the tangent) in the same run. Goal: ours at
// most half the reference's time.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include <glm/glm.hpp>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinningKernels.h"

namespace
{
MainThreadBenchmarkStartup gMeshBenchmarkStartup;

constexpr int kVertices = 10000;
constexpr int kBones = 64;

struct SkinFixture
{
    std::vector<float> input, output;
    std::vector<SkinInfluence4> influences;
    std::vector<Matrix4x4f> bones;

    SkinFixture() : input(kVertices * 10), output(kVertices * 10), influences(kVertices), bones(kBones)
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (float& f : input)
            f = value(random);
        for (SkinInfluence4& in : influences)
            for (int i = 0; i < 4; ++i)
            {
                in.weight[i] = 0.25f;
                in.boneIndex[i] = static_cast<int32_t>(random() % kBones);
            }
        for (Matrix4x4f& m : bones)
            for (float& f : m.m_Data)
                f = value(random);
    }
};

SkinFixture& Fixture()
{
    static SkinFixture fixture;
    return fixture;
}

void DeformSkinnedMesh_Ours(benchmark::State& state)
{
    SkinFixture& f = Fixture();
    SkinMeshInfo* info = SkinMeshInfo::Allocate(kBones, 0);
    std::memcpy(info->cachedPose, f.bones.data(), sizeof(Matrix4x4f) * kBones);
    info->bonesPerVertex = 4;
    info->influences = f.influences.data();
    info->input = f.input.data();
    info->output = f.output.data();
    info->inStride = info->outStride = 40;
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->skinNormals = info->skinTangents = true;
    info->vertexCount = kVertices;
    for (auto _ : state)
    {
        DeformSkinnedMesh(*info);
        benchmark::DoNotOptimize(f.output.data());
        benchmark::ClobberMemory();
    }
    SkinMeshInfo::Release(info);
}

void DeformSkinnedMesh_Ref(benchmark::State& state)
{
    SkinFixture& f = Fixture();
    std::vector<glm::mat4> bones(kBones);
    for (int b = 0; b < kBones; ++b)
        std::memcpy(&bones[b], f.bones[b].m_Data, 64);
    for (auto _ : state)
    {
        const float* in = f.input.data();
        float* out = f.output.data();
        for (int v = 0; v < kVertices; ++v, in += 10, out += 10)
        {
            const SkinInfluence4& w = f.influences[v];
            const glm::mat4 m = bones[w.boneIndex[0]] * w.weight[0] + bones[w.boneIndex[1]] * w.weight[1] +
                                bones[w.boneIndex[2]] * w.weight[2] + bones[w.boneIndex[3]] * w.weight[3];
            const glm::vec4 p = m * glm::vec4(in[0], in[1], in[2], 1.0f);
            const glm::vec4 n = m * glm::vec4(in[3], in[4], in[5], 0.0f);
            const glm::vec4 t = m * glm::vec4(in[6], in[7], in[8], 0.0f);
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            out[3] = n.x, out[4] = n.y, out[5] = n.z;
            out[6] = t.x, out[7] = t.y, out[8] = t.z, out[9] = in[9];
        }
        benchmark::DoNotOptimize(f.output.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(DeformSkinnedMesh_Ours);
BENCHMARK(DeformSkinnedMesh_Ref);
VELMO_BENCHMARK_GOAL("DeformSkinnedMesh", 0.5);
