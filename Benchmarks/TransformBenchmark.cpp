// World matrices of 100,000 transforms in trees of depth 1, 8 and 64 (chains of that length): every
// transform's local-to-world matrix through its (block, slot) pair, against a pointer-based node tree
// that multiplies GLM matrices up its parent pointers. Both sides hold the same local values.
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <random>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformSpatial.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
const int kTransformCount = 100000;

struct TransformBenchmarkStartup
{
    TransformBenchmarkStartup()
    {
        CurrentThread::RecordAsMainThread();
        GetMemoryManager().EnsureMainThreadAllocator();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        TypeRegistry& registry = GetTypeRegistry();
        registry.RegisterAllClasses();
        registry.AssignTypeIndices();
        GetMessageHandler().Initialize(TypeOf<Object>());
        registry.CallClassInitializers();
        GetMessageHandler().BuildTables();
    }
};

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

Forest* BuildForest(int depth)
{
    static TransformBenchmarkStartup startup;
    Forest* forest = new Forest;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.9f, 1.1f);
    std::vector<Transform*> transforms;
    const RuntimeTypeRecord* type = TypeOf<Transform>();
    for (int i = 0; i < kTransformCount; ++i)
    {
        const Vector3f position(unit(random) * 5.0f, unit(random) * 5.0f, unit(random) * 5.0f);
        const Quaternionf rotation =
            NormalizeTransformRotation(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        const Vector3f size(scale(random), scale(random), scale(random));

        Transform* transform =
            static_cast<Transform*>(Object::CreateObjectOfType(type, type, 0, kMemBaseObject, kCreateObjectDefault));
        transform->Reset();
        transform->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        const bool startsChain = i % depth == 0;
        if (!startsChain)
            transform->SetParent(transforms.back(), 0);
        transform->SetLocalPositionRotationScale(position, rotation, size);
        transforms.push_back(transform);

        std::unique_ptr<ReferenceNode> node(new ReferenceNode);
        node->position = glm::vec3(position.x, position.y, position.z);
        node->rotation = glm::quat(rotation.w, rotation.x, rotation.y, rotation.z);
        node->scale = glm::vec3(size.x, size.y, size.z);
        if (!startsChain)
        {
            node->parent = forest->nodes.back().get();
            node->parent->children.push_back(node.get());
        }
        forest->nodes.push_back(std::move(node));
    }
    for (Transform* transform : transforms)
        forest->accesses.push_back(transform->GetTransformAccess());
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
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const TransformAccess& access : forest.accesses)
        {
            const Matrix4x4f world = TransformSpatial::GetLocalToWorldMatrix(access);
            sum += world.m_Data[12];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}

void TransformWorldMatrices_Ref(benchmark::State& state)
{
    const Forest& forest = GetForest(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::unique_ptr<ReferenceNode>& node : forest.nodes)
        {
            const glm::mat4 world = node->WorldMatrix();
            sum += world[3][0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransformCount);
}

BENCHMARK(TransformWorldMatrices_Ours)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(TransformWorldMatrices_Ref)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
VELMO_BENCHMARK_GOAL("TransformWorldMatrices", 0.5);
} // namespace
