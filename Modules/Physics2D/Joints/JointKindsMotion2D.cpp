// The slider, spring, target and wheel joints (the other kinds: JointKinds2D.cpp).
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

// Slider.

SliderJoint2D::SliderJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    SliderJoint2D::Reset();
}
SliderJoint2D::~SliderJoint2D() = default;

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Angle = 0.0f;
    m_Motor = JointMotor2D();
    m_TranslationLimits = JointTranslationLimits2D();
    m_UseMotor = false;
    m_UseLimits = false;
    m_AutoConfigureAngle = true;
}

void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Angle = Physics2D::ClampFloat(m_Angle, -kLimit, kLimit);
    m_Motor.m_MotorSpeed = Physics2D::ClampFloat(m_Motor.m_MotorSpeed, -kLimit, kLimit);
    m_Motor.m_MaximumMotorForce = Physics2D::ClampFloat(m_Motor.m_MaximumMotorForce, 0.0f, kLimit);
    m_TranslationLimits.m_LowerTranslation =
        Physics2D::ClampFloat(m_TranslationLimits.m_LowerTranslation, -kLimit, kLimit);
    m_TranslationLimits.m_UpperTranslation =
        std::max(Physics2D::ClampFloat(m_TranslationLimits.m_UpperTranslation, -kLimit, kLimit),
                 m_TranslationLimits.m_LowerTranslation);
}

void SliderJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2PrismaticJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    if (m_AutoConfigureAngle)
    {
        const b2Vec2 a = b2Mul(own->GetTransform(), definition.localAnchorA);
        const b2Vec2 b = b2Mul(other->GetTransform(), definition.localAnchorB);
        m_Angle =
            Physics2D::ClampFloat(std::atan2(b.y - a.y, b.x - a.x) * kRadiansToDegrees, -kLimit, kLimit);
    }
    const float angle = m_Angle * kDegreesToRadians;
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.referenceAngle = ReferenceAngle(*own, *other);
    definition.enableLimit = m_UseLimits;
    definition.lowerTranslation =
        std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    definition.upperTranslation =
        std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed;
    CreateBox2DJoint(definition);
}

void SliderJoint2D::DestroyJoint(bool forgetState)
{
    KeepOrForget(GetBox2DJoint(), forgetState);
    Super::DestroyJoint(forgetState);
}

void SliderJoint2D::SetAngle(float degrees)
{
    m_Angle = Physics2D::ClampFloat(degrees, -kLimit, kLimit);
    ReCreateJoint(false);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor.m_MotorSpeed = Physics2D::ClampFloat(motor.m_MotorSpeed, -kLimit, kLimit);
    m_Motor.m_MaximumMotorForce = Physics2D::ClampFloat(motor.m_MaximumMotorForce, 0.0f, kLimit);
    m_UseMotor = true;
    if (b2PrismaticJoint* joint = As<b2PrismaticJoint>(GetBox2DJoint(), e_prismaticJoint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed);
        joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits.m_LowerTranslation =
        Physics2D::ClampFloat(limits.m_LowerTranslation, -kLimit, kLimit);
    m_TranslationLimits.m_UpperTranslation =
        std::max(Physics2D::ClampFloat(limits.m_UpperTranslation, -kLimit, kLimit),
                 m_TranslationLimits.m_LowerTranslation);
    m_UseLimits = true;
    if (b2PrismaticJoint* joint = As<b2PrismaticJoint>(GetBox2DJoint(), e_prismaticJoint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    }
}

void SliderJoint2D::ApplyInPlace()
{
    const bool useMotor = m_UseMotor;
    const bool useLimits = m_UseLimits;
    SetMotor(m_Motor);
    SetLimits(m_TranslationLimits);
    m_UseMotor = useMotor;
    m_UseLimits = useLimits;
    if (b2PrismaticJoint* joint = As<b2PrismaticJoint>(GetBox2DJoint(), e_prismaticJoint))
    {
        joint->EnableMotor(m_UseMotor);
        joint->EnableLimit(m_UseLimits);
    }
}

template <class TransferFunction> void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureAngle, "m_AutoConfigureAngle");
    transfer.Align();
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(1))
        {
            m_Angle -= 90.0f;
        }
        else if (transfer.IsVersionAtMost(3))
        {
            m_AutoConfigureAngle = false;
            m_Motor.m_MotorSpeed *= kDegreesToRadians;
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)

// Spring.

