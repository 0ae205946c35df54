// The joint base and the fixed, hinge and spring joints over the kit's joints.
#include "Modules/Physics/Joint.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/PhysicsKitJoints.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
constexpr float kDegreesToRadians = 2.0f * 3.1415927f / 360.0f;
constexpr float kLargestFloat = std::numeric_limits<float>::max();

Transform& TransformOfComponent(const Component& component)
{
    return *static_cast<Transform*>(component.GetGameObject().GetTransformComponent());
}

Vector3f AnyPerpendicular(const Vector3f& v)
{
    if (std::fabs(v.z) > 0.70710677f)
    {
        float k = std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z / k, v.y / k);
    }
    float k = std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y / k, v.x / k, 0.0f);
}

void OrthonormalisePair(Vector3f& a, Vector3f& b)
{
    float length = Magnitude(a);
    a = length > 1e-5f ? a / length : Vector3f(1.0f, 0.0f, 0.0f);
    b = b - a * Dot(a, b);
    float rest = Magnitude(b);
    b = rest >= 1e-5f ? b / rest : AnyPerpendicular(a);
}

// The rotation whose x and y axes are the given orthonormal vectors.
Quaternionf FrameRotation(const Vector3f& x, const Vector3f& y)
{
    Vector3f z = Cross(x, y);
    float m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternionf q;
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quaternionf((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s);
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = Quaternionf(0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s);
    }
    else if (m[1][1] > m[2][2])
    {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = Quaternionf((m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s);
    }
    else
    {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = Quaternionf((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s);
    }
    return NormalizeSafe(q);
}

// A world frame (point, axes) expressed in a transform's rotation-and-position space.
PhysicsKit::Pose LocalFrame(const Transform* transform, const Vector3f& point, const Vector3f& axis,
                            const Vector3f& normal)
{
    if (transform == nullptr)
        return ToKit(point, FrameRotation(axis, normal));
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    Quaternionf inverse = Inverse(rotation);
    return ToKit(inverse * (point - position), FrameRotation(inverse * axis, inverse * normal));
}

float FiniteOrLargest(float value)
{
    return std::isinf(value) ? kLargestFloat : value;
}

// The scene released the kit joint with one of its bodies' actors.
void ForgetKitJoint(PhysicsKit::Joint& kitJoint)
{
    if (kitJoint.userData != nullptr)
        static_cast<Velmo::Joint*>(kitJoint.userData)->ForgetKitJoint();
}
} // namespace

namespace Velmo
{
Joint::Joint(MemLabelId label, ObjectCreationMode mode)
    : Velmo::Component(label, mode), m_KitJoint(nullptr), m_AutoConfigureConnectedAnchor(true),
      m_Anchor(0.0f, 0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f),
      m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity()), m_EnableCollision(false),
      m_EnablePreprocessing(true), m_MassScale(1.0f), m_ConnectedMassScale(1.0f)
{
}

Joint::~Joint() = default;

template <class TransferFunction>
void Joint::TransferHead(TransferFunction& transfer, bool withAxis, bool withAnchors)
{
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800001);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    if (!withAnchors)
        return;
    transfer.Transfer(m_Anchor, "m_Anchor");
    if (withAxis)
        transfer.Transfer(m_Axis, "m_Axis");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 0x800000);
}

template <class TransferFunction> void Joint::TransferTail(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
    transfer.Align();
    transfer.Transfer(m_MassScale, "m_MassScale", 0x800000);
    transfer.Transfer(m_ConnectedMassScale, "m_ConnectedMassScale", 0x800000);
}

void Joint::CleanupBeforeDelete()
{
    ReleasePhysicsJoint();
    Super::CleanupBeforeDelete();
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        BuildPhysicsJoint();
    else
        ReleasePhysicsJoint();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
    for (float* scale : {&m_MassScale, &m_ConnectedMassScale})
        *scale = *scale > 0.0f ? std::min(*scale, kLargestFloat) : 0.0f;
}

void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    m_MassScale = m_ConnectedMassScale = 1.0f;
}

void Joint::Deactivate(DeactivateOperation mode)
{
    ReleasePhysicsJoint();
    Super::Deactivate(mode);
}

