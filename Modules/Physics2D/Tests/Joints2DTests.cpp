// 2D joints: breaking, the self-connection and missing-body cases, automatic anchors and distances,
// reference angles, the kinds' conversions, and a jointed scene stepped like plain Box2D.
#include <box2d/box2d.h>
#include <cmath>
#include <limits>
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Joints/JointKinds2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectIDMap.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class Joints2DTests : public Physics2DSceneTest
{
  protected:
    // A dynamic body with a circle and a recorder.
    GameObject* Body(const char* name, const Vector3f& position, float angle = 0.0f, float mass = 1.0f)
    {
        GameObject* object = NewGameObject(name, position, angle);
        Add<Rigidbody2D>(*object)->SetMass(mass);
        Add<CircleCollider2D>(*object)->SetRadius(0.25f);
        Add<ContactRecorder2D>(*object);
        return object;
    }
};

TEST_F(Joints2DTests, JointsBreakOnForceAndOnPositiveTorqueOnly)
{
    struct Row
    {
        const char* name;
        float breakForce;
        float breakTorque;
        float step;
        bool breaks;
    } const rows[] = {
        {"never", std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
         kFixedStep2D, false},
        {"force 0", 0.0f, std::numeric_limits<float>::infinity(), kFixedStep2D, true},
        {"force above the weight", 1000.0f, std::numeric_limits<float>::infinity(), kFixedStep2D, false},
        {"a step shorter than 0.0001", 0.0f, std::numeric_limits<float>::infinity(), 0.00005f, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RecordedMessages2D().clear();
        GameObject* hanging = Body("Hanging", Vector3f(0.0f, 0.0f, 0.0f));
        HingeJoint2D* hinge = Add<HingeJoint2D>(*hanging);
        hinge->SetAnchor(Vector2f(0.0f, 1.0f));
        hinge->SetBreakForce(row.breakForce);
        hinge->SetBreakTorque(row.breakTorque);
        ASSERT_NE(nullptr, hinge->GetBox2DJoint());
        EXPECT_EQ(hinge->IsBreakable(), !manager().GetBreakableJoints().empty());
        const int id = hinge->GetInstanceID();
        ASSERT_TRUE(manager().Simulate(row.step));
        EXPECT_EQ(row.breaks, FindLiveObject(id) == nullptr);
        if (row.breaks)
        {
            ASSERT_EQ(1u, RecordedMessages2D().size());
            EXPECT_EQ("OnJointBreak2D", RecordedMessages2D()[0].message);
            EXPECT_EQ("Hanging", RecordedMessages2D()[0].receiver);
            EXPECT_TRUE(manager().GetBreakableJoints().empty());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(Joints2DTests, OnlyAPositiveReactionTorqueBreaksAJoint)
{
    // Two heavy bodies welded to the ground on either side of their anchors: their reaction torques
    // have opposite signs. Only the positive one exceeds a break torque of 10.
    GameObject* left = Body("Left", Vector3f(-1.0f, 0.0f, 0.0f), 0.0f, 100.0f);
    FixedJoint2D* leftWeld = Add<FixedJoint2D>(*left);
    leftWeld->SetAnchor(Vector2f(1.0f, 0.0f));
    leftWeld->SetBreakTorque(10.0f);
    GameObject* right = Body("Right", Vector3f(1.0f, 5.0f, 0.0f), 0.0f, 100.0f);
    FixedJoint2D* rightWeld = Add<FixedJoint2D>(*right);
    rightWeld->SetAnchor(Vector2f(-1.0f, 0.0f));
    rightWeld->SetBreakTorque(10.0f);
    const int leftID = leftWeld->GetInstanceID();
    const int rightID = rightWeld->GetInstanceID();
    ASSERT_TRUE(manager().Simulate(kFixedStep2D));
    const bool leftBroke = FindLiveObject(leftID) == nullptr;
    const bool rightBroke = FindLiveObject(rightID) == nullptr;
    ASSERT_NE(leftBroke, rightBroke) << "exactly one breaks";
    FixedJoint2D* kept = leftBroke ? rightWeld : leftWeld;
    const float torque = kept->GetBox2DJoint()->GetReactionTorque(1.0f / kFixedStep2D);
    EXPECT_LT(torque, -10.0f) << "a large negative torque does not break it";
}

TEST_F(Joints2DTests, JointsNeedTwoBodiesOfTheirOwn)
{
    GameObject* body = Body("Body", Vector3f(0.0f, 0.0f, 0.0f));
    LogCapture log;
    HingeJoint2D* self = Add<HingeJoint2D>(*body);
    self->SetConnectedRigidbody(body->QueryComponent<Rigidbody2D>());
    EXPECT_EQ(nullptr, self->GetBox2DJoint());
    EXPECT_GE(log.Count("Cannot create 2D joint on 'Body' as it connects to itself.\n"), 1);

    GameObject* loose = NewGameObject("Loose", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint2D* orphan = Add<HingeJoint2D>(*loose);
    orphan->ReCreateJoint(false);
    orphan->ReCreateJoint(false);
    EXPECT_EQ(nullptr, orphan->GetBox2DJoint());
    EXPECT_EQ(1, log.Count("as it has no Rigidbody2D")) << "warned once";

    WheelJoint2D* wheel = Add<WheelJoint2D>(*body);
    EXPECT_EQ(nullptr, wheel->GetBox2DJoint()) << "a wheel needs a connected body";
}

TEST_F(Joints2DTests, AnchorsAreScaledAndTheConnectedAnchorIsDerived)
{
    GameObject* body = Body("Body", Vector3f(2.0f, 3.0f, 0.0f));
    TransformOf(*body).SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    HingeJoint2D* hinge = Add<HingeJoint2D>(*body);
    hinge->SetAnchor(Vector2f(1.0f, 0.5f));
    // No connected body: the connected anchor is the anchor's world point.
    EXPECT_EQ(Vector2f(4.0f, 4.0f), hinge->GetConnectedAnchor());
    const b2RevoluteJoint* revolute = static_cast<const b2RevoluteJoint*>(hinge->GetBox2DJoint());
    EXPECT_EQ(b2Vec2(2.0f, 1.0f), revolute->GetLocalAnchorA());

    // A distance joint keeps its stored connected anchor; coinciding anchors give the shortest distance.
    GameObject* other = Body("Other", Vector3f(2.0f, 3.0f, 0.0f));
    DistanceJoint2D* distance = Add<DistanceJoint2D>(*other);
    EXPECT_FALSE(distance->GetAutoConfigureConnectedAnchor());
    distance->SetConnectedRigidbody(body->QueryComponent<Rigidbody2D>());
    EXPECT_FLOAT_EQ(0.005f, distance->GetDistance());
    distance->SetConnectedAnchor(Vector2f(0.0f, 2.0f));
    EXPECT_NEAR(4.0f, distance->GetDistance(), 1e-5f) << "the connected anchor scaled by (2, 2)";
}

TEST_F(Joints2DTests, KindsConvertTheirFieldsForBox2D)
{
    GameObject* a = Body("A", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* b = Body("B", Vector3f(0.0f, 2.0f, 0.0f), 30.0f);
    HingeJoint2D* hinge = Add<HingeJoint2D>(*a);
    hinge->SetConnectedRigidbody(b->QueryComponent<Rigidbody2D>());
    JointAngleLimits2D limits;
    limits.m_LowerAngle = 90.0f;
    limits.m_UpperAngle = -90.0f;
    hinge->SetLimits(limits);
    JointMotor2D motor;
    motor.m_MotorSpeed = 90.0f;
    hinge->SetMotor(motor);
    hinge->ReCreateJoint(false);
    const b2RevoluteJoint* revolute = static_cast<const b2RevoluteJoint*>(hinge->GetBox2DJoint());
    EXPECT_NEAR(-b2_pi / 2, revolute->GetLowerLimit(), 1e-5f);
    EXPECT_NEAR(b2_pi / 2, revolute->GetUpperLimit(), 1e-5f);
    EXPECT_EQ(90.0f, hinge->GetLimits().m_LowerAngle) << "stored values stay";
    EXPECT_NEAR(1.5708f, revolute->GetMotorSpeed(), 1e-4f);
    EXPECT_NEAR(30.0f * 0.017453292f, revolute->GetReferenceAngle(), 1e-5f);

    // The reference angle survives a disable and is measured again for a new connected body.
    TransformOf(*b).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 60.0f * 0.017453292f));
    manager().SyncTransforms();
    hinge->SetEnabled(false);
    hinge->SetEnabled(true);
    EXPECT_NEAR(30.0f * 0.017453292f,
                static_cast<const b2RevoluteJoint*>(hinge->GetBox2DJoint())->GetReferenceAngle(), 1e-5f);
    hinge->SetConnectedRigidbody(b->QueryComponent<Rigidbody2D>());
    EXPECT_NEAR(60.0f * 0.017453292f,
                static_cast<const b2RevoluteJoint*>(hinge->GetBox2DJoint())->GetReferenceAngle(), 1e-4f);

    // The relative joint's angular offset is degrees in its field, radians in Box2D.
    RelativeJoint2D* relative = Add<RelativeJoint2D>(*a);
    relative->SetConnectedRigidbody(b->QueryComponent<Rigidbody2D>());
    EXPECT_NEAR(60.0f, relative->GetAngularOffset(), 1e-3f);
    const b2MotorJoint* motorJoint = static_cast<const b2MotorJoint*>(relative->GetBox2DJoint());
    EXPECT_NEAR(60.0f * 0.017453292f, motorJoint->GetAngularOffset(), 1e-5f);
    EXPECT_NEAR(2.0f, motorJoint->GetLinearOffset().y, 1e-5f);
    relative->SetAngularOffset(45.0f);
    EXPECT_NEAR(45.0f * 0.017453292f, motorJoint->GetAngularOffset(), 1e-5f);

    // The wheel's suspension angle 90 is the axis (0, 1); the slider measures its axis between anchors.
    WheelJoint2D* wheel = Add<WheelJoint2D>(*a);
    wheel->SetConnectedRigidbody(b->QueryComponent<Rigidbody2D>());
    ASSERT_NE(nullptr, wheel->GetBox2DJoint());
    const b2Vec2 axis = static_cast<const b2WheelJoint*>(wheel->GetBox2DJoint())->GetLocalAxisA();
    EXPECT_NEAR(0.0f, axis.x, 1e-6f);
    EXPECT_NEAR(1.0f, axis.y, 1e-6f);
    SliderJoint2D* slider = Add<SliderJoint2D>(*a);
    slider->SetConnectedRigidbody(b->QueryComponent<Rigidbody2D>());
    EXPECT_NEAR(90.0f, std::fabs(slider->GetAngle()), 1e-3f);

    // The target joint never keeps a connected body and always collides.
    TargetJoint2D* target = Add<TargetJoint2D>(*b);
    target->SetConnectedRigidbody(a->QueryComponent<Rigidbody2D>());
    target->CheckConsistency();
    EXPECT_EQ(nullptr, target->GetConnectedRigidbody());
    EXPECT_TRUE(target->GetEnableCollision());
}

// A pendulum on a hinge, a rod, a rope, a spring, a wheel on a carriage and a target joint, stepped by
// the player loop, against the same joints made in plain Box2D from the same literal values.
TEST_F(Joints2DTests, AJointedSceneStepsLikePlainBox2D)
{
    struct Reference
    {
        b2World world{b2Vec2(0.0f, -9.81f)};
        b2Body* ground = nullptr;
        Reference()
        {
            b2BodyDef definition;
            ground = world.CreateBody(&definition);
        }
        b2Body* Body(b2Vec2 position)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position = position;
            definition.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&definition);
            b2CircleShape circle;
            circle.m_radius = 0.25f;
            b2FixtureDef fixture;
            fixture.shape = &circle;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            fixture.restitutionThreshold = 1.0f;
            body->CreateFixture(&fixture);
            b2MassData data;
            body->GetMassData(&data);
            data.I = data.I / data.mass;
            data.mass = 1.0f;
            body->SetMassData(&data);
            return body;
        }
    } reference;

    // Bodies far enough apart never to touch.
    GameObject* pendulum = Body("Pendulum", Vector3f(-10.0f, 0.0f, 0.0f));
    HingeJoint2D* hinge = Add<HingeJoint2D>(*pendulum);
    hinge->SetAnchor(Vector2f(1.0f, 1.0f));
    b2Body* refPendulum = reference.Body(b2Vec2(-10.0f, 0.0f));
    {
        b2RevoluteJointDef definition;
        definition.Initialize(refPendulum, reference.ground, b2Vec2(-9.0f, 1.0f));
        definition.bodyA = refPendulum;
        definition.bodyB = reference.ground;
        definition.localAnchorA.Set(1.0f, 1.0f);
        definition.localAnchorB.Set(-9.0f, 1.0f);
        definition.referenceAngle = 0.0f;
        reference.world.CreateJoint(&definition);
    }

    GameObject* rod = Body("Rod", Vector3f(-5.0f, 0.0f, 0.0f));
    DistanceJoint2D* rodJoint = Add<DistanceJoint2D>(*rod);
    rodJoint->SetConnectedAnchor(Vector2f(-4.0f, 2.0f));
    rodJoint->ReCreateJoint(false);
    b2Body* refRod = reference.Body(b2Vec2(-5.0f, 0.0f));
    const float rodLength = std::sqrt(5.0f);
    EXPECT_NEAR(rodLength, rodJoint->GetDistance(), 1e-5f);
    {
        b2DistanceJointDef definition;
        definition.bodyA = refRod;
        definition.bodyB = reference.ground;
        definition.localAnchorB.Set(-4.0f, 2.0f);
        definition.length = definition.minLength = definition.maxLength = rodJoint->GetDistance();
        reference.world.CreateJoint(&definition);
    }

    GameObject* rope = Body("Rope", Vector3f(0.0f, 0.0f, 0.0f));
    DistanceJoint2D* ropeJoint = Add<DistanceJoint2D>(*rope);
    ropeJoint->SetAutoConfigureDistance(false);
    ropeJoint->SetDistance(1.5f);
    ropeJoint->SetConnectedAnchor(Vector2f(0.0f, 1.0f));
    ropeJoint->SetMaxDistanceOnly(true);
    b2Body* refRope = reference.Body(b2Vec2(0.0f, 0.0f));
    {
        b2DistanceJointDef definition;
        definition.bodyA = refRope;
        definition.bodyB = reference.ground;
        definition.localAnchorB.Set(0.0f, 1.0f);
        definition.length = definition.maxLength = 1.5f;
        definition.minLength = 0.0f;
        reference.world.CreateJoint(&definition);
    }

    GameObject* spring = Body("Spring", Vector3f(5.0f, 0.0f, 0.0f));
    SpringJoint2D* springJoint = Add<SpringJoint2D>(*spring);
    springJoint->SetAutoConfigureDistance(false);
    springJoint->SetDistance(0.5f);
    springJoint->SetDampingRatio(0.2f);
    springJoint->SetFrequency(3.0f);
    springJoint->SetConnectedAnchor(Vector2f(5.0f, 1.0f));
    b2Body* refSpring = reference.Body(b2Vec2(5.0f, 0.0f));
    {
        b2DistanceJointDef definition;
        definition.bodyA = refSpring;
        definition.bodyB = reference.ground;
        definition.localAnchorB.Set(5.0f, 1.0f);
        definition.length = 0.5f;
        definition.minLength = 0.0f;
        definition.maxLength = FLT_MAX;
        // k = m·ω², c = 2·m·ζ·ω with m the mass of the one moving body, ω = 2π·3.
        const float omega = 2.0f * b2_pi * 3.0f;
        definition.stiffness = 1.0f * omega * omega;
        definition.damping = 2.0f * 1.0f * 0.2f * omega;
        reference.world.CreateJoint(&definition);
    }

    GameObject* carriage = Body("Carriage", Vector3f(10.0f, 0.0f, 0.0f));
    carriage->QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
    GameObject* tyre = Body("Tyre", Vector3f(10.0f, -1.0f, 0.0f));
    WheelJoint2D* wheel = Add<WheelJoint2D>(*carriage);
    wheel->SetAnchor(Vector2f(0.0f, -1.0f));
    wheel->SetConnectedRigidbody(tyre->QueryComponent<Rigidbody2D>());
    b2Body* refCarriage = reference.Body(b2Vec2(10.0f, 0.0f));
    refCarriage->SetGravityScale(0.0f);
    b2Body* refTyre = reference.Body(b2Vec2(10.0f, -1.0f));
    {
        b2WheelJointDef definition;
        definition.bodyA = refCarriage;
        definition.bodyB = refTyre;
        definition.localAnchorA.Set(0.0f, -1.0f);
        definition.localAxisA.Set(std::cos(0.5f * 3.1415927f), std::sin(0.5f * 3.1415927f));
        definition.maxMotorTorque = 10000.0f;
        // Two moving bodies of mass 1: the effective mass is 1·1 / (1 + 1) = 0.5.
        const float omega = 2.0f * b2_pi * 2.0f;
        definition.stiffness = 0.5f * omega * omega;
        definition.damping = 2.0f * 0.5f * 0.7f * omega;
        reference.world.CreateJoint(&definition);
    }

    GameObject* puppet = Body("Puppet", Vector3f(15.0f, 0.0f, 0.0f));
    TargetJoint2D* target = Add<TargetJoint2D>(*puppet);
    target->SetAutoConfigureTarget(false);
    target->SetAnchor(Vector2f(0.25f, 0.0f));
    target->SetTarget(Vector2f(16.0f, 1.0f));
    b2Body* refPuppet = reference.Body(b2Vec2(15.0f, 0.0f));
    {
        b2MouseJointDef definition;
        definition.bodyA = reference.ground;
        definition.bodyB = refPuppet;
        definition.collideConnected = true;
        definition.target.Set(15.25f, 0.0f);
        definition.maxForce = 10000.0f;
        const float omega = 2.0f * b2_pi * 5.0f;
        definition.stiffness = omega * omega;
        definition.damping = 2.0f * 1.0f * omega;
        static_cast<b2MouseJoint*>(reference.world.CreateJoint(&definition))->SetTarget(b2Vec2(16.0f, 1.0f));
    }

    const std::pair<GameObject*, b2Body*> pairs[] = {
        {pendulum, refPendulum}, {rod, refRod},   {rope, refRope},    {spring, refSpring},
        {carriage, refCarriage}, {tyre, refTyre}, {puppet, refPuppet}};
    int steps = 0;
    for (int frame = 0; frame < 120 && !HasFailure(); ++frame)
    {
        for (int i = RunFrame(); i > 0; --i, ++steps)
            reference.world.Step(kFixedStep2D, 8, 3);
        for (auto [object, body] : pairs)
        {
            const Vector3f position = TransformOf(*object).GetPosition();
            EXPECT_NEAR(body->GetPosition().x, position.x, 1e-4f) << object->GetName() << " step " << steps;
            EXPECT_NEAR(body->GetPosition().y, position.y, 1e-4f) << object->GetName() << " step " << steps;
        }
    }
    EXPECT_GE(steps, 120);
    EXPECT_NEAR(rodLength, b2Distance(refRod->GetPosition(), b2Vec2(-4.0f, 2.0f)), 1e-2f) << "the rod held";
}
} // namespace