SpringJoint2D::SpringJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    SpringJoint2D::Reset();
}
SpringJoint2D::~SpringJoint2D() = default;

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
    m_AutoConfigureDistance = true;
}

void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = Physics2D::ClampFloat(m_Distance, kMinDistance, kLimit);
    m_DampingRatio = Physics2D::ClampFloat(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Physics2D::ClampFloat(m_Frequency, 0.0f, kLimit);
}

void SpringJoint2D::CreateJoint()
{
    if (!CanCreate())
        return;
    b2DistanceJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    if (m_AutoConfigureDistance)
        m_Distance = Physics2D::ClampFloat(
            GetAnchorDistance(definition.localAnchorA, definition.localAnchorB), kMinDistance, kLimit);
    definition.length = m_Distance;
    // A spring needs room on both sides of its rest length; without a frequency it is a rod.
    definition.minLength = m_Frequency > 0.0f ? 0.0f : m_Distance;
    definition.maxLength = m_Frequency > 0.0f ? FLT_MAX : m_Distance;
    LinearSpring(m_Frequency, m_DampingRatio, GetOwnBody(), GetConnectedBody(), definition.stiffness,
                 definition.damping);
    CreateBox2DJoint(definition);
}

void SpringJoint2D::OnBodyMassChanged()
{
    if (b2DistanceJoint* joint = As<b2DistanceJoint>(GetBox2DJoint(), e_distanceJoint))
    {
        float stiffness, damping;
        LinearSpring(m_Frequency, m_DampingRatio, joint->GetBodyA(), joint->GetBodyB(), stiffness, damping);
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    }
}

void SpringJoint2D::ApplyInPlace()
{
    CheckConsistency();
    if (b2DistanceJoint* joint = As<b2DistanceJoint>(GetBox2DJoint(), e_distanceJoint))
        joint->SetLength(m_Distance);
    OnBodyMassChanged();
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = distance;
    ApplyInPlace();
}

void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = frequency;
    ReCreateJoint(false);
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ratio;
    ApplyInPlace();
}

template <class TransferFunction> void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(3))
            m_AutoConfigureDistance = false;
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)

// Target.

TargetJoint2D::TargetJoint2D(MemLabelId label, ObjectCreationMode mode) : Joint2D(label, mode)
{
    TargetJoint2D::Reset();
}
TargetJoint2D::~TargetJoint2D() = default;

void TargetJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f();
    m_Target = Vector2f();
    m_AutoConfigureTarget = true;
    m_MaxForce = 10000.0f;
    m_DampingRatio = 1.0f;
    m_Frequency = 5.0f;
}

void TargetJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFinite(m_Anchor))
        m_Anchor = Vector2f();
    if (!IsFinite(m_Target))
        m_Target = Vector2f();
    m_MaxForce = Physics2D::ClampFloat(m_MaxForce, 0.0f, kLimit);
    m_DampingRatio = Physics2D::ClampFloat(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Physics2D::ClampFloat(m_Frequency, 0.0f, kLimit);
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
}

void TargetJoint2D::SmartReset()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    const Vector3f position = Physics2D::TransformOf(*this).GetPosition();
    m_Target = Vector2f(position.x, position.y);
}

void TargetJoint2D::CreateJoint()
{
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = true;
    if (!CanCreate())
        return;
    if (m_AutoConfigureTarget)
        SmartReset();
    b2Body* own = GetOwnBody();
    const Vector3f scale = Physics2D::TransformOf(*this).GetLossyScale();
    const b2Vec2 localAnchor(m_Anchor.x * scale.x, m_Anchor.y * scale.y);
    // Box2D's mouse joint anchors where the target is at creation: create it at the anchor, then move
    // the target.
    b2MouseJointDef definition;
    definition.target = b2Mul(own->GetTransform(), localAnchor);
    definition.maxForce = m_MaxForce;
    LinearSpring(m_Frequency, m_DampingRatio, GetConnectedBody(), own, definition.stiffness,
                 definition.damping);
    if (!CreateBox2DJoint(definition))
        return;
    if (b2MouseJoint* joint = As<b2MouseJoint>(GetBox2DJoint(), e_mouseJoint))
        joint->SetTarget(b2Vec2(m_Target.x, m_Target.y));
}

void TargetJoint2D::OnBodyMassChanged()
{
    if (b2MouseJoint* joint = As<b2MouseJoint>(GetBox2DJoint(), e_mouseJoint))
    {
        float stiffness, damping;
        LinearSpring(m_Frequency, m_DampingRatio, joint->GetBodyA(), joint->GetBodyB(), stiffness, damping);
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    }
}

