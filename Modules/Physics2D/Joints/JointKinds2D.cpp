// The nine joint kinds. Box2D 2.4.1 has no rope joint and takes stiffness rather than frequencies: a
// rope is a distance joint with a maximum length only, a rod one whose minimum equals its maximum, and
// frequencies with damping ratios are converted from the bodies' masses at every build, in-place
// update and mass change.
#include "Modules/Physics2D/Joints/JointKinds2D.h"
#include "Modules/Physics2D/Joints/JointHelpers2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_motor_joint.h>
#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/Serialize/TransferFunctions.h"

using Physics2D::kDegreesToRadians;
using Physics2D::kRadiansToDegrees;
using namespace Joint2DHelpers;

using Physics2D::kLimit;

float ReferenceAngleJoint2D::ReferenceAngle(const b2Body& bodyA, const b2Body& bodyB) const
{
    return m_HasStoredReferenceAngle ? m_StoredReferenceAngle : bodyB.GetAngle() - bodyA.GetAngle();
}

void ReferenceAngleJoint2D::KeepOrForget(b2Joint* joint, bool forgetState)
{
    if (forgetState)
    {
        m_HasStoredReferenceAngle = false;
        return;
    }
    if (joint == nullptr)
        return;
    float angle = m_StoredReferenceAngle;
    if (b2WeldJoint* weld = As<b2WeldJoint>(joint, e_weldJoint))
        angle = weld->GetReferenceAngle();
    else if (b2RevoluteJoint* revolute = As<b2RevoluteJoint>(joint, e_revoluteJoint))
        angle = revolute->GetReferenceAngle();
    else if (b2PrismaticJoint* prismatic = As<b2PrismaticJoint>(joint, e_prismaticJoint))
        angle = prismatic->GetReferenceAngle();
    m_StoredReferenceAngle = angle;
    m_HasStoredReferenceAngle = true;
}

// Distance.

DistanceJoint2D::DistanceJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    DistanceJoint2D::Reset();
}
DistanceJoint2D::~DistanceJoint2D() = default;

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
    m_AutoConfigureDistance = true;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = Physics2D::ClampFloat(m_Distance, kMinDistance, kLimit);
}

void DistanceJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2DistanceJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    if (m_AutoConfigureDistance)
        m_Distance = Physics2D::ClampFloat(
            GetAnchorDistance(definition.localAnchorA, definition.localAnchorB), kMinDistance, kLimit);
    definition.length = m_Distance;
    definition.maxLength = m_Distance;
    definition.minLength = m_MaxDistanceOnly ? 0.0f : m_Distance;
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    CreateBox2DJoint(definition);
}

void DistanceJoint2D::ApplyInPlace()
{
    m_Distance = Physics2D::ClampFloat(m_Distance, kMinDistance, kLimit);
    if (b2DistanceJoint* joint = As<b2DistanceJoint>(GetBox2DJoint(), e_distanceJoint))
    {
        joint->SetLength(m_Distance);
        joint->SetMaxLength(m_Distance);
        joint->SetMinLength(joint->GetMinLength() < joint->GetMaxLength() ? 0.0f : m_Distance);
    }
}

void DistanceJoint2D::SetDistance(float distance)
{
    m_Distance = distance;
    ApplyInPlace();
}

void DistanceJoint2D::SetMaxDistanceOnly(bool value)
{
    m_MaxDistanceOnly = value;
    ReCreateJoint(false);
}

template <class TransferFunction> void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(3))
            m_AutoConfigureDistance = false;
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)

// Fixed.

FixedJoint2D::FixedJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    FixedJoint2D::Reset();
}
FixedJoint2D::~FixedJoint2D() = default;

void FixedJoint2D::Reset()
{
    Super::Reset();
    m_DampingRatio = 0.0f;
    m_Frequency = 0.0f;
}

void FixedJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_DampingRatio = Physics2D::ClampFloat(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Physics2D::ClampFloat(m_Frequency, 0.0f, kLimit);
}

void FixedJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2WeldJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    definition.referenceAngle = ReferenceAngle(*own, *other);
    if (m_Frequency > 0.0f)
        b2AngularStiffness(definition.stiffness, definition.damping, m_Frequency, m_DampingRatio, own, other);
    CreateBox2DJoint(definition);
}

void FixedJoint2D::DestroyJoint(bool forgetState)
{
    KeepOrForget(GetBox2DJoint(), forgetState);
    Super::DestroyJoint(forgetState);
}

