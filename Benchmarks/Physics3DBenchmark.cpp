// 1,000 boxes dropped in a grid onto a floor, stepped through PhysicsManager::Simulate (transform sync,
// the kit's step, write-back to the transforms, contact and trigger reports) against plain Bullet with the
// same scene in the same process (same shapes, masses, friction products, sleep thresholds and damping).
// Both report items = bodies; the ratio is the engine's cost per body and step over the bare library's.
// The second pair asks for every contact report on every shape (as collision handlers on all bodies
// would): the contact diff, the collision records and their delivery are then part of each step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <vector>
#include "Benchmarks/Common/BenchmarkRatio.h"
#include "Benchmarks/Common/ObjectModelStartup.h"
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kSide = 10; // 10 x 10 columns of 10 boxes
constexpr int kBodies = kSide * kSide * 10;

Vector3f BoxPosition(int i)
{
    int column = i % (kSide * kSide);
    int level = i / (kSide * kSide);
    return Vector3f(1.5f * (column % kSide), 1.0f + 1.2f * level, 1.5f * (column / kSide));
}

struct EngineScene
{
    EngineScene()
    {
        StartObjectModelForBenchmarks();
        manager = static_cast<PhysicsManager*>(Object::CreateObjectOfType(
            TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        GameManagerTable::SetManager(kManagerSlotPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        GameObject* floor = CreateGameObjectWithComponents("Floor", "Transform", "BoxCollider", nullptr);
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(100, 1, 100));
        static_cast<Transform*>(floor->GetTransformComponent())->SetPosition(Vector3f(0, -0.5f, 0));
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject* box = CreateGameObjectWithComponents("Box", "Transform", nullptr);
            static_cast<Transform*>(box->GetTransformComponent())->SetPosition(BoxPosition(i));
            AddComponentsByName(*box, "Rigidbody", "BoxCollider", nullptr);
            boxes.push_back(box->QueryComponent<BoxCollider>());
        }
    }
    // Every shape asks for every contact report (as handlers on all bodies would), or none does.
    void SetReportAll(bool all)
    {
        for (BoxCollider* box : boxes)
        {
            PhysicsKit::Shape* shape = box->GetShape();
            PhysicsKit::FilterData words = shape->GetSimulationFilterData();
            uint32_t word0 = all ? (words.word0 | kReportBitsStay) : (words.word0 & 0xFF);
            if (word0 == words.word0)
                continue;
            words.word0 = word0;
            shape->SetSimulationFilterData(words);
        }
    }
    PhysicsManager* manager = nullptr;
    std::vector<BoxCollider*> boxes;
};

struct PlainScene
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    PlainScene()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_restitutionVelocityThreshold = 2.0f;
        Add(&floorShape, 0, btVector3(0, -0.5f, 0), 1.0f);
        for (int i = 0; i < kBodies; ++i)
        {
            Vector3f p = BoxPosition(i);
            Add(&boxShape, 1, btVector3(p.x, p.y, p.z), 0.6f);
        }
    }
    ~PlainScene()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Add(btCollisionShape* shape, float mass, const btVector3& position, float friction)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        auto body = std::make_unique<btRigidBody>(mass, nullptr, shape, inertia);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        body->setFriction(friction);
        body->setSleepingThresholds(0.1f, 0.1f);
        body->setDamping(0.0f, 0.05f);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
    }
};

// One engine scene for both pairs (the physics scene is the process's), and so one plain scene too: both
// sides take the same steps in the same order.
EngineScene& SharedEngineScene()
{
    static EngineScene scene;
    return scene;
}

PlainScene& SharedPlainScene()
{
    static PlainScene scene;
    return scene;
}

void Physics3DStep_Ours(benchmark::State& state)
{
    EngineScene& scene = SharedEngineScene();
    scene.SetReportAll(false);
    for (auto _ : state)
        scene.manager->Simulate(0.02f);
    state.SetItemsProcessed(state.iterations() * kBodies);
}

void Physics3DStepReporting_Ours(benchmark::State& state)
{
    EngineScene& scene = SharedEngineScene();
    scene.SetReportAll(true);
    for (auto _ : state)
        scene.manager->Simulate(0.02f);
    state.SetItemsProcessed(state.iterations() * kBodies);
}

void Physics3DStepReporting_Ref(benchmark::State& state)
{
    PlainScene& scene = SharedPlainScene();
    for (auto _ : state)
        scene.world.stepSimulation(0.02f, 0, 0.02f);
    state.SetItemsProcessed(state.iterations() * kBodies);
}

void Physics3DStep_Ref(benchmark::State& state)
{
    PlainScene& scene = SharedPlainScene();
    for (auto _ : state)
        scene.world.stepSimulation(0.02f, 0, 0.02f);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
} // namespace

BENCHMARK(Physics3DStep_Ours)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(Physics3DStep_Ref)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(Physics3DStepReporting_Ours)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(Physics3DStepReporting_Ref)->Unit(benchmark::kMicrosecond)->Iterations(200);

VELMO_BENCHMARK_GOAL("Physics3DStep", 1.3);
