// Bodies and colliders: value limits, constraints, kinematic switches, force modes, explosions, the
// primitive sizes under scale, the filter words, and the stored forms with their old versions.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/ConstantForce.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Modules/Physics/Public/RaycastHit.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SphereCollider.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
GameObject& Make(const char* name, const Vector3f& position, const Vector3f& scale,
                 std::initializer_list<const char*> components)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    TransformOf(*gameObject).SetPosition(position);
    TransformOf(*gameObject).SetLocalScale(scale);
    for (const char* component : components)
        AddComponentByName(*gameObject, component, nullptr);
    return *gameObject;
}

const Vector3f kOne(1.0f, 1.0f, 1.0f);
} // namespace

class BodyAndColliderTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
    }
    PhysicsManager* manager = nullptr;
};

TEST_F(BodyAndColliderTest, PrimitiveSizesFollowTheLossyScale)
{
    GameObject& boxObject = Make("Box", Vector3f(0, 0, 0), Vector3f(2, -1, 1), {"BoxCollider"});
    BoxCollider& box = *boxObject.QueryComponent<BoxCollider>();
    struct BoxRow
    {
        Vector3f size, expected;
    };
    const float tiny = 1.1920929e-7f;
    const BoxRow boxes[] = {
        {Vector3f(1, 2, 3), Vector3f(1, 1, 1.5f)},
        {Vector3f(0, 1, 1), Vector3f(tiny, 0.5f, 0.5f)},
        {Vector3f(std::numeric_limits<float>::quiet_NaN(), 1, 1), Vector3f(tiny, 0.5f, 0.5f)}};
    for (const BoxRow& row : boxes)
    {
        box.SetSize(row.size);
        Vector3f h = box.GetWorldHalfExtents(kOne);
        EXPECT_FLOAT_EQ(h.x, row.expected.x);
        EXPECT_FLOAT_EQ(h.y, row.expected.y);
        EXPECT_FLOAT_EQ(h.z, row.expected.z);
        ASSERT_NE(box.GetShape(), nullptr);
        EXPECT_FLOAT_EQ(box.GetShape()->GetGeometry().halfExtents.z, row.expected.z);
    }

    GameObject& sphereObject = Make("Sphere", Vector3f(5, 0, 0), Vector3f(1, 3, 2), {"SphereCollider"});
    EXPECT_FLOAT_EQ(sphereObject.QueryComponent<SphereCollider>()->GetScaledRadius(kOne), 1.5f);

    struct CapsuleRow
    {
        float radius, height;
        int direction;
        Vector3f scale;
        float expectedRadius, expectedLength;
    };
    const CapsuleRow capsules[] = {{0.5f, 1.0f, 1, kOne, 0.5f, 1e-5f},
                                   {0.5f, 4.0f, 2, Vector3f(2, 1, 1), 1.0f, 2.0f},
                                   {0.5f, 4.0f, 0, Vector3f(1, 1, 3), 1.5f, 1.0f}};
    for (const CapsuleRow& row : capsules)
    {
        GameObject& object = Make("Capsule", Vector3f(-5, 0, 0), row.scale, {"CapsuleCollider"});
        CapsuleCollider& capsule = *object.QueryComponent<CapsuleCollider>();
        capsule.SetRadius(row.radius);
        capsule.SetHeight(row.height);
        capsule.SetDirection(row.direction);
        float radius = 0, length = 0;
        capsule.GetScaledRadiusAndHeight(kOne, radius, length);
        EXPECT_FLOAT_EQ(radius, row.expectedRadius);
        EXPECT_FLOAT_EQ(length, row.expectedLength);
        EXPECT_EQ(capsule.GetShape()->GetGeometry().axis, row.direction);
    }
    // Directions outside 0..2 are kept inside.
    CapsuleCollider& capsule =
        *Make("Odd", Vector3f(0, 5, 0), kOne, {"CapsuleCollider"}).QueryComponent<CapsuleCollider>();
    capsule.SetDirection(7);
    EXPECT_EQ(capsule.GetDirection(), 2);
    capsule.SetDirection(-3);
    EXPECT_EQ(capsule.GetDirection(), 0);
}