void Joint::ComputeWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    const Transform& transform = TransformOfComponent(*this);
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = Cross(axis, m_Anchor);
    OrthonormalisePair(axis, normal);
    Quaternionf rotation = transform.GetRotation();
    anchor = transform.TransformPoint(m_Anchor);
    axis = rotation * axis;
    normal = rotation * normal;
}

Vector3f Joint::ComputeConnectedAnchorWorld()
{
    Rigidbody* connected = m_ConnectedBody.Get();
    Transform* other = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                           ? &connected->GetTransform()
                           : nullptr;
    if (m_AutoConfigureConnectedAnchor)
    {
        Vector3f point = TransformOfComponent(*this).TransformPoint(m_Anchor);
        m_ConnectedAnchor = other != nullptr ? other->InverseTransformPoint(point) : point;
    }
    return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::BuildPhysicsJoint()
{
    ReleasePhysicsJoint();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy())
        return;
    Rigidbody* own = GetGameObject().QueryComponent<Rigidbody>();
    if (own == nullptr)
    {
        LogMessageOnce("A joint needs a Rigidbody on its game object; none is built.", kLogModeWarning,
                       GetInstanceID());
        return;
    }
    own->Create();
    Rigidbody* connected = m_ConnectedBody.Get();
    if (connected != nullptr &&
        (connected->GetGameObjectPtr() == nullptr || !connected->GetGameObject().IsActiveInHierarchy()))
        connected = nullptr;
    if (connected != nullptr)
        connected->Create();
    if (own->GetActor() == nullptr)
        return;
    Vector3f anchor, axis, normal;
    ComputeWorldFrame(anchor, axis, normal);
    Vector3f connectedAnchor = ComputeConnectedAnchorWorld();
    PhysicsKit::Pose frame0 = LocalFrame(&own->GetTransform(), anchor, axis, normal);
    PhysicsKit::Pose frame1 = LocalFrame(connected != nullptr ? &connected->GetTransform() : nullptr,
                                         connectedAnchor, axis, normal);
    PhysicsKit::Actor* connectedActor = connected != nullptr ? connected->GetActor() : nullptr;
    m_KitJoint = SwapsBodies() ? PhysicsKit::Joint::Create(*scene, GetKitType(), connectedActor, frame1,
                                                           own->GetActor(), frame0)
                               : PhysicsKit::Joint::Create(*scene, GetKitType(), own->GetActor(), frame0,
                                                           connectedActor, frame1);
    if (m_KitJoint == nullptr)
        return;
    m_KitJoint->userData = this;
    m_KitJoint->releasedWithActor = &::ForgetKitJoint;
    // The common settings come with every build, whatever rebuilt the joint.
    m_KitJoint->SetBreakForce(m_BreakForce, m_BreakTorque);
    m_KitJoint->SetCollisionEnabled(m_EnableCollision);
    ApplyKindSettings();
}

void Joint::ReleasePhysicsJoint()
{
    if (m_KitJoint == nullptr)
        return;
    m_KitJoint->Release();
    m_KitJoint = nullptr;
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        BuildPhysicsJoint();
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        BuildPhysicsJoint();
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        BuildPhysicsJoint();
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        BuildPhysicsJoint();
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        m_KitJoint->SetCollisionEnabled(value);
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (body.GetInstanceID() != m_ConnectedBody.GetInstanceID())
    {
        Rigidbody* own =
            GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody>() : nullptr;
        if (own != nullptr && body.GetInstanceID() == own->GetInstanceID())
            ErrorString("A joint can't connect the body to itself.");
        else
            m_ConnectedBody = body;
    }
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        BuildPhysicsJoint();
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        m_KitJoint->SetBreakForce(FiniteOrLargest(m_BreakForce), FiniteOrLargest(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        m_KitJoint->SetBreakForce(FiniteOrLargest(m_BreakForce), FiniteOrLargest(m_BreakTorque));
}

void Joint::GetCurrentForceAndTorque(Vector3f& force, Vector3f& torque) const
{
    force = m_KitJoint != nullptr ? FromKit(m_KitJoint->GetForce()) : Vector3f(0.0f, 0.0f, 0.0f);
    torque = m_KitJoint != nullptr ? FromKit(m_KitJoint->GetTorque()) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The value types of the joints' stored records.

template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
    transfer.Transfer(targetPosition, "targetPosition");
}

template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity");
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", 0x800100);
}

template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min");
    transfer.Transfer(max, "max");
    transfer.Transfer(bounciness, "bounciness");
    if (TransferFunction::IsSafeReadTransfer() && !transfer.DidReadLastField())
    {
        // The older form kept a bounciness per end: the larger one serves.
        float minBounce = 0.0f, maxBounce = 0.0f;
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
        bounciness = std::max(minBounce, maxBounce);
    }
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
    transfer.Transfer(contactDistance, "contactDistance");
}

