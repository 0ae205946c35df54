// Loading a scene: a writer-made "level0" of game objects with three components each (a transform and two
// small components), loaded on the loading thread and integrated on the main thread, as one additive
// scene load through the preload manager. Time per object:
//   SceneLoadPerObject_Ours  a scene of 10,000 game objects
//   SceneLoadPerObject_Ref   a scene of 1,000 game objects
// The goal is a per-object time at 10,000 within 1.3x of that at 1,000: the cost grows linearly.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Logging/LogConsole.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/SerializedFile/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/DataWriter/DataWriterCommands.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

// A small component: a few values stored with it.
class BenchmarkComponent : public Component
{
    VELMO_DECLARE_OBJECT(BenchmarkComponent, Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    BenchmarkComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

    int32_t value = 0;
    float weight = 0.0f;
    Vector3f offset;
};

VELMO_DEFINE_OBJECT_RECORD(BenchmarkComponent);

template <class TransferFunction> void BenchmarkComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
    transfer.Transfer(weight, "m_Weight");
    transfer.Transfer(offset, "m_Offset");
}
VELMO_IMPLEMENT_OBJECT_SERIALIZE(BenchmarkComponent)

VELMO_BENCHMARK_GOAL("SceneLoadPerObject", 1.3);

namespace
{
const int32_t kClassIDBenchmarkComponent = 990101;
// Each root game object has this many children.
const int kChildrenPerRoot = 99;

void RegisterBenchmarkClasses(TypeRegistry& registry)
{
    registry.RegisterRuntimeType(MakeObjectTypeDescriptor<BenchmarkComponent>(
        TypeOf<Component>(), "BenchmarkComponent", "", kClassIDBenchmarkComponent, false, false));
}

template <class T> T* NewObject()
{
    return static_cast<T*>(Object::CreateObjectOfType(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The engine, the persistent manager, a scene manager with an empty active scene, and a data folder.
struct SceneLoadEnvironment
{
    std::string folder;
    RuntimeSceneManager* scenes;

    SceneLoadEnvironment()
    {
        SetConsoleOutputFile(fopen("/dev/null", "w"));
        InitializeDataWriterEngine(RegisterBenchmarkClasses);
        CreatePersistentManager();
        folder = "/tmp/velmo-scene-benchmark-" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
        GetFileSystem().SetCurrentDirectory(folder.c_str());
        scenes = CreateSceneManager();
        scenes->SetActiveScene(scenes->CreateScene());
    }
    ~SceneLoadEnvironment() { std::filesystem::remove_all(folder); }

    // "level<count>": count game objects with a transform and two components, in trees of 100.
    std::string WriteLevel(int count)
    {
        const std::string name = "level" + std::to_string(count);
        SerializedWriteSession session;
        SerializedFileWriter writer(session, name.c_str());
        std::vector<GameObject*> gameObjects;
        Transform* root = nullptr;
        for (int i = 0; i < count; ++i)
        {
            GameObject* gameObject = NewObject<GameObject>();
            gameObject->Reset();
            gameObject->SetName(("object " + std::to_string(i)).c_str());
            Transform* transform = NewObject<Transform>();
            transform->Reset();
            gameObject->AppendComponentLink(transform);
            for (int k = 0; k < 2; ++k)
            {
                BenchmarkComponent* component = NewObject<BenchmarkComponent>();
                component->value = i * 2 + k;
                gameObject->AppendComponentLink(component);
            }
            if (i % (kChildrenPerRoot + 1) == 0)
                root = transform;
            else
                transform->SetParent(root, 0);
            gameObjects.push_back(gameObject);
        }
        for (GameObject* gameObject : gameObjects)
        {
            writer.AddObject(*gameObject);
            for (int k = 0; k < gameObject->GetComponentCount(); ++k)
                writer.AddObject(*gameObject->GetComponentAtIndex(k));
        }
        writer.WriteToFile((folder + "/" + name).c_str());
        for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        {
            GameObject* gameObject = *it;
            static_cast<Transform*>(gameObject->GetTransformComponent())->RemoveFromParent();
            for (int k = gameObject->GetComponentCount() - 1; k >= 0; --k)
                Object::DeleteObject(gameObject->GetComponentAtIndex(k));
            Object::DeleteObject(gameObject);
        }
        return name;
    }
};

SceneLoadEnvironment& GetEnvironment()
{
    static SceneLoadEnvironment environment;
    return environment;
}

void LoadScenePerObject(benchmark::State& state, int count)
{
    SceneLoadEnvironment& environment = GetEnvironment();
    const std::string level = environment.WriteLevel(count);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        RuntimeScene* scene = nullptr;
        LoadSceneOperation* operation =
            environment.scenes->StartSceneLoad("Assets/Benchmark.velmo", level.c_str(), "", -1, kLoadSceneAdditive, false, &scene);
        GetPreloadManager().WaitForAllOperations();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / count);

        if (scene->GetRootCount() != count / (kChildrenPerRoot + 1))
            state.SkipWithError("the scene did not load");
        operation->Release();
        environment.scenes->UnloadScene(scene);
    }
    state.SetItemsProcessed(state.iterations());
}

void SceneLoadPerObject_Ours(benchmark::State& state)
{
    LoadScenePerObject(state, 10000);
}

void SceneLoadPerObject_Ref(benchmark::State& state)
{
    LoadScenePerObject(state, 1000);
}
} // namespace

// The manual time of an iteration is its time per object, so the iteration counts are fixed (the automatic
// choice would aim at the minimum time in per-object units, thousands of loads).
BENCHMARK(SceneLoadPerObject_Ours)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(SceneLoadPerObject_Ref)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