TEST_F(BodyAndColliderTest, FilterWordsCarryLayerKindAndReportBits)
{
    GameObject& wall = Make("Wall", Vector3f(0, 0, 0), kOne, {"BoxCollider"});
    GameObject& ball =
        Make("Ball", Vector3f(0, 5, 0), kOne, {"Rigidbody", "SphereCollider", "PhysicsMessageRecorder"});
    const PhysicsKit::FilterData& wallWords =
        wall.QueryComponent<BoxCollider>()->GetShape()->GetSimulationFilterData();
    EXPECT_EQ(wallWords.word2, kFilterKindStatic);
    EXPECT_EQ(wallWords.word0, 0u);
    EXPECT_EQ(Collider::ColliderFromFilterWords(wallWords.word1, wallWords.word3),
              wall.QueryComponent<BoxCollider>());
    const PhysicsKit::Shape* ballShape = ball.QueryComponent<SphereCollider>()->GetShape();
    EXPECT_EQ(ballShape->GetSimulationFilterData().word2, kFilterKindDynamic);
    // The recorder handles "OnCollisionStay": all four report bits.
    EXPECT_EQ(ballShape->GetSimulationFilterData().word0, kReportBitsStay);
    ball.SetLayer(9);
    EXPECT_EQ(ballShape->GetSimulationFilterData().word0, kReportBitsStay | 9u);
    EXPECT_EQ(ballShape->GetQueryFilterData().word0 & 0xFF, 9u);
    Rigidbody& body = *ball.QueryComponent<Rigidbody>();
    body.SetCollisionDetectionMode(2);
    EXPECT_EQ(ballShape->GetSimulationFilterData().word2,
              kFilterKindDynamic | kFilterKindContinuous | kFilterKindContinuousDynamic);
    body.SetDetectCollisions(false);
    EXPECT_NE(ballShape->GetSimulationFilterData().word2 & kFilterKindContactsOff, 0u);
    // Ignoring: both sides, never itself, never twice.
    Collider& a = *wall.QueryComponent<BoxCollider>();
    Collider& b = *ball.QueryComponent<SphereCollider>();
    a.IgnoreCollision(a, true);
    EXPECT_FALSE(a.IsIgnoring(a));
    a.IgnoreCollision(b, true);
    a.IgnoreCollision(b, true);
    EXPECT_TRUE(a.IsIgnoring(b));
    a.IgnoreCollision(b, false);
    EXPECT_FALSE(a.IsIgnoring(b));
}

TEST_F(BodyAndColliderTest, BodyValuesKeepTheirLimits)
{
    GameObject& object = Make("Body", Vector3f(0, 0, 0), kOne, {"Rigidbody", "BoxCollider"});
    Rigidbody& body = *object.QueryComponent<Rigidbody>();
    const std::pair<float, float> masses[] = {{0.0f, 1e-7f}, {-3.0f, 1e-7f}, {2e9f, 1e9f}, {5.0f, 5.0f}};
    for (auto [given, stored] : masses)
    {
        body.SetMass(given);
        EXPECT_FLOAT_EQ(body.GetMass(), stored);
        EXPECT_FLOAT_EQ(body.GetActor()->GetMass(), stored);
    }
    body.SetConstraints(kFreezeRotationX | kFreezeRotationY);
    EXPECT_FALSE(body.GetFreezeRotation());
    body.SetFreezeRotation(true);
    EXPECT_EQ(body.GetConstraints(), kFreezeRotation);
    body.SetConstraints(kFreezePositionY);
    body.SetVelocity(Vector3f(1, 2, 3));
    EXPECT_EQ(body.GetVelocity().y, 0.0f);
    EXPECT_EQ(body.GetVelocity().z, 3.0f);
    LogCapture log;
    body.SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_TRUE(log.Has("Inertia tensor must be larger then zero in all coordinates."));
    body.SetRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_TRUE(log.Has("Rotation quaternions must be unit length."));
}