template <class TransferFunction> void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit");
    transfer.Transfer(bounciness, "bounciness");
    transfer.Transfer(contactDistance, "contactDistance");
}

template <class TransferFunction> void SoftJointLimitSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
}

template <class TransferFunction> void JointDrive::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(positionSpring, "positionSpring");
    transfer.Transfer(positionDamper, "positionDamper");
    transfer.Transfer(maximumForce, "maximumForce");
    // The first form had no force limit worth keeping.
    if (TransferFunction::IsSafeReadTransfer() && transfer.IsStoredVersion(1))
        maximumForce = 3.4028235e38f;
}

// Fixed.

template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferHead(transfer, false, false);
    TransferTail(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

void FixedJoint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
}

PhysicsKit::JointType FixedJoint::GetKitType() const
{
    return PhysicsKit::JointType::kFixed;
}

// Hinge.

template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferHead(transfer, true, true);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_UseSpring, "m_UseSpring");
        transfer.Align();
        transfer.Transfer(m_Spring, "m_Spring");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_Limits, "m_Limits");
    }
    TransferTail(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor.targetVelocity = std::clamp(m_Motor.targetVelocity, -kLargestFloat, kLargestFloat);
    m_Motor.force = m_Motor.force > 0.0f ? m_Motor.force : 0.0f;
    m_Limits.min = std::clamp(m_Limits.min, -kLargestFloat, kLargestFloat);
    m_Limits.max = std::clamp(m_Limits.max, -kLargestFloat, kLargestFloat);
    if (m_Limits.max < m_Limits.min)
        std::swap(m_Limits.min, m_Limits.max);
    for (float* value : {&m_Limits.bounciness, &m_Limits.bounceMinVelocity, &m_Limits.contactDistance})
        *value = *value > 0.0f ? *value : 0.0f;
}

PhysicsKit::JointType HingeJoint::GetKitType() const
{
    return PhysicsKit::JointType::kHinge;
}

void HingeJoint::ApplyKindSettings()
{
    if (m_KitJoint == nullptr || m_KitJoint->IsBroken())
        return;
    // The hinge's angles and speeds run the other way round the kit's.
    m_KitJoint->SetHingeLimit(m_UseLimits, -m_Limits.max * kDegreesToRadians,
                              -m_Limits.min * kDegreesToRadians, std::min(m_Limits.bounciness, 1.0f));
    m_KitJoint->SetHingeMotor(m_UseMotor, -m_Motor.targetVelocity * kDegreesToRadians, m_Motor.force);
    bool springMode = m_UseSpring && !m_UseMotor;
    m_KitJoint->SetHingeSpring(springMode ? m_Spring.spring : 0.0f, springMode ? m_Spring.damper : 0.0f,
                               -m_Spring.targetPosition * kDegreesToRadians);
    for (int i = 0; i < 2; ++i)
        if (PhysicsKit::Actor* actor = m_KitJoint->GetActor(i))
            actor->WakeUp();
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    ApplyKindSettings();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    ApplyKindSettings();
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    ApplyKindSettings();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    ApplyKindSettings();
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    ApplyKindSettings();
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    ApplyKindSettings();
}

float HingeJoint::GetAngle() const
{
    return m_KitJoint != nullptr ? -m_KitJoint->GetHingeAngle() / kDegreesToRadians : 0.0f;
}
float HingeJoint::GetVelocity() const
{
    return m_KitJoint != nullptr ? -m_KitJoint->GetHingeVelocity() / kDegreesToRadians : 0.0f;
}

