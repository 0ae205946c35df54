#pragma once
// The nine 2D joint kinds, each mapping its stored fields onto one Box2D joint.
#include "Modules/Physics2D/Joints/Joint2D.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

struct JointMotor2D
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointMotor2D)
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;
};

struct JointAngleLimits2D
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointAngleLimits2D)
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;
};

struct JointTranslationLimits2D
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointTranslationLimits2D)
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
};

struct JointSuspension2D
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(JointSuspension2D)
    float m_DampingRatio = 0.7f;
    float m_Frequency = 2.0f;
    float m_Angle = 90.0f;
};

#define VELMO_JOINT2D_KIND(ClassName, BaseName)                                                              \
    VELMO_DECLARE_OBJECT(ClassName, BaseName)                                                                \
    VELMO_DECLARE_OBJECT_SERIALIZE()                                                                         \
  public:                                                                                                    \
    ClassName(MemLabelId label, ObjectCreationMode mode);                                                    \
    ~ClassName() override;                                                                                   \
    void Reset() override;                                                                                   \
    void CheckConsistency() override;                                                                        \
    void CreateJoint() override;                                                                             \
    void ApplyInPlace() override;

// Distance joint: a rod of the stored distance, or with "max distance only" a rope that may shorten.
class DistanceJoint2D final : public AnchoredJoint2D
{
    VELMO_JOINT2D_KIND(DistanceJoint2D, AnchoredJoint2D)
    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    void SetMaxDistanceOnly(bool value);
    bool GetAutoConfigureDistance() const { return m_AutoConfigureDistance; }
    void SetAutoConfigureDistance(bool value) { m_AutoConfigureDistance = value; }

  private:
    float m_Distance;
    bool m_MaxDistanceOnly;
    bool m_AutoConfigureDistance;
};

// Joints that keep their reference angle across rebuilds.
class ReferenceAngleJoint2D
{
  protected:
    float ReferenceAngle(const b2Body& bodyA, const b2Body& bodyB) const;
    void KeepOrForget(b2Joint* joint, bool forgetState);
    bool m_HasStoredReferenceAngle = false;
    float m_StoredReferenceAngle = 0.0f;
};

class FixedJoint2D final : public AnchoredJoint2D, private ReferenceAngleJoint2D
{
    VELMO_JOINT2D_KIND(FixedJoint2D, AnchoredJoint2D)
    void DestroyJoint(bool forgetState) override;
    void OnBodyMassChanged() override;
    float GetFrequency() const { return m_Frequency; }
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetFrequency(float frequency);
    void SetDampingRatio(float ratio);

  private:
    float m_DampingRatio;
    float m_Frequency;
};

class FrictionJoint2D final : public AnchoredJoint2D
{
    VELMO_JOINT2D_KIND(FrictionJoint2D, AnchoredJoint2D)
    void SetMaxForce(float force);
    void SetMaxTorque(float torque);

  private:
    float m_MaxForce;
    float m_MaxTorque;
};

class HingeJoint2D final : public AnchoredJoint2D, private ReferenceAngleJoint2D
{
    VELMO_JOINT2D_KIND(HingeJoint2D, AnchoredJoint2D)
    void DestroyJoint(bool forgetState) override;
    const JointMotor2D& GetMotor() const { return m_Motor; }
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseLimits() const { return m_UseLimits; }
    // Store the values and turn the motor (limits) on; a live joint takes them at once.
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointAngleLimits2D& limits);
    void SetUseMotor(bool use);
    void SetUseLimits(bool use);
    // Fields changed directly, as a reload in place would change them.
    void EditFields(const JointMotor2D& motor, const JointAngleLimits2D& limits)
    {
        m_Motor = motor;
        m_AngleLimits = limits;
    }

  private:
    JointMotor2D m_Motor;
    JointAngleLimits2D m_AngleLimits;
    bool m_UseMotor;
    bool m_UseLimits;
};