void TargetJoint2D::ApplyInPlace()
{
    CheckConsistency();
    if (b2MouseJoint* joint = As<b2MouseJoint>(GetBox2DJoint(), e_mouseJoint))
    {
        joint->SetTarget(b2Vec2(m_Target.x, m_Target.y));
        joint->SetMaxForce(m_MaxForce);
    }
    OnBodyMassChanged();
}

void TargetJoint2D::SetTarget(const Vector2f& target)
{
    if (!IsFinite(target))
        return;
    m_Target = target;
    ApplyInPlace();
}

void TargetJoint2D::SetAnchor(const Vector2f& anchor)
{
    if (!IsFinite(anchor))
        return;
    m_Anchor = anchor;
    ReCreateJoint(false);
}

void TargetJoint2D::SetMaxForce(float force)
{
    m_MaxForce = force;
    ApplyInPlace();
}

void TargetJoint2D::SetFrequency(float frequency)
{
    m_Frequency = frequency;
    ApplyInPlace();
}

template <class TransferFunction> void TargetJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_AutoConfigureTarget, "m_AutoConfigureTarget");
    transfer.Align();
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(TargetJoint2D)

// Wheel.

WheelJoint2D::WheelJoint2D(MemLabelId label, ObjectCreationMode mode) : AnchoredJoint2D(label, mode)
{
    WheelJoint2D::Reset();
}
WheelJoint2D::~WheelJoint2D() = default;

void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Suspension = JointSuspension2D();
    m_Motor = JointMotor2D();
    m_UseMotor = false;
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Suspension.m_DampingRatio = Physics2D::ClampFloat(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = Physics2D::ClampFloat(m_Suspension.m_Frequency, 0.0f, kLimit);
    m_Suspension.m_Angle = Physics2D::ClampFloat(m_Suspension.m_Angle, -kLimit, kLimit);
    m_Motor.m_MotorSpeed = Physics2D::ClampFloat(m_Motor.m_MotorSpeed, -kLimit, kLimit);
    m_Motor.m_MaximumMotorForce = Physics2D::ClampFloat(m_Motor.m_MaximumMotorForce, 0.0f, kLimit);
}

void WheelJoint2D::CreateJoint()
{
    // A wheel needs a connected body to turn on.
    if (GetConnectedRigidbody() == nullptr || !CanCreate())
        return;
    const b2Vec2 s = OwnScale();
    const b2Vec2 t = ConnectedScale();
    b2WheelJointDef definition;
    definition.localAnchorA.Set(m_Anchor.x * s.x, m_Anchor.y * s.y);
    definition.localAnchorB.Set(m_ConnectedAnchor.x * t.x, m_ConnectedAnchor.y * t.y);
    const float angle = m_Suspension.m_Angle / 360.0f * 2.0f * 3.1415927f;
    definition.localAxisA.Set(std::cos(angle), std::sin(angle));
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kDegreesToRadians;
    LinearSpring(m_Suspension.m_Frequency, m_Suspension.m_DampingRatio, GetOwnBody(), GetConnectedBody(),
                 definition.stiffness, definition.damping);
    CreateBox2DJoint(definition);
}

void WheelJoint2D::OnBodyMassChanged()
{
    if (b2WheelJoint* joint = As<b2WheelJoint>(GetBox2DJoint(), e_wheelJoint))
    {
        float stiffness, damping;
        LinearSpring(m_Suspension.m_Frequency, m_Suspension.m_DampingRatio, joint->GetBodyA(),
                     joint->GetBodyB(), stiffness, damping);
        joint->SetStiffness(stiffness);
        joint->SetDamping(damping);
    }
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    m_UseMotor = true;
    if (b2WheelJoint* joint = As<b2WheelJoint>(GetBox2DJoint(), e_wheelJoint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kDegreesToRadians);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2WheelJoint* joint = As<b2WheelJoint>(GetBox2DJoint(), e_wheelJoint))
        joint->EnableMotor(use);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    m_Suspension = suspension;
    CheckConsistency();
    ReCreateJoint(false);
}

void WheelJoint2D::ApplyInPlace()
{
    const bool useMotor = m_UseMotor;
    SetMotor(m_Motor);
    SetUseMotor(useMotor);
}

template <class TransferFunction> void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)