// Spring.

template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferHead(transfer, false, true);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Spring, "m_Spring");
        transfer.Transfer(m_Damper, "m_Damper");
        transfer.Transfer(m_MinDistance, "m_MinDistance");
        transfer.Transfer(m_MaxDistance, "m_MaxDistance");
        transfer.Transfer(m_Tolerance, "m_Tolerance");
    }
    TransferTail(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

PhysicsKit::JointType SpringJoint::GetKitType() const
{
    return PhysicsKit::JointType::kDistance;
}

void SpringJoint::ApplyKindSettings()
{
    if (m_KitJoint == nullptr || m_KitJoint->IsBroken())
        return;
    float minimum = std::max(m_MinDistance, 0.0f);
    float maximum = std::max(m_MaxDistance, minimum);
    m_KitJoint->SetDistanceLimits(minimum, maximum);
    m_KitJoint->SetDistanceSpring(std::max(m_Spring, 0.0f), std::max(m_Damper, 0.0f));
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    ApplyKindSettings();
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    ApplyKindSettings();
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    ApplyKindSettings();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    ApplyKindSettings();
}
} // namespace Velmo

// Character.

namespace Velmo
{
// The limit form of stored version 1 of the character and configurable joints: each limit carried its own
// spring and no contact distance.
struct OldSoftJointLimit
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(SoftJointLimit_Velmo4)
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;
};

template <class TransferFunction> void OldSoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit");
    transfer.Transfer(bounciness, "bounciness");
    transfer.Transfer(spring, "spring");
    transfer.Transfer(damper, "damper");
}

// Reads a pair of old-form limits: the pair's spring takes the larger spring and the larger damper (the
// first's when equal); the limits keep their own limit and bounciness, with contact distance 0.
template <class TransferFunction>
static void ReadOldLimitPair(TransferFunction& transfer, const char* firstName, SoftJointLimit& first,
                             const char* secondName, SoftJointLimit& second, SoftJointLimitSpring& spring)
{
    OldSoftJointLimit a, b;
    transfer.Transfer(a, firstName);
    transfer.Transfer(b, secondName);
    spring.spring = b.spring > a.spring ? b.spring : a.spring;
    spring.damper = b.damper > a.damper ? b.damper : a.damper;
    first = SoftJointLimit{a.limit, a.bounciness, 0.0f};
    second = SoftJointLimit{b.limit, b.bounciness, 0.0f};
}

template <class TransferFunction>
static void ReadOldLimit(TransferFunction& transfer, const char* name, SoftJointLimit& limit,
                         SoftJointLimitSpring& spring)
{
    OldSoftJointLimit old;
    transfer.Transfer(old, name);
    spring = SoftJointLimitSpring{old.spring, old.damper};
    limit = SoftJointLimit{old.limit, old.bounciness, 0.0f};
}

template <class TransferFunction> void CharacterJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferHead(transfer, true, true);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SwingAxis, "m_SwingAxis");
        if (TransferFunction::IsSafeReadTransfer() && transfer.IsStoredVersion(1))
        {
            ReadOldLimitPair(transfer, "m_LowTwistLimit", m_LowTwistLimit, "m_HighTwistLimit",
                             m_HighTwistLimit, m_TwistLimitSpring);
            ReadOldLimitPair(transfer, "m_Swing1Limit", m_Swing1Limit, "m_Swing2Limit", m_Swing2Limit,
                             m_SwingLimitSpring);
        }
        else
        {
            transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
            transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
            transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
            transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
            transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
            transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
        }
        transfer.Transfer(m_EnableProjection, "m_EnableProjection");
        transfer.Align();
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    }
    TransferTail(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

void CharacterJoint::Reset()
{
    Super::Reset();
    m_LowTwistLimit = SoftJointLimit{-20.0f, 0.0f, 0.0f};
    m_HighTwistLimit = SoftJointLimit{70.0f, 0.0f, 0.0f};
    m_Swing1Limit = SoftJointLimit{40.0f, 0.0f, 0.0f};
    m_Swing2Limit = SoftJointLimit{40.0f, 0.0f, 0.0f};
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
}

void CharacterJoint::ComputeWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    const Transform& transform = TransformOfComponent(*this);
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SwingAxis;
    OrthonormalisePair(axis, normal);
    Quaternionf rotation = transform.GetRotation();
    anchor = transform.TransformPoint(m_Anchor);
    axis = rotation * axis;
    normal = rotation * normal;
}

