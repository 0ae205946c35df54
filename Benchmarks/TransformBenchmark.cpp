// World matrices of 100,000 transforms in trees of depth 1, 8 and 64 (chains of that length): every
// transform's local-to-world matrix through the list of (block, slot) pairs (GetLocalToWorldMatrices),
// against a pointer-based node tree that multiplies GLM matrices up its parent pointers. Both sides hold
// the same local values, write the matrices into a buffer of a thousand and sum one element of each, as
// a renderer gathering them batch by batch would.
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformSpatial.h"

namespace
{
const int kTransformCount = 100000;

// The reference: one heap node per transform, children by pointer, world matrices by recursion up the
// parent pointers.
struct ReferenceNode
{
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
    ReferenceNode* parent = nullptr;
    std::vector<ReferenceNode*> children;

    glm::mat4 LocalMatrix() const
    {
        return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
    }
    glm::mat4 WorldMatrix() const { return parent != nullptr ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix(); }
};

struct Forest
{
    std::vector<TransformAccess> accesses;
    std::vector<std::unique_ptr<ReferenceNode>> nodes;
};

constexpr size_t kMatrixBatch = 1024;

struct LocalValues
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// Both sides are built one after the other, so that neither's memory is interleaved with the other's.
Forest* BuildForest(int depth)
{
    StartObjectModelForBenchmarks();
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.9f, 1.1f);
    std::vector<LocalValues> values;
    for (int i = 0; i < kTransformCount; ++i)
    {
        const Vector3f position(unit(random) * 5.0f, unit(random) * 5.0f, unit(random) * 5.0f);
        const Quaternionf rotation =
            NormalizeTransformRotation(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        values.push_back(LocalValues{position, rotation, Vector3f(scale(random), scale(random), scale(random))});
    }

    Forest* forest = new Forest;
    const RuntimeTypeRecord* type = TypeOf<Transform>();
    std::vector<Transform*> transforms;
    for (int i = 0; i < kTransformCount; ++i)
    {
        Transform* transform =
            static_cast<Transform*>(Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault));
        transform->Reset();
        transform->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        if (i % depth != 0)
            transform->SetParent(transforms.back(), 0);
        transform->SetLocalPositionRotationScale(values[i].position, values[i].rotation, values[i].scale);
        transforms.push_back(transform);
    }
    // Accesses are taken once every tree is complete (growing a block moves its slots).
    for (Transform* transform : transforms)
        forest->accesses.push_back(transform->GetTransformAccess());
    for (int i = 0; i < kTransformCount; ++i)
    {
        std::unique_ptr<ReferenceNode> node(new ReferenceNode);
        node->position = glm::vec3(values[i].position.x, values[i].position.y, values[i].position.z);
        node->rotation = glm::quat(values[i].rotation.w, values[i].rotation.x, values[i].rotation.y, values[i].rotation.z);
        node->scale = glm::vec3(values[i].scale.x, values[i].scale.y, values[i].scale.z);
        if (i % depth != 0)
        {
            node->parent = forest->nodes.back().get();
            node->parent->children.push_back(node.get());
        }
        forest->nodes.push_back(std::move(node));
    }
    return forest;
}

const Forest& GetForest(int depth)
{
    static std::map<int, Forest*> forests;
    Forest*& forest = forests[depth];
    if (forest == nullptr)
        forest = BuildForest(depth);
    return *forest;
}

void TransformWorldMatrices_Ours(benchmark::State& state)
{
    const Forest& forest = GetForest(static_cast<int>(state.range(0)));
    std::vector<Matrix4x4f> batch(kMatrixBatch);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t first = 0; first < forest.accesses.size(); first += kMatrixBatch)
        {
            const size_t count = std::min(kMatrixBatch, forest.accesses.size() - first);
            TransformSpatial::GetLocalToWorldMatrices(forest.accesses.data() + first, count, batch.data());
            for (size_t i = 0; i < count; ++i)
                sum += batch[i].m_Data[12];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}

void TransformWorldMatrices_Ref(benchmark::State& state)
{
    const Forest& forest = GetForest(static_cast<int>(state.range(0)));
    std::vector<glm::mat4> batch(kMatrixBatch);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t first = 0; first < forest.nodes.size(); first += kMatrixBatch)
        {
            const size_t count = std::min(kMatrixBatch, forest.nodes.size() - first);
            for (size_t i = 0; i < count; ++i)
                batch[i] = forest.nodes[first + i]->WorldMatrix();
            for (size_t i = 0; i < count; ++i)
                sum += batch[i][3][0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}

BENCHMARK(TransformWorldMatrices_Ours)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(TransformWorldMatrices_Ref)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("TransformWorldMatrices", 0.5);
} // namespace
