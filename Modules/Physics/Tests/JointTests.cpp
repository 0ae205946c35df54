// Joints on game objects: breaking under load with "OnJointBreak" and destruction, a joint without a
// body, a hinge's angle, a spring's pull, and connecting a body to itself.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/Tests/PhysicsMessageRecorder.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Testing/LogCapture.h"

namespace
{
GameObject& MakeBody(const char* name, const Vector3f& position, std::initializer_list<const char*> extra)
{
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    TransformOf(*gameObject).SetPosition(position);
    AddComponentByName(*gameObject, "Rigidbody", nullptr);
    AddComponentByName(*gameObject, "BoxCollider", nullptr);
    for (const char* component : extra)
        AddComponentByName(*gameObject, component, nullptr);
    return *gameObject;
}
} // namespace

class JointTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
    }
    PhysicsManager* manager = nullptr;
};

TEST_F(JointTest, JointsBreakUnderLoadAndAreDestroyedAfterTheirMessage)
{
    struct Row
    {
        float breakForce;
        bool breaks;
    };
    const Row rows[] = {{5.0f, true}, {100.0f, false}, {std::numeric_limits<float>::infinity(), false}};
    float x = 0.0f;
    for (const Row& row : rows)
    {
        x += 10.0f;
        GameObject& weight = MakeBody("Weight", Vector3f(x, 5, 0), {"FixedJoint", "PhysicsMessageRecorder"});
        Velmo::FixedJoint* joint = weight.QueryComponent<Velmo::FixedJoint>();
        ASSERT_NE(joint->GetKitJoint(), nullptr);
        joint->SetBreakForce(row.breakForce);
        int id = joint->GetInstanceID();
        for (int step = 0; step < 20; ++step)
            manager->Simulate(0.02f);
        const std::vector<std::string>& journal = weight.QueryComponent<PhysicsMessageRecorder>()->journal;
        EXPECT_EQ(journal.size(), row.breaks ? 1u : 0u) << row.breakForce;
        EXPECT_EQ(Object::IDToPointer(id) == nullptr, row.breaks) << row.breakForce;
        EXPECT_EQ(TransformOf(weight).GetPosition().y < 4.9f, row.breaks) << row.breakForce;
        if (!row.breaks)
        {
            Vector3f force, torque;
            joint->GetCurrentForceAndTorque(force, torque);
            EXPECT_NEAR(force.y, 9.81f, 0.2f);
        }
    }
}

TEST_F(JointTest, AJointWithoutABodyBuildsNothingAndWarnsOnce)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Loose", "Transform", nullptr);
    LogCapture log;
    // As loaded data may have it: a joint attached without the body it requires.
    Velmo::HingeJoint* joint = NewObject<Velmo::HingeJoint>();
    joint->Reset();
    gameObject->AddComponentInternal(joint);
    joint->BuildPhysicsJoint();
    joint->BuildPhysicsJoint();
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(log.Count("A joint needs a Rigidbody"), 1);
}

TEST_F(JointTest, HingeTurnsAboutItsAxisAndReportsItsAngle)
{
    GameObject& door = MakeBody("Door", Vector3f(0.5f, 0, 0), {"HingeJoint"});
    door.QueryComponent<BoxCollider>()->SetSize(Vector3f(1, 2, 0.1f));
    Rigidbody& body = *door.QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetAngularDrag(0.0f);
    Velmo::HingeJoint& hinge = *door.QueryComponent<Velmo::HingeJoint>();
    hinge.SetAnchor(Vector3f(-0.5f, 0, 0));
    hinge.SetAxis(Vector3f(0, 1, 0));
    body.SetAngularVelocity(Vector3f(0, 1, 0));
    body.SetVelocity(Vector3f(0, 0, -0.5f));
    for (int step = 0; step < 25; ++step)
        manager->Simulate(0.02f);
    EXPECT_NEAR(std::fabs(hinge.GetAngle()), 0.5f * 180.0f / 3.1415927f, 2.0f);
    Vector3f position = TransformOf(door).GetPosition();
    EXPECT_NEAR(std::hypot(position.x, position.z), 0.5f, 0.01f);
}