PhysicsKit::JointType CharacterJoint::GetKitType() const
{
    return PhysicsKit::JointType::kSixDof;
}

void CharacterJoint::ApplyKindSettings()
{
    if (m_KitJoint == nullptr || m_KitJoint->IsBroken())
        return;
    for (int axis = 0; axis < 3; ++axis)
        m_KitJoint->SetAxisMotion(axis, PhysicsKit::AxisMotion::kLocked);
    float low = std::min(m_LowTwistLimit.limit, m_HighTwistLimit.limit) * kDegreesToRadians;
    float high = std::max(m_LowTwistLimit.limit, m_HighTwistLimit.limit) * kDegreesToRadians;
    m_KitJoint->SetAngularLimit(3, low, high);
    float swing1 = std::fabs(m_Swing1Limit.limit) * kDegreesToRadians;
    float swing2 = std::fabs(m_Swing2Limit.limit) * kDegreesToRadians;
    m_KitJoint->SetAngularLimit(4, -swing1, swing1);
    m_KitJoint->SetAngularLimit(5, -swing2, swing2);
    m_KitJoint->SetProjection(m_EnableProjection, std::clamp(m_ProjectionDistance, 0.0f, kLargestFloat),
                              std::clamp(m_ProjectionAngle, 0.0f, 180.0f) * kDegreesToRadians);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    if (m_KitJoint != nullptr && !m_KitJoint->IsBroken())
        BuildPhysicsJoint();
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    ApplyKindSettings();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    ApplyKindSettings();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    ApplyKindSettings();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    ApplyKindSettings();
}
} // namespace Velmo

// Configurable.

namespace Velmo
{
template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferHead(transfer, true, true);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        static const char* const kMotionNames[6] = {"m_XMotion",        "m_YMotion",
                                                    "m_ZMotion",        "m_AngularXMotion",
                                                    "m_AngularYMotion", "m_AngularZMotion"};
        transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis");
        for (int axis = 0; axis < 6; ++axis)
            transfer.Transfer(m_Motion[axis], kMotionNames[axis], 0x800000);
        if (TransferFunction::IsSafeReadTransfer() && transfer.IsStoredVersion(1))
        {
            ReadOldLimit(transfer, "m_LinearLimit", m_LinearLimit, m_LinearLimitSpring);
            ReadOldLimitPair(transfer, "m_LowAngularXLimit", m_LowAngularXLimit, "m_HighAngularXLimit",
                             m_HighAngularXLimit, m_AngularXLimitSpring);
            ReadOldLimitPair(transfer, "m_AngularYLimit", m_AngularYLimit, "m_AngularZLimit", m_AngularZLimit,
                             m_AngularYZLimitSpring);
        }
        else
        {
            transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
            transfer.Transfer(m_LinearLimit, "m_LinearLimit");
            transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
            transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
            transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
            transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
            transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
            transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
        }
        transfer.Transfer(m_TargetPosition, "m_TargetPosition");
        transfer.Transfer(m_TargetVelocity, "m_TargetVelocity");
        transfer.Transfer(m_XDrive, "m_XDrive");
        transfer.Transfer(m_YDrive, "m_YDrive");
        transfer.Transfer(m_ZDrive, "m_ZDrive");
        transfer.Transfer(m_TargetRotation, "m_TargetRotation");
        transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity");
        transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode", 0x800000);
        transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
        transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
        transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
        transfer.Transfer(m_ProjectionMode, "m_ProjectionMode", 0x800000);
        transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
        transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
        transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
        transfer.Transfer(m_SwapBodies, "m_SwapBodies");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            for (int& motion : m_Motion)
                motion = std::clamp(motion, 0, 2);
    }
    TransferTail(transfer);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

