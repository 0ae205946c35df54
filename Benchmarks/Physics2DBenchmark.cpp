// 1,000 circle bodies in a box stepping through the 2D manager's Simulate (transform sync, write-back to
// the transforms, contact records and messages) against plain b2World::Step on the same scene, in the
// same process. Goal: at most 1.3x.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/MainThreadStartup.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/DataWriter/DataWriterCommands.h"

namespace
{
constexpr int kBodies = 1000;
constexpr int kColumns = 40;
constexpr float kStep = 0.02f;

// The engine with the 2D module, once, when the first benchmark runs (after static initialisation).
void EnsureEngine()
{
    static const bool started = []
    {
        StartMainThreadForBenchmarks();
        Physics2DModuleInitialize();
        InitializeDataWriterEngine();
        return true;
    }();
    (void)started;
}

b2Vec2 StartOf(int i)
{
    return b2Vec2(-20.0f + 1.0f * (i % kColumns), 1.0f + 1.0f * (i / kColumns));
}

// The box's floor and walls and the bodies, in the engine.
struct EngineScene
{
    std::vector<GameObject*> objects;
    EngineScene()
    {
        Physics2DSettings* settings = static_cast<Physics2DSettings*>(
            Object::CreateObjectOfType(TypeOf<Physics2DSettings>(), TypeOf<Physics2DSettings>(), 0,
                                       kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        GameManagerTable::SetManager(kManagerSlotPhysics2DSettings, settings);
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
        // A new world for each run, as the reference has and as a scene load gives: the world of the
        // previous run's destroyed bodies hands out its blocks in a scattered order, which made this arm
        // pay for cache misses in Box2D's own step that the reference never sees.
        GetPhysicsManager2D().RecreateWorldIfEmpty();
        const float walls[3][4] = {{0, -0.5f, 44, 1}, {-22, 20, 1, 41}, {22, 20, 1, 41}};
        for (const auto& wall : walls)
        {
            GameObject* object =
                CreateGameObjectWithComponents("Wall", "Transform", "BoxCollider2D", nullptr);
            static_cast<Transform*>(object->GetTransformComponent())
                ->SetPosition(Vector3f(wall[0], wall[1], 0));
            object->QueryComponent<BoxCollider2D>()->SetSize(Vector2f(wall[2], wall[3]));
            objects.push_back(object);
        }
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Body", "Transform", nullptr);
            const b2Vec2 start = StartOf(i);
            static_cast<Transform*>(object->GetTransformComponent())
                ->SetPosition(Vector3f(start.x, start.y, 0));
            Rigidbody2D* body =
                static_cast<Rigidbody2D*>(AddComponent(*object, TypeOf<Rigidbody2D>(), nullptr, nullptr));
            body->SetSleepingMode(kNeverSleep2D);
            static_cast<CircleCollider2D*>(
                AddComponent(*object, TypeOf<CircleCollider2D>(), nullptr, nullptr))
                ->SetRadius(0.4f);
            objects.push_back(object);
        }
    }
    ~EngineScene()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediate(object);
        Object* settings = GameManagerTable::GetManager(kManagerSlotPhysics2DSettings);
        GameManagerTable::SetManager(kManagerSlotPhysics2DSettings, nullptr);
        Object::DeleteObject(settings);
    }
};

// The same scene in plain Box2D.
struct ReferenceScene
{
    b2World world{b2Vec2(0.0f, -9.81f)};
    ReferenceScene()
    {
        b2BodyDef groundDefinition;
        b2Body* ground = world.CreateBody(&groundDefinition);
        const float walls[3][4] = {{0, -0.5f, 44, 1}, {-22, 20, 1, 41}, {22, 20, 1, 41}};
        for (const auto& wall : walls)
        {
            b2PolygonShape box;
            box.SetAsBox(wall[2] * 0.5f, wall[3] * 0.5f, b2Vec2(wall[0], wall[1]), 0.0f);
            ground->CreateFixture(&box, 0.0f);
        }
        for (int i = 0; i < kBodies; ++i)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position = StartOf(i);
            definition.allowSleep = false;
            definition.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&definition);
            b2CircleShape circle;
            circle.m_radius = 0.4f;
            b2FixtureDef fixture;
            fixture.shape = &circle;
            fixture.density = 1.0f / (b2_pi * 0.4f * 0.4f); // the engine's stored mass of 1
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
        }
    }
};

void Simulate1000_Ours(benchmark::State& state)
{
    EnsureEngine();
    EngineScene scene;
    PhysicsManager2D& manager = GetPhysicsManager2D();
    for (int i = 0; i < 100; ++i)
        manager.Simulate(kStep); // let the pile form
    for (auto _ : state)
        manager.Simulate(kStep);
}

void Simulate1000_Ref(benchmark::State& state)
{
    ReferenceScene scene;
    for (int i = 0; i < 100; ++i)
        scene.world.Step(kStep, 8, 3);
    for (auto _ : state)
        scene.world.Step(kStep, 8, 3);
}
} // namespace

BENCHMARK(Simulate1000_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Simulate1000_Ref)->Unit(benchmark::kMicrosecond);
VELMO_BENCHMARK_GOAL("Simulate1000", 1.3);