// Holds the connected body at an offset from the own body (Box2D's motor joint). The angular offset is
// degrees in the field, radians only where it reaches Box2D.
class RelativeJoint2D final : public Joint2D
{
    VELMO_JOINT2D_KIND(RelativeJoint2D, Joint2D)
    const Vector2f& GetLinearOffset() const { return m_LinearOffset; }
    float GetAngularOffset() const { return m_AngularOffset; }
    void SetLinearOffset(const Vector2f& offset);
    void SetAngularOffset(float degrees);
    void SetAutoConfigureOffset(bool value) { m_AutoConfigureOffset = value; }
    void SetMaxForce(float force);
    void SetMaxTorque(float torque);

  private:
    float m_MaxForce;
    float m_MaxTorque;
    float m_CorrectionScale;
    Vector2f m_LinearOffset;
    float m_AngularOffset;
    bool m_AutoConfigureOffset;
};

class SliderJoint2D final : public AnchoredJoint2D, private ReferenceAngleJoint2D
{
    VELMO_JOINT2D_KIND(SliderJoint2D, AnchoredJoint2D)
    void DestroyJoint(bool forgetState) override;
    float GetAngle() const { return m_Angle; }
    void SetAngle(float degrees);
    void SetAutoConfigureAngle(bool value) { m_AutoConfigureAngle = value; }
    const JointMotor2D& GetMotor() const { return m_Motor; }
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetMotor(const JointMotor2D& motor);
    void SetLimits(const JointTranslationLimits2D& limits);

  private:
    float m_Angle;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_AutoConfigureAngle;
};

class SpringJoint2D final : public AnchoredJoint2D
{
    VELMO_JOINT2D_KIND(SpringJoint2D, AnchoredJoint2D)
    void OnBodyMassChanged() override;
    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    void SetFrequency(float frequency);
    void SetDampingRatio(float ratio);
    void SetAutoConfigureDistance(bool value) { m_AutoConfigureDistance = value; }

  private:
    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
    bool m_AutoConfigureDistance;
};

// Pulls a point of its own body towards a world target (Box2D's mouse joint, body A the ground).
class TargetJoint2D final : public Joint2D
{
    VELMO_JOINT2D_KIND(TargetJoint2D, Joint2D)
    void OnBodyMassChanged() override;
    bool SwapsBodies() const override { return true; }
    bool UsesConnectedBody() const override { return false; }
    void SmartReset() override;
    const Vector2f& GetTarget() const { return m_Target; }
    void SetTarget(const Vector2f& target);
    void SetAnchor(const Vector2f& anchor);
    void SetAutoConfigureTarget(bool value) { m_AutoConfigureTarget = value; }
    void SetMaxForce(float force);
    void SetFrequency(float frequency);

  private:
    Vector2f m_Anchor;
    Vector2f m_Target;
    bool m_AutoConfigureTarget;
    float m_MaxForce;
    float m_DampingRatio;
    float m_Frequency;
};

class WheelJoint2D final : public AnchoredJoint2D
{
    VELMO_JOINT2D_KIND(WheelJoint2D, AnchoredJoint2D)
    void OnBodyMassChanged() override;
    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    void SetSuspension(const JointSuspension2D& suspension);
    void SetMotor(const JointMotor2D& motor);
    void SetUseMotor(bool use);

  private:
    JointSuspension2D m_Suspension;
    JointMotor2D m_Motor;
    bool m_UseMotor;
};

#undef VELMO_JOINT2D_KIND

template <class TransferFunction> void JointMotor2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
    transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
}
template <class TransferFunction> void JointAngleLimits2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_LowerAngle, "m_LowerAngle");
    transfer.Transfer(m_UpperAngle, "m_UpperAngle");
}
template <class TransferFunction> void JointTranslationLimits2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
    transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
}
template <class TransferFunction> void JointSuspension2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_Angle, "m_Angle");
}
