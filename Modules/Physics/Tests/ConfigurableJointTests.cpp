// The configurable joint's frame choices and rotation drives: axes given in world space, the bodies'
// roles exchanged, and the slerp drive beside the twist and swing drives.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Physics/Joint.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/BaseClasses/AddComponent.h"

class ConfigurableJointTest : public PhysicsTest
{
  protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        manager = &InstallManager();
    }
    // A body at the position with a configurable joint to the world, every axis locked but those given.
    Velmo::ConfigurableJoint& Jointed(const Vector3f& position, const Quaternionf& rotation,
                                      std::initializer_list<int> free)
    {
        GameObject* gameObject =
            CreateGameObjectWithComponents("Jointed", "Transform", "BoxCollider", "Rigidbody", nullptr);
        TransformOf(*gameObject).SetPosition(position);
        TransformOf(*gameObject).SetRotation(rotation);
        Velmo::ConfigurableJoint& joint = *static_cast<Velmo::ConfigurableJoint*>(
            AddComponentByName(*gameObject, "ConfigurableJoint", nullptr));
        for (int axis = 0; axis < 6; ++axis)
            joint.SetMotion(axis, 0);
        for (int axis : free)
            joint.SetMotion(axis, 2);
        return joint;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            manager->Simulate(0.02f);
    }
    PhysicsManager* manager = nullptr;
};

TEST_F(ConfigurableJointTest, AxesInWorldSpaceIgnoreTheBodysRotation)
{
    // Turned a quarter about z, the body's own x axis points up: a joint free along x in local space lets
    // it fall; in world space x stays horizontal and the locked y holds it.
    const Quaternionf quarter(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    Velmo::ConfigurableJoint& local = Jointed(Vector3f(0, 5, 0), quarter, {0});
    Velmo::ConfigurableJoint& world = Jointed(Vector3f(10, 5, 0), quarter, {0});
    world.SetConfiguredInWorldSpace(true);
    Run(30);
    EXPECT_NEAR(TransformOf(local.GetGameObject()).GetPosition().y, 5.0f - 9.81f * 0.0004f * 30 * 31 / 2,
                1e-2f);
    EXPECT_NEAR(TransformOf(world.GetGameObject()).GetPosition().y, 5.0f, 1e-2f);
}

TEST_F(ConfigurableJointTest, SwappedBodiesDriveToTheOtherSide)
{
    // A stiff x drive towards target position 1 moves the body one unit along x; with the roles exchanged
    // the target is measured from the other side.
    float reached[2];
    for (int swap = 0; swap < 2; ++swap)
    {
        Velmo::ConfigurableJoint& joint = Jointed(Vector3f(20.0f * swap, 5, 0), Quaternionf::identity(), {0});
        joint.GetGameObject().QueryComponent<Rigidbody>()->SetUseGravity(false);
        joint.SetSwapBodies(swap == 1);
        joint.SetXDrive(Velmo::JointDrive{400.0f, 40.0f, 3.4028235e38f});
        joint.SetTargetPosition(Vector3f(1, 0, 0));
        Run(150);
        reached[swap] = TransformOf(joint.GetGameObject()).GetPosition().x - 20.0f * swap;
    }
    EXPECT_NEAR(std::fabs(reached[0]), 1.0f, 0.02f);
    EXPECT_NEAR(reached[1], -reached[0], 0.02f);
}

TEST_F(ConfigurableJointTest, ProjectionTurnsATurnedBodyBackWithinItsAngle)
{
    // With every axis locked, the body is turned 60 degrees about z off its joint place; after one step the
    // projected one is turned at most 10 degrees, the other only partly corrected by the solver, and the
    // turn about the anchor keeps the projected body in place.
    const float half = 30.0f * 3.1415927f / 180.0f;
    const Quaternionf turned(0.0f, 0.0f, std::sin(half), std::cos(half));
    float angles[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        const Vector3f place(100.0f + 10.0f * mode, 5, 0);
        Velmo::ConfigurableJoint& joint = Jointed(place, Quaternionf::identity(), {});
        joint.GetGameObject().QueryComponent<Rigidbody>()->SetUseGravity(false);
        joint.SetProjection(mode == 1 ? 1 : 0, 0.1f, 10.0f);
        TransformOf(joint.GetGameObject()).SetRotation(turned);
        Run(1);
        const Quaternionf q = TransformOf(joint.GetGameObject()).GetRotation();
        angles[mode] = 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))) * 180.0f / 3.1415927f;
        if (mode == 1)
        {
            EXPECT_LT(Magnitude(TransformOf(joint.GetGameObject()).GetPosition() - place), 0.1f + 1e-4f);
        }
    }
    EXPECT_GT(angles[0], 20.0f);
    EXPECT_NEAR(angles[1], 10.0f, 0.05f);
}

TEST_F(ConfigurableJointTest, TheRotationDriveModeChoosesSlerpOrTwistAndSwing)
{
    // Target: 30 degrees about z (a swing). Only the slerp drive has stiffness: mode 1 turns the body
    // there, mode 0 leaves it where it is.
    const float half = 15.0f * 3.1415927f / 180.0f;
    const Quaternionf target(0.0f, 0.0f, std::sin(half), std::cos(half));
    float angles[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        Velmo::ConfigurableJoint& joint =
            Jointed(Vector3f(40.0f + 10.0f * mode, 5, 0), Quaternionf::identity(), {3, 4, 5});
        joint.GetGameObject().QueryComponent<Rigidbody>()->SetUseGravity(false);
        joint.SetSlerpDrive(Velmo::JointDrive{200.0f, 20.0f, 3.4028235e38f});
        joint.SetRotationDriveMode(mode);
        joint.SetTargetRotation(target);
        Run(150);
        Quaternionf q = TransformOf(joint.GetGameObject()).GetRotation();
        angles[mode] = 2.0f * std::acos(std::min(1.0f, std::fabs(q.w))) * 180.0f / 3.1415927f;
    }
    EXPECT_NEAR(angles[0], 0.0f, 0.5f);
    EXPECT_NEAR(angles[1], 30.0f, 1.0f);
}

TEST_F(ConfigurableJointTest, ANonFiniteTargetRotationIsStoredAsIdentity)
{
    Velmo::ConfigurableJoint& joint = Jointed(Vector3f(60, 5, 0), Quaternionf::identity(), {});
    joint.SetTargetRotation(Quaternionf(std::nanf(""), 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(joint.m_TargetRotation.w, 1.0f);
    EXPECT_EQ(joint.m_TargetRotation.x, 0.0f);
}

TEST_F(ConfigurableJointTest, ProjectionPullsADriftedBodyBackWithinItsDistance)
{
    // Both bodies are put 2 units off their joint place; after one step the projected one is at most
    // 0.1 away, the other only partly corrected by the solver.
    float drift[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        const Vector3f place(80.0f + 10.0f * mode, 5, 0);
        Velmo::ConfigurableJoint& joint = Jointed(place, Quaternionf::identity(), {3, 4, 5});
        Rigidbody& body = *joint.GetGameObject().QueryComponent<Rigidbody>();
        body.SetUseGravity(false);
        joint.SetProjection(mode == 1 ? 1 : 2, 0.1f);
        TransformOf(joint.GetGameObject()).SetPosition(place + Vector3f(2, 0, 0));
        Run(1);
        drift[mode] = Magnitude(TransformOf(joint.GetGameObject()).GetPosition() - place);
    }
    EXPECT_GT(drift[0], 0.5f);
    EXPECT_NEAR(drift[1], 0.1f, 1e-4f);
}
