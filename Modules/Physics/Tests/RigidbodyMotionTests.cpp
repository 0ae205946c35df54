// Body motion beyond forces: the velocity at an offset, the animator's root motion on kinematic and
// dynamic bodies, and the actor's solver settings; with the queries' capsule NonAlloc form and the
// texture coordinate at a ray hit on a mesh.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManagerTable.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
// "quad": a 20 x 20 floor at y = 0 whose first channel maps x, z from -10..10 onto 0..1 and whose
// second channel is twice the first; "plain": the same floor without coordinates.
bool QuadSnapshot(const Mesh& mesh, PhysicsMeshSnapshot& out)
{
    out = PhysicsMeshSnapshot{};
    out.vertices = {Vector3f(-10, 0, -10), Vector3f(10, 0, -10), Vector3f(10, 0, 10), Vector3f(-10, 0, 10)};
    out.indices = {0, 2, 1, 0, 3, 2};
    if (std::string(mesh.GetName()) == "quad")
        for (const Vector3f& v : out.vertices)
        {
            out.uv0.push_back(Vector2f((v.x + 10) / 20, (v.z + 10) / 20));
            out.uv1.push_back(Vector2f((v.x + 10) / 10, (v.z + 10) / 10));
        }
    return true;
}
} // namespace

class RigidbodyMotionTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
    }
    Rigidbody& Body(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
        TransformOf(*gameObject).SetPosition(position);
        AddComponentByName(*gameObject, "BoxCollider", nullptr);
        return *static_cast<Rigidbody*>(AddComponentByName(*gameObject, "Rigidbody", nullptr));
    }
    PhysicsManager* manager = nullptr;
};

TEST_F(RigidbodyMotionTest, RelativePointVelocityAddsTheOffsetInWorldAxes)
{
    Rigidbody& body = Body("Spinner", Vector3f(1, 5, 2));
    body.SetUseGravity(false);
    // Turned a quarter about y: an offset turned with the body would give another answer.
    body.SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    body.SetVelocity(Vector3f(1, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 2, 0));
    // v + w x offset: (1, 0, 0) + (0, 2, 0) x (1, 0, 0) = (1, 0, -2).
    Vector3f v = body.GetRelativePointVelocity(Vector3f(1, 0, 0));
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, -2.0f, 1e-5f);
    Vector3f w = body.GetPointVelocity(Vector3f(1, 5, 3));
    EXPECT_NEAR(w.x, 1.0f + 2.0f, 1e-5f);
}

