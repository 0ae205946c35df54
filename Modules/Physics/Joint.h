#pragma once
// The base of the 3D joints: a joint on a game object with a Rigidbody ties that body to a connected body
// or to a fixed point in the world through one kit joint. The base keeps the anchor, axis, connected body,
// break thresholds and collision setting, computes the two local frames and applies the common settings;
// the kinds choose the kit joint and map their own settings. A joint whose game object has no Rigidbody
// builds nothing (warned once). A broken joint is reported with "OnJointBreak" and destroyed after the step.
#include <cstdint>
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

namespace PhysicsKit
{
class Joint;
enum class JointType;
} // namespace PhysicsKit

namespace Velmo
{
class Joint : public Velmo::Component
{
    VELMO_DECLARE_OBJECT(Joint, Velmo::Component)
  public:
    Joint(MemLabelId label, ObjectCreationMode mode);
    ~Joint() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation mode) override;

    void SetAxis(const Vector3f& axis);
    void SetAnchor(const Vector3f& anchor);
    void SetConnectedAnchor(const Vector3f& anchor);
    void SetAutoConfigureConnectedAnchor(bool value);
    void SetEnableCollision(bool value);
    void SetConnectedBody(PPtr<Rigidbody> body);
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    // The force and torque the joint carried in the last step (zero without a kit joint).
    void GetCurrentForceAndTorque(Vector3f& force, Vector3f& torque) const;
    PhysicsKit::Joint* GetKitJoint() const { return m_KitJoint; }

    // Builds (or re-builds) the kit joint from the current settings.
    void BuildPhysicsJoint();
    void ReleasePhysicsJoint();
    // The kit joint went with a body's actor.
    void ForgetKitJoint() { m_KitJoint = nullptr; }

  protected:
    virtual PhysicsKit::JointType GetKitType() const = 0;
    // The kind's own settings on a fresh kit joint.
    virtual void ApplyKindSettings() {}
    // World anchor, axis and normal of the joint (the normal: the secondary axis).
    virtual void ComputeWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Whether the kit joint takes the connected body (or the world) as its first actor and the own body as
    // its second; each frame stays with its own actor.
    virtual bool SwapsBodies() const { return false; }
    Vector3f ComputeConnectedAnchorWorld();
    template <class TransferFunction>
    void TransferHead(TransferFunction& transfer, bool withAxis, bool withAnchors);
    template <class TransferFunction> void TransferTail(TransferFunction& transfer);

    PhysicsKit::Joint* m_KitJoint;
    bool m_AutoConfigureConnectedAnchor;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision;
    bool m_EnablePreprocessing;
    float m_MassScale;
    float m_ConnectedMassScale;
    PPtr<Rigidbody> m_ConnectedBody;
};

class FixedJoint : public Joint
{
    VELMO_DECLARE_OBJECT(FixedJoint, Joint)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    FixedJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}
    void Reset() override;

  protected:
    PhysicsKit::JointType GetKitType() const override;
};

struct JointSpring
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointSpring)
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
};

struct JointMotor
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointMotor)
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int freeSpin = 0;
};

struct JointLimits
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointLimits)
    float min = 0.0f;
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.2f;
    float contactDistance = 0.0f;
};

class HingeJoint : public Joint
{
    VELMO_DECLARE_OBJECT(HingeJoint, Joint)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    HingeJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}
    void CheckConsistency() override;

    void SetUseSpring(bool use);
    void SetSpring(const JointSpring& spring);
    void SetUseMotor(bool use);
    void SetMotor(const JointMotor& motor);
    void SetUseLimits(bool use);
    void SetLimits(const JointLimits& limits);
    // Degrees, and degrees per second.
    float GetAngle() const;
    float GetVelocity() const;

    bool m_UseSpring = false;
    JointSpring m_Spring;
    bool m_UseMotor = false;
    JointMotor m_Motor;
    bool m_UseLimits = false;
    JointLimits m_Limits;

  protected:
    PhysicsKit::JointType GetKitType() const override;
    void ApplyKindSettings() override;
};

