#pragma once
// The component that makes a game object a simulated body: it owns one dynamic kit actor, which carries
// the shapes of the colliders on its game object and below it, keeps the body's stored settings, derives
// mass and inertia from the shapes unless they were set, freezes axes and keeps the record with which the
// step interpolates the transform between fixed steps. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

namespace PhysicsKit
{
class Actor;
}
class Collider;
class Transform;

enum RigidbodyConstraints : int
{
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezeRotation = 0x70,
};

enum class ForceMode : int
{
    kForce = 0,
    kAcceleration = 5,
    kImpulse = 1,
    kVelocityChange = 2,
};

// The step's interpolation record of a body.
struct BodyInterpolation
{
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf previousRotation = Quaternionf::identity();
    bool reset = true;
};

// The animator's root motion for one step (the parameter of "OnAnimatorMoveBuiltin").
struct RigidbodyRootMotion
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 1.0f;
    bool handled = false;
};

class Rigidbody : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(Rigidbody, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;
    static void InitializeClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SetGameObjectMessagesMask(uint32_t mask) override;
    void Deactivate(DeactivateOperation mode) override;

    // Creates the actor when there is none (colliders call it before they attach a shape).
    void Create();
    PhysicsKit::Actor* GetActor() const { return m_Actor; }
    void UpdateMassDistribution();

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) == kFreezeRotation; }
    void SetFreezeRotation(bool freeze);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);

    Vector3f GetVelocity() const;
    // Components on frozen position axes become 0.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    void ResetCenterOfMass();
    void ResetInertiaTensor();

    // Motion.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void AddForce(const Vector3f& force, ForceMode mode);
    void AddRelativeForce(const Vector3f& force, ForceMode mode);
    void AddTorque(const Vector3f& torque, ForceMode mode);
    void AddRelativeTorque(const Vector3f& torque, ForceMode mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                           ForceMode mode);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    // The velocity at the body's position plus the offset (in world axes, not turned by the body).
    Vector3f GetRelativePointVelocity(const Vector3f& offset) const;
    // Moves the body by the animator's root motion unless another receiver handled it, then marks it
    // handled. Kinematic bodies are placed; dynamic ones take the motion as velocity, the gravity weight
    // blending the vertical part with the current one (the rest of gravity cancelled by a force).
    void ApplyAnimatorMove(RigidbodyRootMotion& motion);
    // Solver settings of the actor (not stored; 0 without an actor). Counts are clamped to 1..255.
    int GetSolverIterations() const;
    void SetSolverIterations(int count);
    int GetSolverVelocityIterations() const;
    void SetSolverVelocityIterations(int count);
    float GetMaxDepenetrationVelocity() const;
    void SetMaxDepenetrationVelocity(float value);
    void Sleep();
    bool IsSleeping() const;
    void WakeUp();

    // The step's side (PhysicsBodies.cpp).
    void SyncFromTransform();
    void WriteBack();
    void ApplyConstraints();
    BodyInterpolation* GetInterpolationRecord() { return m_Interpolation; }
    int GetDepth() const { return m_Depth; }
    Transform& GetTransform() const;

  private:
    void ReleaseActor(bool recreateColliders);
    void ApplySettingsToActor();
    void ApplyMotionLocks();
    void UpdateInterpolationRecord();
    void CollectColliders(std::vector<Collider*>& out) const;

    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_UseGravity;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    int m_Constraints;
    int m_CollisionDetection;
    bool m_DetectCollisions;
    bool m_ImplicitCenterOfMass;
    bool m_ImplicitInertiaTensor;
    Vector3f m_ExplicitCenterOfMass;
    Vector3f m_ExplicitInertia;
    PhysicsKit::Actor* m_Actor;
    BodyInterpolation* m_Interpolation;
    bool m_BodyInterest;
    int m_Depth;
};

Rigidbody* GetRigidbodyOfActor(const PhysicsKit::Actor* actor);