TEST_F(RigidbodyMotionTest, RootMotionPlacesKinematicBodiesAndDrivesDynamicOnes)
{
    TimeManager* time = static_cast<TimeManager*>(Object::CreateObjectOfType(
        TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->Reset();
    time->AwakeFromLoad(kDefaultAwakeFromLoad);
    GameManagerTable::SetManager(kManagerSlotTimeManager, time);
    const float inverseDelta = GetTimeManager().GetCurrentInverseDeltaTime();
    ASSERT_GT(inverseDelta, 0.0f);
    const Quaternionf quarter(0.0f, 0.70710677f, 0.0f, 0.70710677f);

    Rigidbody& kinematic = Body("Kinematic", Vector3f(0, 2, 0));
    kinematic.SetIsKinematic(true);
    RigidbodyRootMotion motion{Vector3f(1, 0, 0.5f), quarter, 1.0f, false};
    MessageData data;
    data.SetPointer(&motion, kOnAnimatorMoveBuiltin.parameterType);
    kinematic.GetGameObject().SendMessageToComponents(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.handled);
    EXPECT_NEAR(kinematic.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(kinematic.GetPosition().z, 0.5f, 1e-5f);
    EXPECT_NEAR(std::fabs(kinematic.GetRotation().y), 0.70710677f, 1e-5f);
    // A handled motion moves nothing more.
    kinematic.ApplyAnimatorMove(motion);
    EXPECT_NEAR(kinematic.GetPosition().x, 1.0f, 1e-5f);

    // Dynamic, turned a quarter about y, falling at 3: weight 0.5 keeps half the fall and takes half the
    // root motion's rise; half of gravity is cancelled by a force for the next step.
    Rigidbody& dynamic = Body("Dynamic", Vector3f(5, 2, 0));
    dynamic.SetMass(1.0f);
    dynamic.SetRotation(quarter);
    dynamic.SetVelocity(Vector3f(0, -3, 0));
    RigidbodyRootMotion drive{Vector3f(0.2f, 0.1f, 0.0f) / inverseDelta, quarter, 0.5f, false};
    dynamic.ApplyAnimatorMove(drive);
    EXPECT_TRUE(drive.handled);
    Vector3f v = dynamic.GetVelocity();
    EXPECT_NEAR(v.x, 0.2f, 1e-5f);
    EXPECT_NEAR(v.y, 0.5f * -3.0f + 0.5f * 0.1f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    const float dt = 0.02f;
    manager->Simulate(dt);
    EXPECT_NEAR(dynamic.GetVelocity().y, -1.45f - 0.5f * 9.81f * dt, 1e-4f);
    GameManagerTable::SetManager(kManagerSlotTimeManager, nullptr);
}

TEST_F(RigidbodyMotionTest, SolverSettingsLiveOnTheActorWithinTheirRanges)
{
    Rigidbody& body = Body("Solver", Vector3f(0, 2, 0));
    EXPECT_EQ(body.GetSolverIterations(), manager->GetDefaultSolverIterations());
    EXPECT_EQ(body.GetSolverVelocityIterations(), manager->GetDefaultSolverVelocityIterations());
    const int rows[][2] = {{0, 1}, {300, 255}, {12, 12}};
    for (const auto& row : rows)
    {
        body.SetSolverIterations(row[0]);
        body.SetSolverVelocityIterations(row[0]);
        EXPECT_EQ(body.GetSolverIterations(), row[1]);
        EXPECT_EQ(body.GetSolverVelocityIterations(), row[1]);
    }
    body.SetMaxDepenetrationVelocity(0.5f);
    {
        LogCapture log;
        body.SetMaxDepenetrationVelocity(-1.0f);
    }
    EXPECT_FLOAT_EQ(body.GetMaxDepenetrationVelocity(), 0.5f);
    GameObject* bare = CreateGameObjectWithComponents("Bare", "Transform", nullptr);
    EXPECT_EQ(
        static_cast<Rigidbody*>(AddComponentByName(*bare, "Rigidbody", nullptr))->GetSolverIterations() > 0,
        true);
}

TEST_F(RigidbodyMotionTest, CapsuleOverlapsFillTheCallersArrayUpToItsCapacity)
{
    for (int i = 0; i < 3; ++i)
        Body("Box", Vector3f(static_cast<float>(2 * i), 0, 0)).SetIsKinematic(true);
    Collider* results[4] = {};
    const int all = ~0;
    PhysicsQuery& query = GetPhysicsQuery();
    const struct
    {
        Vector3f a, b;
        int capacity, expected;
    } rows[] = {{Vector3f(0, 0, 0), Vector3f(4, 0, 0), 4, 3},
                {Vector3f(0, 0, 0), Vector3f(4, 0, 0), 2, 2},
                {Vector3f(0, 0, 0), Vector3f(4, 0, 0), 0, 0},
                {Vector3f(0, 3, 0), Vector3f(4, 3, 0), 4, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(query.OverlapCapsuleNonAlloc(row.a, row.b, 0.25f, results, row.capacity, all,
                                               QueryTriggerInteraction::kCollide),
                  row.expected);
    EXPECT_EQ(query.OverlapCapsuleNonAlloc(Vector3f(0, 0, 0), Vector3f(4, 0, 0), 0.25f, nullptr, 4, all,
                                           QueryTriggerInteraction::kCollide),
              0);
}

TEST_F(RigidbodyMotionTest, RayHitsOnMeshesGiveTheirTextureCoordinates)
{
    SetPhysicsMeshSnapshotProvider(&QuadSnapshot);
    Collider* colliders[2];
    const char* names[] = {"quad", "plain"};
    for (int i = 0; i < 2; ++i)
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName(names[i]);
        GameObject* gameObject = CreateGameObjectWithComponents(names[i], "Transform", nullptr);
        TransformOf(*gameObject).SetPosition(Vector3f(0, static_cast<float>(-5 * i), 0));
        MeshCollider* collider =
            static_cast<MeshCollider*>(AddComponentByName(*gameObject, "MeshCollider", nullptr));
        collider->SetSharedMesh(mesh);
        colliders[i] = collider;
    }
    const Vector3f points[] = {Vector3f(3, 0, -4), Vector3f(-7.5f, 0, 6), Vector3f(9, 0, 9)};
    for (const Vector3f& p : points)
    {
        RaycastHit hit;
        ASSERT_TRUE(GetPhysicsQuery().Raycast(p + Vector3f(0, 1, 0), Vector3f(0, -1, 0), 10.0f, ~0,
                                              QueryTriggerInteraction::kUseGlobal, hit));
        ASSERT_EQ(hit.collider, colliders[0]);
        ASSERT_GE(hit.faceIndex, 0) << hit.barycentricCoordinate.x;
        for (int channel : {0, 1, 7})
        {
            const float scale = channel == 1 ? 2.0f : 1.0f;
            Vector2f uv = CalculateRaycastTexCoord(hit.collider, hit.barycentricCoordinate, hit.point,
                                                   hit.faceIndex, channel);
            EXPECT_NEAR(uv.x, scale * (p.x + 10) / 20, 1e-4f) << channel;
            EXPECT_NEAR(uv.y, scale * (p.z + 10) / 20, 1e-4f) << channel;
        }
        Vector2f none =
            CalculateRaycastTexCoord(colliders[1], hit.barycentricCoordinate, hit.point, hit.faceIndex, 0);
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(CalculateRaycastTexCoord(colliders[0], hit.barycentricCoordinate, hit.point, 2, 0).x, 0.0f);
        EXPECT_EQ(CalculateRaycastTexCoord(nullptr, hit.barycentricCoordinate, hit.point, hit.faceIndex, 0).x,
                  0.0f);
    }
    SetPhysicsMeshSnapshotProvider(nullptr);
    CollisionMeshCache::Clear();
}