struct SoftJointLimit
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SoftJointLimit)
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;
};

struct SoftJointLimitSpring
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SoftJointLimitSpring)
    float spring = 0.0f;
    float damper = 0.0f;
};

// A ragdoll joint: the position is locked, the twist about the axis stays between the low and high twist
// limits and the swing about the swing axis and the third axis within the two swing limits (degrees).
class CharacterJoint : public Joint
{
    VELMO_DECLARE_OBJECT(CharacterJoint, Joint)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    CharacterJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}
    void Reset() override;

    void SetSwingAxis(const Vector3f& axis);
    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);

    Vector3f m_SwingAxis{0.0f, 1.0f, 0.0f};
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection = false;
    float m_ProjectionDistance = 0.0f;
    float m_ProjectionAngle = 0.0f;

  protected:
    PhysicsKit::JointType GetKitType() const override;
    void ApplyKindSettings() override;
    void ComputeWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
};

struct JointDrive
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointDrive)
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.4028235e38f;
};

// The six-axis joint: each linear and angular axis locked (0), limited (1) or free (2), with limits,
// position drives and targets.
class ConfigurableJoint : public Joint
{
    VELMO_DECLARE_OBJECT(ConfigurableJoint, Joint)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    ConfigurableJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

    void SetMotion(int axis, int motion);
    void SetLinearLimit(const SoftJointLimit& limit);
    void SetTargetPosition(const Vector3f& position);
    void SetXDrive(const JointDrive& drive);
    // 0: the angular-X drive turns the twist and the angular-YZ drive both swings; otherwise the slerp
    // drive turns all three rotational axes alike.
    void SetRotationDriveMode(int mode);
    // Mode 1 moves the body back to within the distance of its place when the locked linear axes drift
    // (any other mode: off). The angle is kept and read back only.
    void SetProjection(int mode, float distance, float angleDegrees = 180.0f);
    void SetSlerpDrive(const JointDrive& drive);
    void SetTargetRotation(const Quaternionf& rotation);
    // Both rebuild the joint: the axes taken as world directions, the bodies' roles exchanged.
    void SetConfiguredInWorldSpace(bool value);
    void SetSwapBodies(bool value);

    Vector3f m_SecondaryAxis{0.0f, 1.0f, 0.0f};
    int m_Motion[6] = {2, 2, 2, 2, 2, 2}; // x, y, z, angular x, y, z
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    Vector3f m_TargetPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_TargetVelocity{0.0f, 0.0f, 0.0f};
    JointDrive m_XDrive, m_YDrive, m_ZDrive;
    Quaternionf m_TargetRotation = Quaternionf::identity();
    Vector3f m_TargetAngularVelocity{0.0f, 0.0f, 0.0f};
    int m_RotationDriveMode = 0;
    JointDrive m_AngularXDrive, m_AngularYZDrive, m_SlerpDrive;
    int m_ProjectionMode = 0;
    float m_ProjectionDistance = 0.1f;
    float m_ProjectionAngle = 180.0f;
    bool m_ConfiguredInWorldSpace = false;
    bool m_SwapBodies = false;

  protected:
    PhysicsKit::JointType GetKitType() const override;
    void ApplyKindSettings() override;
    void ComputeWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    bool SwapsBodies() const override { return m_SwapBodies; }
};

class SpringJoint : public Joint
{
    VELMO_DECLARE_OBJECT(SpringJoint, Joint)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    SpringJoint(MemLabelId label, ObjectCreationMode mode) : Joint(label, mode) {}

    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);

    float m_Spring = 10.0f;
    float m_Damper = 0.2f;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Tolerance = 0.025f;

  protected:
    PhysicsKit::JointType GetKitType() const override;
    void ApplyKindSettings() override;
};
} // namespace Velmo
