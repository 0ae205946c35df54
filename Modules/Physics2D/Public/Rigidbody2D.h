#pragma once
// The component that puts a game object under 2D simulation: owns one Box2D body, mirrors its stored
// settings into it and keeps the poses that the transform synchronisation and interpolation use.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class b2Body;
class b2Joint;
class Collider2D;
class PhysicsMaterial2D;

enum RigidbodyType2D : int32_t
{
    kRigidbodyDynamic2D = 0,
    kRigidbodyKinematic2D = 1,
    kRigidbodyStatic2D = 2,
};
enum RigidbodyInterpolation2D : int32_t
{
    kInterpolateNone2D = 0,
    kInterpolate2D = 1,
    kExtrapolate2D = 2,
};
enum RigidbodySleepMode2D : int32_t
{
    kNeverSleep2D = 0,
    kStartAwake2D = 1,
    kStartAsleep2D = 2,
};
enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX2D = 1,
    kFreezePositionY2D = 2,
    kFreezeRotation2D = 4,
};
enum ForceMode2D : int32_t
{
    kForceMode2D = 0,
    kImpulseMode2D = 1,
};

struct Pose2D
{
    Vector3f position;
    Quaternionf rotation;
};

// The poses of one rigid body for synchronisation and interpolation, and the velocities a driven step
// replaced (restored after the step).
struct Rigidbody2DMotionState
{
    Pose2D previous;
    Pose2D lastTransform;
    Pose2D current;
    bool hasPrevious = false;
    Vector2f pendingVelocity;
    // Radians per second.
    float pendingAngularVelocity = 0.0f;
    bool hasPendingVelocity = false;
    bool hasPendingAngularVelocity = false;
};

// The animator's root motion for one step (the parameter of "OnAnimatorMoveBuiltin").
struct RootMotionData2D
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 1.0f;
    bool handled = false;
};

// The z-angle (radians) of a rotation: 2·atan2(s·z, |w|), s the sign of w.
float ZAngleOfRotation(const Quaternionf& rotation);

class Rigidbody2D final : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(Rigidbody2D, Velmo::Component)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    // The body, created on demand (null when the world is missing or locked).
    b2Body* GetBody() const { return m_Body; }
    b2Body* CreateBodyIfNeeded();
    // The world that held the body is gone (its joints went with it).
    void ForgetBody();

    int32_t GetBodyType() const { return m_BodyType; }
    void SetBodyType(int32_t type, bool force = false);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool value);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    float GetLinearDrag() const { return m_LinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetSimulated() const { return m_Simulated; }
    void SetSimulated(bool simulated);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t mode);
    int32_t GetSleepingMode() const { return m_SleepingMode; }
    void SetSleepingMode(int32_t mode);
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseFullKinematicContacts(bool value) { m_UseFullKinematicContacts = value; }
    PhysicsMaterial2D* GetMaterial() const;
    void SetMaterial(PhysicsMaterial2D* material);

    // Run-time mass overrides.
    void SetCenterOfMass(const Vector2f& center);
    void SetInertia(float inertia);

    // Motion (each does nothing without a body or on a body that is not dynamic).
    void AddForce(const Vector2f& force, int32_t mode);
    void AddRelativeForce(const Vector2f& force, int32_t mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int32_t mode);
    void AddTorque(float torque, int32_t mode);
    // Degrees; a kinematic or dynamic body turns to the angle over the next fixed step, the short way.
    void MoveRotation(float angleDegrees);
    // Root motion from the animator (the handler of "OnAnimatorMoveBuiltin").
    void ApplyRootMotion(RootMotionData2D& motion);
    void MovePosition(const Vector2f& position);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    Vector2f GetPosition() const;
    float GetRotation() const;

    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    void SetAsleep(bool asleep);
    void WakeUp() { SetAsleep(false); }

    // The mass data from the attached colliders' fixture records (run after every fixture change).
    void UpdateMassData();
    // Re-applies the fixed-rotation constraint and the position-freezing joints.
    void UpdateConstraintJoints(bool removeOnly);
    // The distinct colliders whose fixtures are on the body.
    int GetAttachedColliders(std::vector<Collider2D*>& colliders) const;
    void RefreshAttachedColliders();
    void RefilterColliders() { RefreshAttachedColliders(); }
    void FindParentBody(Rigidbody2D* exclude);
    // Colliders of this game object and below (not under another rigid body) move onto this body.
    void ReattachChildColliders();
    Rigidbody2D* GetParentBody() const { return m_ParentBody; }
    void ResetInvalidPose();
    // Rebuilds the joint components' joints on the body (it moved, turned or changed scale).
    void RecreateAttachedJoints();

    // Motion state (TransformSync2D.cpp).
    Rigidbody2DMotionState& GetMotionState() { return m_Motion; }
    void StorePreviousPose();
    void ResetPose(bool keep);
    void SnapPoses(bool keep);
    void ApplyPendingVelocity();
    void ApplyPendingAngularVelocity();
    int GetDepthList() const { return m_DepthList; }
    void SetDepthList(int depth) { m_DepthList = depth; }

    // The game object's own active rigid body (not `exclude`), else the nearest active ancestor's.
    static Rigidbody2D* FindAttachedRigidbody2D(GameObject* gameObject, Rigidbody2D* exclude);

  private:
    void CreateBody();
    void DestroyBody();
    void DestroyFreezeJoints();

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_Simulated;
    bool m_UseAutoMass;
    bool m_UseFullKinematicContacts;
    int32_t m_Constraints;
    int32_t m_Interpolate;
    int32_t m_SleepingMode;
    int32_t m_CollisionDetection;
    int32_t m_BodyType;
    PPtr<PhysicsMaterial2D> m_Material;

    bool m_UseCustomCenterOfMass = false;
    bool m_UseCustomInertia = false;
    Vector2f m_CenterOfMass;
    float m_Inertia = 1.0f;
    b2Body* m_Body = nullptr;
    b2Joint* m_FreezeXJoint = nullptr;
    b2Joint* m_FreezeYJoint = nullptr;
    int m_DepthList = -1;
    Rigidbody2DMotionState m_Motion;
    Rigidbody2D* m_ParentBody = nullptr;
};