void ConfigurableJoint::ComputeWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    const Transform& transform = TransformOfComponent(*this);
    axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    normal = m_SecondaryAxis;
    OrthonormalisePair(axis, normal);
    anchor = transform.TransformPoint(m_Anchor);
    if (m_ConfiguredInWorldSpace)
        return;
    Quaternionf rotation = transform.GetRotation();
    axis = rotation * axis;
    normal = rotation * normal;
}

PhysicsKit::JointType ConfigurableJoint::GetKitType() const
{
    return PhysicsKit::JointType::kSixDof;
}

void ConfigurableJoint::ApplyKindSettings()
{
    if (m_KitJoint == nullptr || m_KitJoint->IsBroken())
        return;
    for (int axis = 0; axis < 6; ++axis)
        m_KitJoint->SetAxisMotion(axis,
                                  static_cast<PhysicsKit::AxisMotion>(std::clamp(m_Motion[axis], 0, 2)));
    m_KitJoint->SetLinearLimit(std::max(m_LinearLimit.limit, 0.0f));
    auto angular = [&](int axis, float low, float high)
    {
        if (m_Motion[axis] == 1)
            m_KitJoint->SetAngularLimit(axis, std::min(low, high) * kDegreesToRadians,
                                        std::max(low, high) * kDegreesToRadians);
    };
    angular(3, m_LowAngularXLimit.limit, m_HighAngularXLimit.limit);
    angular(4, -std::fabs(m_AngularYLimit.limit), std::fabs(m_AngularYLimit.limit));
    angular(5, -std::fabs(m_AngularZLimit.limit), std::fabs(m_AngularZLimit.limit));
    const bool slerp = m_RotationDriveMode != 0;
    const JointDrive* drives[6] = {&m_XDrive,
                                   &m_YDrive,
                                   &m_ZDrive,
                                   slerp ? &m_SlerpDrive : &m_AngularXDrive,
                                   slerp ? &m_SlerpDrive : &m_AngularYZDrive,
                                   slerp ? &m_SlerpDrive : &m_AngularYZDrive};
    for (int axis = 0; axis < 6; ++axis)
        m_KitJoint->SetDrive(axis, std::max(drives[axis]->positionSpring, 0.0f),
                             std::max(drives[axis]->positionDamper, 0.0f));
    m_KitJoint->SetDriveTarget(
        PhysicsKit::Pose{ToKit(m_TargetPosition), ToKit(NormalizeSafe(m_TargetRotation))});
    m_KitJoint->SetDriveVelocity(ToKit(m_TargetVelocity), ToKit(m_TargetAngularVelocity));
    m_KitJoint->SetProjection(m_ProjectionMode == 1, std::clamp(m_ProjectionDistance, 0.0f, kLargestFloat),
                              std::clamp(m_ProjectionAngle, 0.0f, 180.0f) * kDegreesToRadians);
}

void ConfigurableJoint::SetMotion(int axis, int motion)
{
    if (axis < 0 || axis > 5)
        return;
    m_Motion[axis] = std::clamp(motion, 0, 2);
    ApplyKindSettings();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    m_LinearLimit = limit;
    ApplyKindSettings();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = position;
    ApplyKindSettings();
}

void ConfigurableJoint::SetXDrive(const JointDrive& drive)
{
    m_XDrive = drive;
    ApplyKindSettings();
}
void ConfigurableJoint::SetProjection(int mode, float distance, float angleDegrees)
{
    m_ProjectionMode = mode;
    m_ProjectionDistance = distance;
    m_ProjectionAngle = angleDegrees;
    ApplyKindSettings();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    ApplyKindSettings();
}

void ConfigurableJoint::SetSlerpDrive(const JointDrive& drive)
{
    m_SlerpDrive = drive;
    ApplyKindSettings();
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    const bool finite = std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                        std::isfinite(rotation.w);
    m_TargetRotation = finite ? rotation : Quaternionf::identity();
    ApplyKindSettings();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    m_ConfiguredInWorldSpace = value;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        BuildPhysicsJoint();
}

void ConfigurableJoint::SetSwapBodies(bool value)
{
    m_SwapBodies = value;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy())
        BuildPhysicsJoint();
}
} // namespace Velmo
