// Scene queries with the engine's filter rules, against analytic answers; the ray-cast and module
// interfaces other modules use.
#include <gtest/gtest.h>
#include <limits>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Modules/Physics/Public/IPhysics.h"
#include "Modules/Physics/Public/IRaycast.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

namespace
{
template <class T> T& Place(const char* name, const Vector3f& position, int layer = 0)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    gameObject->SetLayer(layer);
    TransformOf(*gameObject).SetPosition(position);
    return *static_cast<T*>(AddComponent(*gameObject, TypeOf<T>(), nullptr, nullptr));
}

const Vector3f kForward(0.0f, 0.0f, 1.0f);
const int kAll = -1;
} // namespace

class PhysicsQueryTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
        query = &GetPhysicsQuery();
    }
    PhysicsManager* manager = nullptr;
    PhysicsQuery* query = nullptr;
};

TEST_F(PhysicsQueryTest, RaysFindTheNearestShapeAndSkipTheOneTheyStartIn)
{
    Place<SphereCollider>("Near", Vector3f(0, 0, 5)); // radius 0.5: surface at 4.5
    Place<BoxCollider>("Far", Vector3f(0, 0, 10));    // size 1: face at 9.5
    Place<BoxCollider>("Around", Vector3f(0, 0, 0));  // the ray starts inside
    RaycastHit hit;
    ASSERT_TRUE(query->Raycast(Vector3f(0, 0, 0), kForward, std::numeric_limits<float>::infinity(), kAll,
                               QueryTriggerInteraction::kUseGlobal, hit));
    EXPECT_EQ(std::string(hit.collider->GetName()), "Near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3);
    EXPECT_EQ(hit.faceIndex, -1);
    EXPECT_EQ(
        query->RaycastAll(Vector3f(0, 0, 0), kForward, 100.0f, kAll, QueryTriggerInteraction::kUseGlobal)
            .size(),
        2u);
    EXPECT_FALSE(
        query->RaycastTest(Vector3f(0, 0, 0), kForward, 4.0f, kAll, QueryTriggerInteraction::kUseGlobal));

    RaycastHit buffer[4];
    EXPECT_EQ(query->RaycastNonAlloc(Vector3f(0, 0, 0), kForward, buffer, 1, 100.0f, kAll,
                                     QueryTriggerInteraction::kUseGlobal),
              1);
    EXPECT_EQ(query->RaycastNonAlloc(Vector3f(0, 0, 0), kForward, buffer, 0, 100.0f, kAll,
                                     QueryTriggerInteraction::kUseGlobal),
              0);

    // Sweeps that start inside report the shape at distance 0 with a zero point; nearest forms skip it.
    const std::vector<RaycastHit>& swept =
        query->CapsuleCastAll(Vector3f(0, -0.2f, 0), Vector3f(0, 0.2f, 0), 0.1f, kForward, 100.0f, kAll,
                              QueryTriggerInteraction::kUseGlobal);
    ASSERT_EQ(swept.size(), 3u);
    int starts = 0;
    for (const RaycastHit& h : swept)
        if (h.distance == 0.0f)
        {
            ++starts;
            EXPECT_EQ(std::string(h.collider->GetName()), "Around");
            EXPECT_EQ(h.point.x + h.point.y + h.point.z, 0.0f);
        }
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(query->BoxCast(Vector3f(0, 0, 0), Vector3f(0.25f, 0.25f, 0.25f), Quaternionf::identity(),
                               kForward, 100.0f, kAll, QueryTriggerInteraction::kUseGlobal, hit));
    EXPECT_NEAR(hit.distance, 4.25f, 2e-2);
}

TEST_F(PhysicsQueryTest, TriggersLayersAndBodiesWithoutCollisionsFollowTheRules)
{
    SphereCollider& trigger = Place<SphereCollider>("Trigger", Vector3f(0, 0, 3));
    trigger.SetIsTrigger(true);
    Place<SphereCollider>("Layer9", Vector3f(0, 0, 6), 9);
    SphereCollider& quiet = Place<SphereCollider>("Quiet", Vector3f(0, 0, 9));
    Rigidbody* body =
        static_cast<Rigidbody*>(AddComponent(quiet.GetGameObject(), TypeOf<Rigidbody>(), nullptr, nullptr));
    body->SetUseGravity(false);
    body->SetDetectCollisions(false);

    struct Row
    {
        bool globalHitsTriggers;
        QueryTriggerInteraction triggers;
        int mask;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {true, QueryTriggerInteraction::kUseGlobal, kAll, {"Trigger", "Layer9"}},
        {false, QueryTriggerInteraction::kUseGlobal, kAll, {"Layer9"}},
        {false, QueryTriggerInteraction::kCollide, kAll, {"Trigger", "Layer9"}},
        {true, QueryTriggerInteraction::kIgnore, kAll, {"Layer9"}},
        {true, QueryTriggerInteraction::kUseGlobal, ~(1 << 9), {"Trigger"}},
        {true, QueryTriggerInteraction::kUseGlobal, 0, {}},
    };
    for (const Row& row : rows)
    {
        manager->SetQueriesHitTriggers(row.globalHitsTriggers);
        std::vector<std::string> names;
        for (const RaycastHit& hit :
             query->RaycastAll(Vector3f(0, 0, 0), kForward, 100.0f, row.mask, row.triggers))
            names.push_back(hit.collider->GetName());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = row.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << row.mask << " " << int(row.triggers);
    }
    manager->SetQueriesHitTriggers(true);
    EXPECT_TRUE(query->CheckSphere(Vector3f(0, 0, 6), 0.1f, kAll, QueryTriggerInteraction::kUseGlobal));
    EXPECT_FALSE(query->CheckSphere(Vector3f(0, 0, 9), 0.1f, kAll,
                                    QueryTriggerInteraction::kUseGlobal)); // body without collisions
    EXPECT_FALSE(query->CheckBox(Vector3f(5, 5, 5), Vector3f(1, 1, 1), Quaternionf::identity(), kAll,
                                 QueryTriggerInteraction::kUseGlobal));
    // An endless radius finds everything that may be hit.
    EXPECT_EQ(query
                  ->OverlapSphere(Vector3f(0, 0, 0), std::numeric_limits<float>::infinity(), kAll,
                                  QueryTriggerInteraction::kCollide)
                  .size(),
              2u);
    Collider* results[1];
    EXPECT_EQ(query->OverlapSphereNonAlloc(Vector3f(0, 0, 4.5f), 2.0f, results, 1, kAll,
                                           QueryTriggerInteraction::kCollide),
              1);
}

TEST_F(PhysicsQueryTest, BodySweepNeverHitsItsOwnShapes)
{
    BoxCollider& own = Place<BoxCollider>("Mover", Vector3f(0, 0, 0));
    Rigidbody* body =
        static_cast<Rigidbody*>(AddComponent(own.GetGameObject(), TypeOf<Rigidbody>(), nullptr, nullptr));
    Place<BoxCollider>("Wall", Vector3f(0, 0, 5));
    RaycastHit hit;
    ASSERT_TRUE(query->SweepTest(*body, kForward, 100.0f, kAll, QueryTriggerInteraction::kUseGlobal, hit));
    EXPECT_EQ(std::string(hit.collider->GetName()), "Wall");
    EXPECT_NEAR(hit.distance, 4.0f, 2e-2);
    EXPECT_EQ(query->SweepTestAll(*body, kForward, 100.0f, kAll, QueryTriggerInteraction::kUseGlobal).size(),
              1u);
}

TEST_F(PhysicsQueryTest, InterfacesForOtherModules)
{
    ASSERT_NE(GetIRaycast(), nullptr);
    BoxCollider& box = Place<BoxCollider>("Crate", Vector3f(0, 0, 5));
    GameObject* parent = CreateGameObjectWithComponents("Cart", "Transform", "Rigidbody", nullptr);
    TransformOf(box.GetGameObject()).SetParent(&TransformOf(*parent));
    box.RigidbodyChanged();
    RaycastHit hit;
    ASSERT_TRUE(GetIRaycast()->Raycast(PhysicsRay{Vector3f(0, 0, 0), kForward}, kAll,
                                       QueryTriggerInteraction::kUseGlobal, hit, 100.0f));
    EXPECT_EQ(GetIRaycast()->GetHitGameObject(hit), parent);
    EXPECT_EQ(GetIRaycast()->GetHitGameObject(RaycastHit{}), nullptr);

    StartPhysicsModuleForTests();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    TransformOf(box.GetGameObject()).SetLocalScale(Vector3f(2, -1, 1));
    box.SetSize(Vector3f(1, 2, 3));
    IPhysics::ColliderDescription description;
    ASSERT_TRUE(physics->DescribeCollider(&box, description));
    EXPECT_EQ(description.kind, 1);
    EXPECT_NEAR(description.size.x, 2.0f, 1e-5);
    EXPECT_NEAR(description.size.y, 2.0f, 1e-5);
    EXPECT_NEAR(description.size.z, 3.0f, 1e-5);
    CapsuleCollider& capsule = Place<CapsuleCollider>("Pill", Vector3f(0, 0, 0));
    capsule.SetHeight(4.0f);
    capsule.SetDirection(2);
    ASSERT_TRUE(physics->DescribeCollider(&capsule, description));
    EXPECT_EQ(description.kind, 3);
    EXPECT_NEAR(description.size.y, 4.0f, 1e-5);
    EXPECT_FALSE(physics->DescribeCollider(parent, description));
    EXPECT_FALSE(physics->DescribeCollider(nullptr, description));
    std::vector<Collider*> colliders;
    physics->GetCollidersInChildren(*parent, false, false, colliders);
    EXPECT_EQ(colliders.size(), 1u);
    box.SetEnabled(false);
    physics->GetCollidersInChildren(*parent, false, false, colliders);
    EXPECT_TRUE(colliders.empty());
    physics->GetCollidersInChildren(*parent, false, true, colliders);
    EXPECT_EQ(colliders.size(), 1u);
    physics->FreeBytes(nullptr);
}

TEST_F(PhysicsQueryTest, OverlapBoxCollectAppliesItsMaskAndTriggerRule)
{
    Place<BoxCollider>("Solid", Vector3f(0, 0, 0));
    Place<BoxCollider>("Layer9", Vector3f(1, 0, 0), 9);
    Place<SphereCollider>("Trigger", Vector3f(-1, 0, 0)).SetIsTrigger(true);
    StartPhysicsModuleForTests();
    struct Collector : IPhysics::IUserCollect
    {
        std::vector<std::string> names;
        void Collect(Collider* collider) override { names.push_back(collider->GetName()); }
    };
    struct Row
    {
        int mask;
        QueryTriggerInteraction triggers;
        size_t expected;
    };
    const Row rows[] = {{kAll, QueryTriggerInteraction::kCollide, 3},
                        {kAll, QueryTriggerInteraction::kIgnore, 2},
                        {~(1 << 9), QueryTriggerInteraction::kIgnore, 1},
                        {0, QueryTriggerInteraction::kCollide, 0}};
    for (const Row& row : rows)
    {
        Collector collector;
        GetIPhysics()->OverlapBoxCollect(Vector3f(0, 0, 0), Vector3f(2, 2, 2), Quaternionf::identity(),
                                         row.mask, row.triggers, collector);
        EXPECT_EQ(collector.names.size(), row.expected) << row.mask << " " << int(row.triggers);
    }
}

TEST_F(PhysicsQueryTest, PenetrationAndClosestPointOfPlacedColliders)
{
    SphereCollider& a = Place<SphereCollider>("A", Vector3f(0, 0, 0));
    BoxCollider& b = Place<BoxCollider>("B", Vector3f(0, 0, 0));
    b.SetCenter(Vector3f(0, 1, 0));
    Vector3f direction;
    float distance = 0.0f;
    // The sphere (radius 0.5) at y = 0.2 against the box centred 1 up (bottom face at 0.5): 0.2 deep.
    ASSERT_TRUE(query->ComputePenetration(a, Vector3f(0, 0.2f, 0), Quaternionf::identity(), b,
                                          Vector3f(0, 0, 0), Quaternionf::identity(), direction, distance));
    EXPECT_NEAR(distance, 0.2f, 2e-3);
    EXPECT_NEAR(direction.y, -1.0f, 1e-3);
    EXPECT_FALSE(query->ComputePenetration(a, Vector3f(0, -1, 0), Quaternionf::identity(), b,
                                           Vector3f(0, 0, 0), Quaternionf::identity(), direction, distance));
    Vector3f closest = query->ClosestPoint(Vector3f(0, 5, 0), b, Vector3f(0, 0, 0), Quaternionf::identity());
    EXPECT_NEAR(closest.y, 1.5f, 1e-3);
    closest = query->ClosestPoint(Vector3f(0, 1.1f, 0), b, Vector3f(0, 0, 0), Quaternionf::identity());
    EXPECT_EQ(closest.y, 1.1f); // inside
}