void FixedJoint2D::OnBodyMassChanged()
{
    if (b2WeldJoint* joint = As<b2WeldJoint>(GetBox2DJoint(), e_weldJoint))
    {
        float stiffness = 0.0f, damping = 0.0f;
        if (m_Frequency > 0.0f)
            b2AngularStiffness(stiffness, damping, m_Frequency, m_DampingRatio, joint->GetBodyA(),
                               joint->GetBodyB());
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    }
}

void FixedJoint2D::ApplyInPlace()
{
    CheckConsistency();
    OnBodyMassChanged();
}

void FixedJoint2D::SetFrequency(float frequency)
{
    m_Frequency = frequency;
    ApplyInPlace();
}

void FixedJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ratio;
    ApplyInPlace();
}

template <class TransferFunction> void FixedJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint2D)

// Friction.

FrictionJoint2D::FrictionJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    FrictionJoint2D::Reset();
}
FrictionJoint2D::~FrictionJoint2D() = default;

void FrictionJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 1.0f;
    m_MaxTorque = 1.0f;
}

void FrictionJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = Physics2D::ClampFloat(m_MaxForce, 0.0f, kLimit);
    m_MaxTorque = Physics2D::ClampFloat(m_MaxTorque, 0.0f, kLimit);
}

void FrictionJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2FrictionJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    definition.maxForce = m_MaxForce;
    definition.maxTorque = m_MaxTorque;
    CreateBox2DJoint(definition);
}

void FrictionJoint2D::ApplyInPlace()
{
    CheckConsistency();
    if (b2FrictionJoint* joint = As<b2FrictionJoint>(GetBox2DJoint(), e_frictionJoint))
    {
        joint->SetMaxForce(m_MaxForce);
        joint->SetMaxTorque(m_MaxTorque);
    }
}

void FrictionJoint2D::SetMaxForce(float force)
{
    m_MaxForce = force;
    ApplyInPlace();
}

void FrictionJoint2D::SetMaxTorque(float torque)
{
    m_MaxTorque = torque;
    ApplyInPlace();
}

template <class TransferFunction> void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(FrictionJoint2D)

// Hinge.

HingeJoint2D::HingeJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    HingeJoint2D::Reset();
}
HingeJoint2D::~HingeJoint2D() = default;

void HingeJoint2D::Reset()
{
    Super::Reset();
    m_Motor = JointMotor2D();
    m_AngleLimits = JointAngleLimits2D();
    m_UseMotor = false;
    m_UseLimits = false;
}

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor.m_MotorSpeed = Physics2D::ClampFloat(m_Motor.m_MotorSpeed, -kLimit, kLimit);
    m_Motor.m_MaximumMotorForce = Physics2D::ClampFloat(m_Motor.m_MaximumMotorForce, 0.0f, kLimit);
    m_AngleLimits.m_LowerAngle = Physics2D::ClampFloat(m_AngleLimits.m_LowerAngle, -kLimit, kLimit);
    m_AngleLimits.m_UpperAngle = Physics2D::ClampFloat(m_AngleLimits.m_UpperAngle, -kLimit, kLimit);
}

void HingeJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2RevoluteJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    definition.referenceAngle = ReferenceAngle(*GetOwnBody(), *GetConnectedBody());
    definition.enableLimit = m_UseLimits;
    definition.lowerAngle =
        std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians;
    definition.upperAngle =
        std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians;
    definition.enableMotor = m_UseMotor;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    CreateBox2DJoint(definition);
}

