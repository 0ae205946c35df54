// Effectors and the constant force: forces once per body, angles, distance falloff, one-way platforms,
// conveyor surfaces, buoyancy with submerged areas, collider masks.
#include <box2d/box2d.h>
#include <cmath>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Effectors/EffectorKinds2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class Effectors2DTests : public Physics2DSceneTest
{
  protected:
    // An effector of type T on a trigger (or solid) box used by it.
    template <class T>
    T* Zone(const Vector3f& position, const Vector2f& size, bool trigger = true, float angle = 0.0f)
    {
        GameObject* object = NewGameObject("Zone", position, angle);
        BoxCollider2D* box = Add<BoxCollider2D>(*object);
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        T* effector = Add<T>(*object);
        box->SetUsedByEffector(true);
        return effector;
    }
    Rigidbody2D* Floating(const char* name, const Vector3f& position, float gravityScale = 0.0f)
    {
        GameObject* object = NewGameObject(name, position);
        Rigidbody2D* body = Add<Rigidbody2D>(*object);
        body->SetGravityScale(gravityScale);
        body->SetAngularDrag(0.0f);
        Add<BoxCollider2D>(*object);
        return body;
    }
    // Velocity gained over one step once the effector has seen the contact.
    Vector2f VelocityChange(Rigidbody2D& body)
    {
        manager().Simulate(kFixedStep2D); // the contact begins; the effector acts after the step
        const Vector2f before = body.GetVelocity();
        manager().Simulate(kFixedStep2D);
        const Vector2f after = body.GetVelocity();
        return Vector2f(after.x - before.x, after.y - before.y);
    }
};