TEST_F(BodyAndColliderTest, TriggerOnlyBodyHasItsMassAtTheOrigin)
{
    GameObject& object = Make("Ghost", Vector3f(0, 0, 0), kOne, {"Rigidbody", "BoxCollider"});
    BoxCollider& box = *object.QueryComponent<BoxCollider>();
    box.SetCenter(Vector3f(2, 0, 0));
    Rigidbody& body = *object.QueryComponent<Rigidbody>();
    EXPECT_NEAR(body.GetCenterOfMass().x, 2.0f, 1e-5);
    box.SetIsTrigger(true);
    EXPECT_NEAR(body.GetCenterOfMass().x, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(body.GetInertiaTensor().y, 1.0f);
}

TEST_F(BodyAndColliderTest, ForceModesAndExplosionsMoveBodiesByTheirRules)
{
    struct Row
    {
        ForceMode mode;
        float velocity; // after one step of 0.5 s on a body of mass 4 with (8, 0, 0) applied
    };
    const Row rows[] = {{ForceMode::kForce, 8.0f / 4.0f * 0.5f},
                        {ForceMode::kAcceleration, 8.0f * 0.5f},
                        {ForceMode::kImpulse, 8.0f / 4.0f},
                        {ForceMode::kVelocityChange, 8.0f},
                        {static_cast<ForceMode>(3), 8.0f / 4.0f * 0.5f}};
    float x = 100.0f;
    for (const Row& row : rows)
    {
        x += 100.0f;
        GameObject& object = Make("Pushed", Vector3f(x, 0, 0), kOne, {"Rigidbody", "SphereCollider"});
        Rigidbody& body = *object.QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        body.SetMass(4.0f);
        body.AddForce(Vector3f(8, 0, 0), row.mode);
        manager->Simulate(0.5f);
        EXPECT_NEAR(body.GetVelocity().x, row.velocity, 1e-4) << int(row.mode);
    }
    // An explosion centred on the body pushes it straight up; one beside it pushes it away.
    GameObject& object = Make("Crate", Vector3f(0, 0, 0), kOne, {"Rigidbody", "SphereCollider"});
    Rigidbody& body = *object.QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.AddExplosionForce(10.0f, Vector3f(0, 0, 0), 5.0f, 0.0f, ForceMode::kImpulse);
    manager->Simulate(0.02f);
    EXPECT_NEAR(body.GetVelocity().y, 10.0f, 1e-3);
    body.SetVelocity(Vector3f(0, 0, 0));
    body.AddExplosionForce(10.0f, Vector3f(-2.5f, 0, 0), 4.0f, 0.0f, ForceMode::kVelocityChange);
    manager->Simulate(0.02f);
    // The closest bounds point is 2 away: fall-off 1 - 2 / 4.
    EXPECT_NEAR(body.GetVelocity().x, 5.0f, 1e-3);
}

TEST_F(BodyAndColliderTest, KinematicBodiesFollowTheirTransformAndPushOthers)
{
    GameObject& paddle = Make("Paddle", Vector3f(0, 0, 0), kOne, {"Rigidbody", "BoxCollider"});
    Rigidbody& body = *paddle.QueryComponent<Rigidbody>();
    body.SetIsKinematic(true);
    GameObject& ball = Make("Ball", Vector3f(1.1f, 0, 0), kOne, {"Rigidbody", "SphereCollider"});
    ball.QueryComponent<Rigidbody>()->SetUseGravity(false);
    for (int step = 1; step <= 10; ++step)
    {
        TransformOf(paddle).SetPosition(Vector3f(0.05f * step, 0, 0));
        manager->Simulate(0.02f);
    }
    EXPECT_NEAR(body.GetActor()->GetGlobalPose().p.x, 0.5f, 1e-5);
    EXPECT_NEAR(TransformOf(paddle).GetPosition().x, 0.5f, 1e-6);
    EXPECT_GT(ball.QueryComponent<Rigidbody>()->GetVelocity().x, 0.5f);
    body.SetIsKinematic(false);
    EXPECT_FALSE(body.GetActor()->IsKinematic());
}

TEST_F(BodyAndColliderTest, StoredFormsReadOldVersions)
{
    struct Row
    {
        const char* name;
        std::function<Object*()> make;
        std::function<void(TypeTreeDocument&)> alter;
        std::function<void(Object&)> check;
    };
    const Row rows[] = {
        {"box version 1 stores half extents",
         [this] { return Make("B", Vector3f(0, 0, 0), kOne, {"BoxCollider"}).QueryComponent<BoxCollider>(); },
         [](TypeTreeDocument& d)
         {
             d.GetRoot().version = 1;
             EXPECT_TRUE(d.RenameField("m_Size", "m_Extents"));
             float extents[3] = {0.5f, 1.0f, 2.0f};
             std::memcpy(d.FindValue("m_Extents/x")->bytes.data(), &extents[0], 4);
             std::memcpy(d.FindValue("m_Extents/y")->bytes.data(), &extents[1], 4);
             std::memcpy(d.FindValue("m_Extents/z")->bytes.data(), &extents[2], 4);
         },
         [](Object& o)
         {
             Vector3f size = static_cast<BoxCollider&>(o).GetSize();
             EXPECT_EQ(size.x, 1.0f);
             EXPECT_EQ(size.y, 2.0f);
             EXPECT_EQ(size.z, 4.0f);
         }},
        {"body version 1 freezes rotation",
         [this] { return Make("R", Vector3f(0, 0, 0), kOne, {"Rigidbody"}).QueryComponent<Rigidbody>(); },
         [](TypeTreeDocument& d)
         {
             d.GetRoot().version = 1;
             EXPECT_TRUE(d.RemoveField("m_Constraints"));
             EXPECT_TRUE(
                 d.AddPrimitiveField("", d.GetRoot().children.size() - 1, "m_FreezeRotation", "bool", 1));
         },
         [](Object& o) { EXPECT_EQ(static_cast<Rigidbody&>(o).GetConstraints(), kFreezeRotation); }},
        {"capsule direction out of range",
         [this] {
             return Make("C", Vector3f(0, 0, 0), kOne, {"CapsuleCollider"}).QueryComponent<CapsuleCollider>();
         },
         [](TypeTreeDocument& d)
         {
             int32_t direction = 9;
             std::memcpy(d.FindValue("m_Direction")->bytes.data(), &direction, 4);
         },
         [](Object& o) { EXPECT_EQ(static_cast<CapsuleCollider&>(o).GetDirection(), 2); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Object* loaded = RoundTrip(row.make(), row.alter);
        ASSERT_NE(loaded, nullptr);
        row.check(*loaded);
    }
}

TEST_F(BodyAndColliderTest, ConstantForcePushesEveryFixedStep)
{
    GameObject& object =
        Make("Rocket", Vector3f(0, 0, 0), kOne, {"Rigidbody", "SphereCollider", "ConstantForce"});
    Rigidbody& body = *object.QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetMass(2.0f);
    ConstantForce& force = *object.QueryComponent<ConstantForce>();
    force.m_Force = Vector3f(4, 0, 0);
    // Local +y of a body turned a quarter about z is world -x.
    body.SetRotation(Quaternionf(0, 0, 0.70710677f, 0.70710677f));
    force.m_RelativeForce = Vector3f(0, 2, 0);
    for (int step = 0; step < 10; ++step)
    {
        GetFixedBehaviourManager().Update();
        manager->Simulate(0.1f);
    }
    // (4 - 2) / 2 per second for one second.
    EXPECT_NEAR(body.GetVelocity().x, 1.0f, 1e-4);

    GameObject& lonely = Make("Lonely", Vector3f(9, 9, 9), kOne, {"ConstantForce"});
    LogCapture log;
    lonely.QueryComponent<ConstantForce>()->FixedUpdate();
    EXPECT_TRUE(log.Has("ConstantForce requires a Rigidbody component, but non is present."));
}

TEST_F(BodyAndColliderTest, InterpolationAndExtrapolationBetweenSteps)
{
    struct Row
    {
        int mode;
        double elapsed;
        float expectedX; // a body at x = 0 moving at 1 m/s, after one step of 0.5 s (at x = 0.5)
    };
    const Row rows[] = {{1, 0.0, 0.0f}, {1, 0.25, 0.25f}, {1, 0.5, 0.5f},
                        {1, 2.0, 0.5f}, {2, 0.25, 0.75f}, {0, 0.25, 0.5f}};
    float y = 0.0f;
    for (const Row& row : rows)
    {
        y += 10.0f;
        GameObject& object = Make("Glider", Vector3f(0, y, 0), kOne, {"Rigidbody", "SphereCollider"});
        Rigidbody& body = *object.QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        body.SetAngularDrag(0.0f);
        body.SetInterpolation(row.mode);
        body.SetVelocity(Vector3f(1, 0, 0));
        manager->Simulate(0.5f);
        InterpolateBodies(row.elapsed, 0.5f);
        EXPECT_NEAR(TransformOf(object).GetPosition().x, row.expectedX, 1e-4)
            << row.mode << " " << row.elapsed;
    }
    // A body the script placed keeps that pose until the next step.
    GameObject& placed = Make("Placed", Vector3f(0, -20, 0), kOne, {"Rigidbody", "SphereCollider"});
    Rigidbody& body = *placed.QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetInterpolation(1);
    body.SetVelocity(Vector3f(1, 0, 0));
    manager->Simulate(0.5f);
    body.SetPosition(Vector3f(7, -20, 0));
    TransformOf(placed).SetPosition(Vector3f(7, -20, 0));
    InterpolateBodies(0.25, 0.5f);
    EXPECT_NEAR(TransformOf(placed).GetPosition().x, 7.0f, 1e-5);
}

TEST_F(BodyAndColliderTest, IgnoredCollidersPassThroughEachOther)
{
    GameObject& floor = Make("Floor", Vector3f(0, 0, 0), kOne, {"BoxCollider"});
    floor.QueryComponent<BoxCollider>()->SetSize(Vector3f(10, 1, 10));
    GameObject& ball = Make("Ball", Vector3f(0, 2, 0), kOne, {"Rigidbody", "SphereCollider"});
    manager->IgnoreCollision(*floor.QueryComponent<BoxCollider>(), *ball.QueryComponent<SphereCollider>(),
                             true);
    EXPECT_TRUE(ball.QueryComponent<SphereCollider>()->IsIgnoring(*floor.QueryComponent<BoxCollider>()));
    for (int step = 0; step < 60; ++step)
        manager->Simulate(0.02f);
    EXPECT_LT(TransformOf(ball).GetPosition().y, -1.0f);
}

TEST_F(BodyAndColliderTest, NegativeBoxScaleWarnsOnceAtTheNextStep)
{
    GameObject& object = Make("Mirror", Vector3f(0, 0, 0), kOne, {"BoxCollider"});
    BoxCollider& box = *object.QueryComponent<BoxCollider>();
    LogCapture log;
    box.SetSize(Vector3f(-1, 1, 1));
    box.SetSize(Vector3f(-2, 1, 1));
    EXPECT_EQ(log.Count("BoxColliders does not support negative scale or size."), 0);
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    EXPECT_EQ(log.Count("BoxColliders does not support negative scale or size."), 1);
    EXPECT_EQ(log.Count("Scene hierarchy path \"Mirror\""), 1);
    // A collider that loses its shape leaves nothing queued.
    box.SetSize(Vector3f(-3, 1, 1));
    box.SetEnabled(false);
    log.Clear();
    manager->Simulate(0.02f);
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(BodyAndColliderTest, ColliderBoundsClosestPointAndOwnRaycast)
{
    GameObject& object = Make("Crate", Vector3f(0, 0, 5), kOne, {"BoxCollider"});
    BoxCollider& box = *object.QueryComponent<BoxCollider>();
    Make("Blocker", Vector3f(0, 0, 2), kOne, {"BoxCollider"});
    Vector3f center, extents;
    box.GetBounds(center, extents);
    EXPECT_NEAR(center.z, 5.0f, 1e-5);
    EXPECT_NEAR(extents.x, 0.5f, 0.05f); // Bullet's bounds carry the shape's margin
    float d2 = 0.0f;
    Vector3f closest = box.ClosestPointOnBounds(Vector3f(0, 0, 5.1f), d2);
    EXPECT_EQ(d2, 0.0f);
    EXPECT_EQ(closest.z, 5.1f);
    closest = box.ClosestPointOnBounds(Vector3f(0, 3, 5), d2);
    EXPECT_NEAR(closest.y, extents.y, 1e-5);
    RaycastHit hit;
    // The blocker in front does not count for the crate's own ray cast.
    ASSERT_TRUE(box.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100.0f, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3);
    EXPECT_EQ(hit.collider, &box);
    EXPECT_FALSE(box.Raycast(Vector3f(0, 0, 5), Vector3f(0, 0, 1), 100.0f, hit)); // starts inside
    EXPECT_FALSE(box.Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 4.0f, hit));
}

TEST_F(BodyAndColliderTest, ContactOffsetsReachTheShapes)
{
    GameObject& ground = Make("Ground", Vector3f(0, 0, 0), Vector3f(20, 1, 20), {"BoxCollider"});
    GameObject& ball =
        Make("Ball", Vector3f(0, 0.5f + 0.3f + 0.5f, 0), kOne, {"SphereCollider", "Rigidbody"});
    manager->SetGravity(Vector3f(0, 0, 0));
    Collider& groundCollider = *ground.QueryComponent<BoxCollider>();
    Collider& ballCollider = *ball.QueryComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(ballCollider.GetShape()->GetContactOffset(), manager->GetDefaultContactOffset());
    groundCollider.SetContactOffset(0.2f);
    ballCollider.SetContactOffset(0.2f);
    EXPECT_FLOAT_EQ(ballCollider.GetShape()->GetContactOffset(), 0.2f);
    // Hovering 0.3 apart, within the offsets' sum: contacts there do not move the ball.
    manager->Simulate(0.02f);
    EXPECT_NEAR(TransformOf(ball).GetPosition().y, 1.3f, 1e-4f);
}