void HingeJoint2D::DestroyJoint(bool forgetState)
{
    KeepOrForget(GetBox2DJoint(), forgetState);
    Super::DestroyJoint(forgetState);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor.m_MotorSpeed = Physics2D::ClampFloat(motor.m_MotorSpeed, -kLimit, kLimit);
    m_Motor.m_MaximumMotorForce = Physics2D::ClampFloat(motor.m_MaximumMotorForce, 0.0f, kLimit);
    m_UseMotor = true;
    if (b2RevoluteJoint* joint = As<b2RevoluteJoint>(GetBox2DJoint(), e_revoluteJoint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits.m_LowerAngle = Physics2D::ClampFloat(limits.m_LowerAngle, -kLimit, kLimit);
    m_AngleLimits.m_UpperAngle = Physics2D::ClampFloat(limits.m_UpperAngle, -kLimit, kLimit);
    m_UseLimits = true;
    if (b2RevoluteJoint* joint = As<b2RevoluteJoint>(GetBox2DJoint(), e_revoluteJoint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(std::min(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) * kDegreesToRadians,
                         std::max(m_AngleLimits.m_LowerAngle, m_AngleLimits.m_UpperAngle) *
                             kDegreesToRadians);
    }
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2RevoluteJoint* joint = As<b2RevoluteJoint>(GetBox2DJoint(), e_revoluteJoint))
        joint->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2RevoluteJoint* joint = As<b2RevoluteJoint>(GetBox2DJoint(), e_revoluteJoint))
        joint->EnableLimit(use);
}

void HingeJoint2D::ApplyInPlace()
{
    const bool useMotor = m_UseMotor;
    const bool useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_AngleLimits);
    SetUseMotor(useMotor);
    SetUseLimits(useLimits);
}

template <class TransferFunction> void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

// Relative.

RelativeJoint2D::RelativeJoint2D(MemLabelId label, ObjectCreationMode mode) : Joint2D(label, mode)
{
    RelativeJoint2D::Reset();
}
RelativeJoint2D::~RelativeJoint2D() = default;

void RelativeJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 10000.0f;
    m_MaxTorque = 10000.0f;
    m_CorrectionScale = 0.3f;
    m_LinearOffset = Vector2f();
    m_AngularOffset = 0.0f;
    m_AutoConfigureOffset = true;
}

void RelativeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = Physics2D::ClampFloat(m_MaxForce, 0.0f, kLimit);
    m_MaxTorque = Physics2D::ClampFloat(m_MaxTorque, 0.0f, kLimit);
    m_CorrectionScale = Physics2D::ClampFloat(m_CorrectionScale, 0.0f, 1.0f);
    if (!IsFinite(m_LinearOffset))
        m_LinearOffset = Vector2f();
    m_AngularOffset = FiniteOrZero(m_AngularOffset);
}

void RelativeJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    if (m_AutoConfigureOffset)
    {
        const b2Vec2 d = other->GetPosition() - own->GetPosition();
        const float a = own->GetAngle();
        m_LinearOffset =
            Vector2f(d.x * std::cos(a) + d.y * std::sin(a), d.y * std::cos(a) - d.x * std::sin(a));
        m_AngularOffset = (other->GetAngle() - a) * kRadiansToDegrees;
    }
    b2MotorJointDef definition;
    definition.linearOffset.Set(m_LinearOffset.x, m_LinearOffset.y);
    definition.angularOffset = m_AngularOffset * kDegreesToRadians;
    definition.maxForce = m_MaxForce;
    definition.maxTorque = m_MaxTorque;
    definition.correctionFactor = m_CorrectionScale;
    CreateBox2DJoint(definition);
}

void RelativeJoint2D::ApplyInPlace()
{
    CheckConsistency();
    if (b2MotorJoint* joint = As<b2MotorJoint>(GetBox2DJoint(), e_motorJoint))
    {
        joint->SetMaxForce(m_MaxForce);
        joint->SetMaxTorque(m_MaxTorque);
        joint->SetCorrectionFactor(m_CorrectionScale);
        joint->SetLinearOffset(b2Vec2(m_LinearOffset.x, m_LinearOffset.y));
        joint->SetAngularOffset(m_AngularOffset * kDegreesToRadians);
    }
}

void RelativeJoint2D::SetLinearOffset(const Vector2f& offset)
{
    m_LinearOffset = offset;
    ApplyInPlace();
}

void RelativeJoint2D::SetAngularOffset(float degrees)
{
    m_AngularOffset = degrees;
    ApplyInPlace();
}

void RelativeJoint2D::SetMaxForce(float force)
{
    m_MaxForce = force;
    ApplyInPlace();
}

void RelativeJoint2D::SetMaxTorque(float torque)
{
    m_MaxTorque = torque;
    ApplyInPlace();
}

template <class TransferFunction> void RelativeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    transfer.Transfer(m_CorrectionScale, "m_CorrectionScale");
    transfer.Transfer(m_AutoConfigureOffset, "m_AutoConfigureOffset");
    transfer.Align();
    transfer.Transfer(m_LinearOffset, "m_LinearOffset");
    transfer.Transfer(m_AngularOffset, "m_AngularOffset");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(RelativeJoint2D)