TEST_F(Effectors2DTests, AreaForcesActOncePerBodyAlongTheirAngle)
{
    struct Row
    {
        const char* name;
        float zoneAngle;
        bool globalAngle;
        Vector2f direction;
    } const rows[] = {
        {"unrotated", 0.0f, false, Vector2f(1, 0)},
        {"rotated zone, local angle", 90.0f, false, Vector2f(0, 1)},
        {"rotated zone, global angle", 90.0f, true, Vector2f(1, 0)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        AreaEffector2D* area = Zone<AreaEffector2D>(Vector3f(0, 0, 0), Vector2f(10, 10), true, row.zoneAngle);
        area->SetForce(0.0f, 10.0f, 0.0f, row.globalAngle);
        Rigidbody2D* body = Floating("Body", Vector3f(0, 0, 0));
        // A second collider on the same body: still one force per step.
        Add<CircleCollider2D>(body->GetGameObject());
        const Vector2f change = VelocityChange(*body);
        const float expected = 10.0f / body->GetBody()->GetMass() * kFixedStep2D;
        EXPECT_NEAR(row.direction.x * expected, change.x, 1e-4f);
        EXPECT_NEAR(row.direction.y * expected, change.y, 1e-4f);
        TearDown();
        SetUp();
    }
}

// A disabled effector leaves the manager's list (no pushes) but keeps tracking its contacts.
TEST_F(Effectors2DTests, DisabledEffectorsKeepTheirContactsButDoNotAct)
{
    AreaEffector2D* area = Zone<AreaEffector2D>(Vector3f(0, 0, 0), Vector2f(10, 10));
    area->SetForce(0.0f, 10.0f, 0.0f, true);
    Rigidbody2D* body = Floating("Body", Vector3f(0, 0, 0));
    manager().Simulate(kFixedStep2D);
    ASSERT_EQ(1u, area->GetContacts().size());
    area->SetEnabled(false);
    const Vector2f before = body->GetVelocity();
    manager().Simulate(kFixedStep2D);
    manager().Simulate(kFixedStep2D);
    EXPECT_EQ(1u, area->GetContacts().size());
    EXPECT_NEAR(before.x + 10.0f / body->GetBody()->GetMass() * kFixedStep2D, body->GetVelocity().x, 1e-4f)
        << "only the push made before it was disabled";
    area->SetEnabled(true);
    manager().Simulate(kFixedStep2D);
    manager().Simulate(kFixedStep2D);
    EXPECT_GT(body->GetVelocity().x, before.x + 10.0f / body->GetBody()->GetMass() * kFixedStep2D * 1.5f)
        << "pushing again";
}

TEST_F(Effectors2DTests, PointForcesFallOffWithTheSquareOfTheDistance)
{
    PointEffector2D* point = Zone<PointEffector2D>(Vector3f(0, 0, 0), Vector2f(20, 20));
    point->SetForce(-8.0f, 0.0f, 2, 1.0f);
    Rigidbody2D* near = Floating("Near", Vector3f(0.5f, 0, 0));
    Rigidbody2D* far = Floating("Far", Vector3f(0, 4, 0));
    manager().Simulate(kFixedStep2D);
    const Vector2f nearBefore = near->GetVelocity(), farBefore = far->GetVelocity();
    manager().Simulate(kFixedStep2D);
    EXPECT_NEAR(-8.0f * kFixedStep2D, near->GetVelocity().x - nearBefore.x, 1e-4f)
        << "within 1 unit: the full force, towards the source";
    EXPECT_NEAR(-8.0f / 16.0f * kFixedStep2D, far->GetVelocity().y - farBefore.y, 1e-3f)
        << "at 4 units: a sixteenth";

    // Out-of-range choices are corrected: mode 7 becomes 2, target 3 becomes 0.
    point->SetSourceAndTarget(0, 3);
    point->SetForce(-8.0f, 0.0f, 7, 1.0f);
    EXPECT_EQ(0, point->GetForceTarget());
    EXPECT_EQ(2, point->GetForceMode());
}

TEST_F(Effectors2DTests, OneWayPlatformsHoldFromAboveAndLetThroughFromBelow)
{
    PlatformEffector2D* platform = Zone<PlatformEffector2D>(Vector3f(0, 0, 0), Vector2f(10, 0.5f), false);
    (void)platform;
    GameObject* dropped = NewGameObject("Dropped", Vector3f(-2, 2, 0));
    Rigidbody2D* droppedBody = Add<Rigidbody2D>(*dropped);
    Add<BoxCollider2D>(*dropped);
    GameObject* thrown = NewGameObject("Thrown", Vector3f(2, -2, 0));
    Rigidbody2D* thrownBody = Add<Rigidbody2D>(*thrown);
    Add<BoxCollider2D>(*thrown);
    thrownBody->SetVelocity(Vector2f(0, 9));
    float highest = -10.0f;
    for (int frame = 0; frame < 100; ++frame)
    {
        RunFrame();
        highest = std::max(highest, thrownBody->GetPosition().y);
    }
    EXPECT_NEAR(0.25f + 0.5f, droppedBody->GetPosition().y, 0.05f) << "rests on top";
    EXPECT_GT(highest, 1.0f) << "passed up through the platform";
    EXPECT_NEAR(0.75f, thrownBody->GetPosition().y, 0.05f) << "and landed on it";
}

// A contact the platform disabled stays disabled when the passing collider rebuilds its fixtures.
TEST_F(Effectors2DTests, APassingContactStaysDisabledAcrossRebuilds)
{
    for (bool rebuild : {false, true})
    {
        SCOPED_TRACE(rebuild);
        Zone<PlatformEffector2D>(Vector3f(0, 0, 0), Vector2f(10, 0.5f), false);
        GameObject* thrown = NewGameObject("Thrown", Vector3f(0, -0.7f, 0));
        Rigidbody2D* body = Add<Rigidbody2D>(*thrown);
        body->SetGravityScale(0.0f);
        BoxCollider2D* box = Add<BoxCollider2D>(*thrown);
        body->SetVelocity(Vector2f(0, 2.0f));
        RunFrame();
        RunFrame();
        ASSERT_FALSE(manager().GetContactMap().empty()) << "touching the platform from below";
        EXPECT_FALSE(manager().GetContactMap().begin()->second.enabled);
        // Halfway through, above the platform's middle: a contact that began now would be enabled.
        for (int frame = 0; frame < 100 && body->GetPosition().y < 0.2f; ++frame)
            RunFrame();
        if (rebuild)
            box->SetOffset(Vector2f(0.001f, 0.0f));
        RunFrame();
        ASSERT_FALSE(manager().GetContactMap().empty());
        EXPECT_FALSE(manager().GetContactMap().begin()->second.enabled) << "still passing through";
        for (int frame = 0; frame < 60; ++frame)
            RunFrame();
        EXPECT_GT(body->GetPosition().y, 1.0f) << "passed through";
        TearDown();
        SetUp();
    }
}

TEST_F(Effectors2DTests, SurfacesSetTheTangentialSpeed)
{
    SurfaceEffector2D* surface = Zone<SurfaceEffector2D>(Vector3f(0, -0.5f, 0), Vector2f(20, 1), false);
    surface->SetSpeed(3.0f, 0.0f, 1.0f);
    GameObject* crate = NewGameObject("Crate", Vector3f(0, 0.5f, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*crate);
    Add<BoxCollider2D>(*crate);
    for (int frame = 0; frame < 5; ++frame)
        RunFrame();
    EXPECT_NEAR(3.0f, body->GetVelocity().x, 0.1f);
}

TEST_F(Effectors2DTests, BuoyancyCancelsTheDisplacedFluidsWeight)
{
    struct Row
    {
        const char* name;
        float depth; // the box centre's height relative to the surface
        float buoyancy;
        float tolerance; // the half-submerged box sinks a little during the first step
    } const rows[] = {
        {"fully under water", -5.0f, 2.0f * 9.81f, 1e-4f},
        {"half under water", 0.0f, 0.5f * 2.0f * 9.81f, 2e-3f},
        {"above the surface", 5.0f, 0.0f, 1e-4f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BuoyancyEffector2D* water = Zone<BuoyancyEffector2D>(Vector3f(0, -5, 0), Vector2f(20, 10));
        water->SetFluid(5.0f, 2.0f, 0.0f, 0.0f);
        Rigidbody2D* body = Floating("Box", Vector3f(0, row.depth, 0), 1.0f);
        const Vector2f change = VelocityChange(*body);
        const bool touching = row.depth < 1.0f;
        const float expected = touching ? (row.buoyancy - 9.81f) * kFixedStep2D : -9.81f * kFixedStep2D;
        EXPECT_NEAR(expected, change.y, row.tolerance);
        TearDown();
        SetUp();
    }

    // Submerged areas of a unit square on its own.
    const b2Vec2 square[4] = {b2Vec2(-0.5f, -0.5f), b2Vec2(0.5f, -0.5f), b2Vec2(0.5f, 0.5f),
                              b2Vec2(-0.5f, 0.5f)};
    const b2Transform at(b2Vec2(0, 0), b2Rot(0));
    b2Vec2 centre;
    EXPECT_NEAR(0.5f, ComputeSubmergedArea2D(at, 4, square, 1.0f, b2Vec2(0, 0), 0.0f, centre), 1e-6f);
    EXPECT_NEAR(-0.25f, centre.y, 1e-6f);
    EXPECT_NEAR(0.25f, ComputeSubmergedArea2D(at, 4, square, 1.0f, b2Vec2(0, 0), -0.25f, centre), 1e-6f);
    EXPECT_EQ(1.0f, ComputeSubmergedArea2D(at, 4, square, 1.0f, b2Vec2(0, 0), 3.0f, centre));
    EXPECT_EQ(0.0f, ComputeSubmergedArea2D(at, 4, square, 1.0f, b2Vec2(0, 0), -3.0f, centre));
}

TEST_F(Effectors2DTests, ColliderMasksDecideInsteadOfTheLayerMatrix)
{
    for (bool acceptLayer5 : {true, false})
    {
        SCOPED_TRACE(acceptLayer5);
        SurfaceEffector2D* floor = Zone<SurfaceEffector2D>(Vector3f(0, -0.5f, 0), Vector2f(20, 1), false);
        floor->SetSpeed(0.0f, 0.0f, 0.0f);
        floor->SetColliderMask(acceptLayer5 ? 0xFFFFFFFFu : ~(1u << 5));
        GameObject* crate = NewGameObject("Crate", Vector3f(0, 0.6f, 0));
        crate->SetLayer(5);
        Rigidbody2D* body = Add<Rigidbody2D>(*crate);
        Add<BoxCollider2D>(*crate);
        settings().IgnoreLayerCollision(0, 5, true); // the matrix says no; the mask decides
        for (int frame = 0; frame < 30; ++frame)
            RunFrame();
        EXPECT_EQ(acceptLayer5, body->GetPosition().y > 0.0f);
        settings().IgnoreLayerCollision(0, 5, false);
        TearDown();
        SetUp();
    }
}

TEST_F(Effectors2DTests, ConstantForcesPushDynamicBodiesEveryFixedStep)
{
    GameObject* object = NewGameObject("Pushed", Vector3f(0, 0, 0), 90.0f);
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    body->SetGravityScale(0.0f);
    body->SetAngularDrag(0.0f);
    Add<CircleCollider2D>(*object);
    ConstantForce2D* force = Add<ConstantForce2D>(*object);
    EXPECT_TRUE(force->IsInFixedList());
    force->SetRelativeForce(Vector2f(1.0f, 0.0f));
    force->SetTorque(180.0f);
    force->FixedUpdate();
    manager().Simulate(kFixedStep2D);
    const float mass = body->GetBody()->GetMass();
    EXPECT_NEAR(0.0f, body->GetVelocity().x, 1e-5f);
    EXPECT_NEAR(kFixedStep2D / mass, body->GetVelocity().y, 1e-5f) << "relative (1, 0) turned by 90°";
    EXPECT_NEAR(b2_pi * kFixedStep2D / body->GetBody()->GetInertia(),
                body->GetAngularVelocity() * 0.017453292f, 1e-4f);

    force->SetEnabled(false);
    EXPECT_FALSE(force->IsInFixedList());
    body->SetBodyType(kRigidbodyKinematic2D);
    const Vector2f kinematicVelocity = body->GetVelocity();
    force->FixedUpdate();
    manager().Simulate(kFixedStep2D);
    EXPECT_EQ(kinematicVelocity, body->GetVelocity()) << "nothing acts on a kinematic body";
}
} // namespace
