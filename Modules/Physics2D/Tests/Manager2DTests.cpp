// The manager's step and world life, and the rigid body's mass, constraints and settings.
#include <box2d/box2d.h>
#include <cmath>
#include <limits>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Joints/JointKinds2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using Manager2DTests = Physics2DSceneTest;

TEST_F(Manager2DTests, SimulateRefusesNegativeAndNonFiniteStepsAndStepsOtherwise)
{
    // An empty world is not stepped at all.
    EXPECT_TRUE(manager().Simulate(-1.0f));
    GameObject* object = NewGameObject("Falling", Vector3f(0.0f, 10.0f, 0.0f));
    Add<Rigidbody2D>(*object);
    Add<CircleCollider2D>(*object);
    ASSERT_FALSE(manager().IsWorldEmpty());
    struct Row
    {
        float step;
        bool stepped;
    } const rows[] = {
        {-0.02f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
        {0.0f, true},
        {0.02f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.step);
        LogCapture log;
        const float before = TransformOf(*object).GetPosition().y;
        EXPECT_EQ(row.stepped, manager().Simulate(row.step));
        EXPECT_EQ(row.stepped ? 0 : 1, log.Count("was called with a negative time"));
        if (!row.stepped || row.step == 0.0f)
            EXPECT_EQ(before, TransformOf(*object).GetPosition().y);
        else
            EXPECT_LT(TransformOf(*object).GetPosition().y, before);
    }
}

TEST_F(Manager2DTests, SimulateFromAContactCallbackIsRefused)
{
    GameObject* box = NewGameObject("Box", Vector3f(0.0f, 0.6f, 0.0f));
    Add<Rigidbody2D>(*box);
    Add<BoxCollider2D>(*box);
    Add<ContactRecorder2D>(*box);
    GameObject* ground = NewGameObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    Add<BoxCollider2D>(*ground)->SetSize(Vector2f(10.0f, 1.0f));
    int refused = 0;
    OnRecordedMessage2D() = [&](const RecordedMessage2D&) {
        LogCapture log;
        if (!manager().Simulate(0.02f) && log.Count("was called from a physics callback") == 1)
            ++refused;
    };
    for (int frame = 0; frame < 20 && refused == 0; ++frame)
        RunFrame();
    EXPECT_GT(refused, 0);
}

TEST_F(Manager2DTests, TheWorldIsRecreatedOnlyWhenEmpty)
{
    b2World* world = manager().GetWorld();
    GameObject* object = NewGameObject("Circle", Vector3f(0.0f, 0.0f, 0.0f));
    Add<CircleCollider2D>(*object);
    manager().RecreateWorldIfEmpty();
    EXPECT_EQ(world, manager().GetWorld()) << "a world with fixtures stays";
    settings().SetGravity(Vector2f(0.0f, -3.0f));
    EXPECT_EQ(b2Vec2(0.0f, -3.0f), manager().GetWorld()->GetGravity());
}

TEST_F(Manager2DTests, MassComesFromTheStoredMassOrTheShapesWithAutoMass)
{
    GameObject* object = NewGameObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    BoxCollider2D* box = Add<BoxCollider2D>(*object);
    box->SetSize(Vector2f(2.0f, 1.0f));
    box->SetOffset(Vector2f(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(1.0f, body->GetBody()->GetMass());
    EXPECT_FLOAT_EQ(1.0f, body->GetBody()->GetLocalCenter().x);
    // Inertia about the centre: the box's (2·1·(4 + 1)/12) scaled to the stored mass 1 of area 2.
    EXPECT_NEAR(5.0f / 12.0f, body->GetBody()->GetInertia() - body->GetBody()->GetMass() * 1.0f, 1e-5f);

    body->SetMass(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, body->GetMass());
    body->SetMass(5e6f);
    EXPECT_FLOAT_EQ(1000000.0f, body->GetMass());

    box->SetDensity(3.0f);
    body->SetUseAutoMass(true);
    EXPECT_FLOAT_EQ(6.0f, body->GetMass()) << "density 3 over an area of 2";
    EXPECT_FLOAT_EQ(6.0f, body->GetBody()->GetMass());
    LogCapture log;
    body->SetMass(2.0f);
    EXPECT_EQ(1, log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."));
    EXPECT_FLOAT_EQ(6.0f, body->GetMass());

    // A second collider, then its removal: the mass follows.
    CircleCollider2D* circle = Add<CircleCollider2D>(*object);
    EXPECT_NEAR(6.0f + b2_pi * 0.25f, body->GetMass(), 1e-4f) << "the circle has density 1";
    circle->SetEnabled(false);
    EXPECT_FLOAT_EQ(6.0f, body->GetMass());
    box->SetEnabled(false);
    EXPECT_FLOAT_EQ(1.0f, body->GetMass()) << "no shapes: mass 1";
}

TEST_F(Manager2DTests, ConstraintsFixRotationAndFreezeAxesWithJoints)
{
    GameObject* object = NewGameObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    Add<CircleCollider2D>(*object);
    auto jointCount = [&] {
        int count = 0;
        for (b2JointEdge* edge = body->GetBody()->GetJointList(); edge != nullptr; edge = edge->next)
            ++count;
        return count;
    };
    body->SetConstraints(kFreezePositionX2D | kFreezePositionY2D);
    EXPECT_EQ(2, jointCount());
    EXPECT_FALSE(body->GetBody()->IsFixedRotation());
    body->SetConstraints(kFreezeRotation2D);
    EXPECT_EQ(0, jointCount());
    EXPECT_TRUE(body->GetBody()->IsFixedRotation());
    EXPECT_FLOAT_EQ(1.0f, body->GetBody()->GetMass());
    body->SetConstraints(kFreezePositionX2D);
    body->SetBodyType(kRigidbodyStatic2D);
    EXPECT_EQ(0, jointCount()) << "a static body is never held by joints";

    // Frozen in x, a dynamic body falls straight down even when pushed sideways.
    body->SetBodyType(kRigidbodyDynamic2D);
    EXPECT_EQ(1, jointCount());
    body->AddForce(Vector2f(100.0f, 0.0f), kImpulseMode2D);
    for (int frame = 0; frame < 10; ++frame)
        RunFrame();
    EXPECT_NEAR(0.0f, TransformOf(*object).GetPosition().x, 1e-3f);
    EXPECT_LT(TransformOf(*object).GetPosition().y, -0.1f);
}

TEST_F(Manager2DTests, MovedTransformsMoveBodiesAndInterpolationPlacesTransformsBetweenSteps)
{
    GameObject* object = NewGameObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    Add<CircleCollider2D>(*object);
    body->SetGravityScale(0.0f);
    TransformOf(*object).SetPosition(Vector3f(3.0f, 4.0f, 1.5f));
    RunFrame();
    EXPECT_NEAR(3.0f, body->GetPosition().x, 1e-6f);
    EXPECT_NEAR(4.0f, body->GetPosition().y, 1e-6f);
    EXPECT_FLOAT_EQ(1.5f, TransformOf(*object).GetPosition().z) << "z is the transform's";

    body->SetInterpolation(kInterpolate2D);
    body->SetVelocity(Vector2f(1.0f, 0.0f));
    RunFrame();
    RunFrame();
    // Half a step later (no fixed step owed), the transform lies halfway between the last two poses.
    const float stepped = body->GetPosition().x;
    clock.Advance(static_cast<uint64_t>(kFixedStep2D * 0.5e9));
    PlayerLoop();
    EXPECT_NEAR(stepped - 0.5f * kFixedStep2D, TransformOf(*object).GetPosition().x, 1e-4f);
    EXPECT_FLOAT_EQ(stepped, body->GetPosition().x) << "interpolation does not move the body";
}
} // namespace

namespace
{
// Components that outlive their world (the settings' clean-up destroys it) forget its bodies, fixtures
// and joints instead of touching freed memory when they go later.
TEST_F(Manager2DTests, ComponentsOutlivingTheWorldLetGoOfIt)
{
    GameObject* a = NewGameObject("A", Vector3f(0, 0, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*a);
    CircleCollider2D* circle = Add<CircleCollider2D>(*a);
    GameObject* b = NewGameObject("B", Vector3f(2, 0, 0));
    Add<Rigidbody2D>(*b);
    HingeJoint2D* hinge = Add<HingeJoint2D>(*b);
    hinge->SetConnectedRigidbody(body);
    hinge->SetBreakForce(1.0f);
    ASSERT_NE(nullptr, hinge->GetBox2DJoint());
    manager().DestroyWorld();
    EXPECT_EQ(nullptr, body->GetBody());
    EXPECT_TRUE(circle->GetFixtures().empty());
    EXPECT_EQ(nullptr, hinge->GetBox2DJoint());
    EXPECT_TRUE(manager().GetBreakableJoints().empty());
    manager().CreateWorld(Vector2f(0.0f, -9.81f));
    // The game objects are destroyed by the fixture afterwards, in the new, empty world.
}
} // namespace

namespace
{
TEST_F(Manager2DTests, MoveRotationTurnsTheShortWayInOneStepAndRestoresTheSpin)
{
    GameObject* object = NewGameObject("Turning", Vector3f(0, 0, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    body->SetGravityScale(0.0f);
    Add<CircleCollider2D>(*object);
    body->SetAngularVelocity(30.0f);
    const float spin = body->GetBody()->GetAngularVelocity();
    body->MoveRotation(350.0f);
    EXPECT_NEAR(30.0f, body->GetAngularVelocity(), 1e-3f) << "the saved spin is what scripts read";
    ASSERT_TRUE(manager().Simulate(kFixedStep2D));
    EXPECT_NEAR(-10.0f, body->GetRotation(), 1e-3f) << "through -10 degrees, not +350";
    EXPECT_NEAR(spin, body->GetBody()->GetAngularVelocity(), 1e-6f) << "the spin is back after the step";
    EXPECT_FLOAT_EQ(0.05f, body->GetBody()->GetAngularDamping());

    LogCapture log;
    body->SetBodyType(kRigidbodyStatic2D);
    body->MoveRotation(90.0f);
    EXPECT_EQ(1, log.Count("Cannot use 'MoveRotation' on a static body."));
}

TEST_F(Manager2DTests, RootMotionMovesTheFirstRigidbodyOnly)
{
    GameObject* object = NewGameObject("Animated", Vector3f(1, 2, 0));
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    body->SetBodyType(kRigidbodyKinematic2D);
    RootMotionData2D motion;
    motion.deltaPosition = Vector3f(0.5f, -0.25f, 0.0f);
    motion.rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    body->ApplyRootMotion(motion);
    EXPECT_TRUE(motion.handled);
    EXPECT_NEAR(1.5f, body->GetPosition().x, 1e-6f);
    EXPECT_NEAR(1.75f, body->GetPosition().y, 1e-6f);
    EXPECT_NEAR(0.5f * 57.29578f, body->GetRotation(), 1e-3f);
    // A second receiver of the same message leaves it alone.
    body->ApplyRootMotion(motion);
    EXPECT_NEAR(1.5f, body->GetPosition().x, 1e-6f);
}

TEST_F(Manager2DTests, AccessorsReachTheWorldItsGroundAndItsQueries)
{
    EXPECT_EQ(manager().GetWorld(), GetPhysics2DWorld());
    EXPECT_EQ(manager().GetGroundBody(), GetPhysics2DGroundBody());
    EXPECT_EQ(&manager().GetQuery(), GetPhysicsQuery2D());
    EXPECT_TRUE(IsPhysics2DWorldEmpty());
    GameObject* object = NewGameObject("Circle", Vector3f(0, 0, 0));
    Add<CircleCollider2D>(*object);
    EXPECT_FALSE(IsPhysics2DWorldEmpty()) << "the ground body has a fixture";
}
} // namespace

namespace
{
// A rigid body added after the colliders takes them over from the ground body.
TEST_F(Manager2DTests, ARigidbodyAddedLaterTakesTheCollidersOver)
{
    GameObject* object = NewGameObject("Late", Vector3f(0, 5, 0));
    CircleCollider2D* circle = Add<CircleCollider2D>(*object);
    GameObject* child = NewGameObject("Child", Vector3f(1, 5, 0));
    TransformOf(*child).SetParent(&TransformOf(*object));
    BoxCollider2D* box = Add<BoxCollider2D>(*child);
    ASSERT_EQ(manager().GetGroundBody(), circle->GetFixtures()[0]->GetBody());
    Rigidbody2D* body = Add<Rigidbody2D>(*object);
    EXPECT_EQ(body->GetBody(), circle->GetFixtures()[0]->GetBody());
    EXPECT_EQ(body->GetBody(), box->GetFixtures()[0]->GetBody());
    EXPECT_EQ(body, box->GetAttachedRigidbody(false));

    // Removing it gives them back to the ground body.
    DestroyObjectImmediate(body);
    ASSERT_EQ(1u, circle->GetFixtures().size());
    EXPECT_EQ(manager().GetGroundBody(), circle->GetFixtures()[0]->GetBody());
    EXPECT_EQ(manager().GetGroundBody(), box->GetFixtures()[0]->GetBody());
}
} // namespace

namespace
{
// A kinematic rigid body below an awake dynamic one follows its transform (carried by the parent).
TEST_F(Manager2DTests, AKinematicChildFollowsItsFallingParent)
{
    GameObject* parent = NewGameObject("Parent", Vector3f(0, 5, 0));
    Add<Rigidbody2D>(*parent);
    Add<CircleCollider2D>(*parent);
    GameObject* child = NewGameObject("Child", Vector3f(3, 5, 0));
    TransformOf(*child).SetParent(&TransformOf(*parent));
    Rigidbody2D* carried = Add<Rigidbody2D>(*child);
    carried->SetBodyType(kRigidbodyKinematic2D);
    Add<CircleCollider2D>(*child);
    EXPECT_EQ(parent->QueryComponent<Rigidbody2D>(), carried->GetParentBody());
    for (int frame = 0; frame < 20; ++frame)
        RunFrame();
    const float parentY = TransformOf(*parent).GetPosition().y;
    EXPECT_LT(parentY, 4.5f);
    EXPECT_NEAR(parentY, carried->GetPosition().y, 0.05f) << "the child's body went down with the parent";
    EXPECT_NEAR(3.0f, carried->GetPosition().x, 1e-4f);
}
} // namespace
