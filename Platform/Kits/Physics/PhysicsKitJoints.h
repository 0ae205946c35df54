#pragma once
// Joints of the physics kit: fixed (btFixedConstraint), hinge (btHingeConstraint), six degrees of freedom
// (btGeneric6DofSpring2Constraint) and distance (a constraint of our own). A joint breaks when the force or
// torque that its constraint applied in a step exceeds its break force or torque (read from Bullet's joint
// feedback after the step); a broken joint stays until released and no longer acts.
#include "Platform/Kits/Physics/PhysicsKit.h"

namespace PhysicsKit
{
enum class JointType
{
    kFixed,
    kHinge,
    kSixDof,
    kDistance,
};

// Motion of one axis of a six-degrees-of-freedom joint.
enum class AxisMotion
{
    kLocked = 0,
    kLimited = 1,
    kFree = 2,
};

struct JointImpl;

class Joint
{
  public:
    // A joint between two actors (either may be null for the world, not both) at frames local to them.
    // Null (reported) for invalid frames or actors of another scene.
    static Joint* Create(Scene& scene, JointType type, Actor* actor0, const Pose& frame0, Actor* actor1,
                         const Pose& frame1);
    void Release();

    JointType GetType() const { return m_Type; }
    Actor* GetActor(int index) const { return m_Actors[index]; }
    const Pose& GetFrame(int index) const { return m_Frames[index]; }
    // Infinite values never break.
    void SetBreakForce(float force, float torque);
    bool IsBroken() const { return m_Broken; }
    // The force and torque of the last step on actor 0 (world frame).
    Vec3 GetForce() const { return m_Force; }
    Vec3 GetTorque() const { return m_Torque; }
    void SetCollisionEnabled(bool enabled);

    // Hinge (about the frames' x axes); angles in radians.
    float GetHingeAngle() const;
    float GetHingeVelocity() const;
    void SetHingeLimit(bool enabled, float lower, float upper, float bounciness);
    void SetHingeMotor(bool enabled, float targetVelocity, float maxForce);
    // A spring towards the target angle; off with stiffness 0.
    void SetHingeSpring(float stiffness, float damping, float targetAngle);

    // Six degrees of freedom: axes 0-2 linear x, y, z; 3-5 angular x, y, z.
    void SetAxisMotion(int axis, AxisMotion motion);
    void SetLinearLimit(float limit);
    void SetAngularLimit(int axis, float lower, float upper);
    void SetDrive(int axis, float stiffness, float damping);
    void SetDriveTarget(const Pose& target);
    void SetDriveVelocity(const Vec3& linear, const Vec3& angular);
    // Six-axis joints: after each step, with all three linear axes locked, a body that drifted farther than
    // the distance from its place in the joint is moved back to that distance; with all three angular axes
    // locked, a body turned more than the angle (radians) from its place is turned back to that angle about
    // the joint's anchor. The dynamic second actor is moved, else the first.
    void SetProjection(bool enabled, float distance, float angle = 3.14159265f);

    // Distance: the two anchors stay between the distances; a spring pulls them back when stiffness > 0.
    void SetDistanceLimits(float minDistance, float maxDistance);
    void SetDistanceSpring(float stiffness, float damping);

    void* userData = nullptr;
    // Called when the scene releases the joint with one of its actors (the owner forgets the joint).
    void (*releasedWithActor)(Joint& joint) = nullptr;

    // The scene's step hooks.
    void BeforeStep();
    // Judges the break after a step; true when the joint broke in this step.
    bool AfterStep(float step);
    void Project();

  private:
    Joint() = default;
    ~Joint();

    Scene* m_Scene = nullptr;
    JointType m_Type = JointType::kFixed;
    Actor* m_Actors[2] = {nullptr, nullptr};
    Pose m_Frames[2];
    float m_BreakForce = 0.0f;
    float m_BreakTorque = 0.0f;
    bool m_Broken = false;
    bool m_CollisionEnabled = false;
    Vec3 m_Force;
    Vec3 m_Torque;
    JointImpl* m_Impl = nullptr;
};
} // namespace PhysicsKit