TEST_F(JointTest, SpringPullsTowardsItsRangeAndABodyCannotConnectToItself)
{
    GameObject& anchor = MakeBody("Anchor", Vector3f(0, 0, 0), {});
    anchor.QueryComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject& ball = MakeBody("Ball", Vector3f(3, 0, 0), {"SpringJoint"});
    ball.QueryComponent<Rigidbody>()->SetUseGravity(false);
    Velmo::SpringJoint& spring = *ball.QueryComponent<Velmo::SpringJoint>();
    spring.SetAutoConfigureConnectedAnchor(false);
    spring.SetConnectedAnchor(Vector3f(0, 0, 0));
    spring.SetConnectedBody(anchor.QueryComponent<Rigidbody>());
    spring.SetSpring(50.0f);
    spring.SetMaxDistance(1.0f);
    for (int step = 0; step < 10; ++step)
        manager->Simulate(0.02f);
    EXPECT_LT(ball.QueryComponent<Rigidbody>()->GetVelocity().x, -0.5f);
    LogCapture log;
    spring.SetConnectedBody(ball.QueryComponent<Rigidbody>());
    EXPECT_TRUE(log.Has("A joint can't connect the body to itself."));
    EXPECT_EQ(spring.GetConnectedBody().GetInstanceID(), anchor.QueryComponent<Rigidbody>()->GetInstanceID());
}

TEST_F(JointTest, CharacterJointKeepsTwistWithinItsLimits)
{
    GameObject& limb = MakeBody("Limb", Vector3f(0, 0, 0), {"CharacterJoint"});
    Rigidbody& body = *limb.QueryComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetAngularDrag(0.0f);
    Velmo::CharacterJoint& joint = *limb.QueryComponent<Velmo::CharacterJoint>();
    joint.SetLowTwistLimit(Velmo::SoftJointLimit{-10.0f, 0.0f, 0.0f});
    joint.SetHighTwistLimit(Velmo::SoftJointLimit{10.0f, 0.0f, 0.0f});
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    // Spinning about the twist axis (x) stops at the limit; the position stays.
    body.SetAngularVelocity(Vector3f(3, 0, 0));
    for (int step = 0; step < 50; ++step)
        manager->Simulate(0.02f);
    Quaternionf rotation = TransformOf(limb).GetRotation();
    float twist = 2.0f * std::atan2(rotation.x, rotation.w) * 180.0f / 3.1415927f;
    EXPECT_LT(std::fabs(twist), 12.0f);
    EXPECT_NEAR(TransformOf(limb).GetPosition().x, 0.0f, 1e-3);
}

TEST_F(JointTest, ConfigurableJointLocksLimitsAndFreesItsAxes)
{
    struct Row
    {
        int yMotion;
        float limit;
        float expectedDrop; // how far the body falls in 0.6 s under gravity
        float tolerance;
    };
    // Locked: stays; limited to 0.3: stops there; free: falls as the integrator steps (g dt^2 n (n + 1) / 2).
    const Row rows[] = {
        {0, 0.0f, 0.0f, 0.01f}, {1, 0.3f, 0.3f, 0.05f}, {2, 0.0f, 9.81f * 0.0004f * 30 * 31 / 2, 1e-3f}};
    float x = 0.0f;
    for (const Row& row : rows)
    {
        x += 10.0f;
        GameObject& slider = MakeBody("Slider", Vector3f(x, 5, 0), {"ConfigurableJoint"});
        slider.QueryComponent<Rigidbody>()->SetAngularDrag(0.0f);
        Velmo::ConfigurableJoint& joint = *slider.QueryComponent<Velmo::ConfigurableJoint>();
        for (int axis = 0; axis < 6; ++axis)
            joint.SetMotion(axis, 0);
        joint.SetMotion(1, row.yMotion);
        joint.SetLinearLimit(Velmo::SoftJointLimit{row.limit, 0.0f, 0.0f});
        for (int step = 0; step < 30; ++step)
            manager->Simulate(0.02f);
        EXPECT_NEAR(5.0f - TransformOf(slider).GetPosition().y, row.expectedDrop, row.tolerance)
            << row.yMotion;
        EXPECT_NEAR(TransformOf(slider).GetPosition().x, x, 1e-3);
    }
}
