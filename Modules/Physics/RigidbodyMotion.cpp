// The motion side of rigid bodies: poses, kinematic targets, forces and following the transform.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char* kMessageRotationUnit = "Rotation quaternions must be unit length.";

bool IsUnitRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0f) < 0.01f;
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

PhysicsKit::ForceMode KitForceMode(ForceMode mode)
{
    switch (mode)
    {
    case ForceMode::kAcceleration:
        return PhysicsKit::ForceMode::kAcceleration;
    case ForceMode::kImpulse:
        return PhysicsKit::ForceMode::kImpulse;
    case ForceMode::kVelocityChange:
        return PhysicsKit::ForceMode::kVelocityChange;
    default:
        return PhysicsKit::ForceMode::kForce; // 3, 4 and unknown modes act as a force
    }
}
} // namespace

Vector3f Rigidbody::GetPosition() const
{
    AutoSyncPhysicsTransforms();
    return m_Actor != nullptr ? FromKit(m_Actor->GetGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    AutoSyncPhysicsTransforms();
    return m_Actor != nullptr ? FromKit(m_Actor->GetGlobalPose().q) : Quaternionf::identity();
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !IsFiniteVector(position))
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.p = ToKit(position);
    if (m_Interpolation != nullptr)
        m_Interpolation->reset = true;
    m_Actor->SetGlobalPose(pose);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!IsUnitRotation(rotation))
    {
        ErrorStringObject(kMessageRotationUnit, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.q = ToKit(NormalizeSafe(rotation));
    if (m_Interpolation != nullptr)
        m_Interpolation->reset = true;
    m_Actor->SetGlobalPose(pose);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr || !IsFiniteVector(position))
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.p = ToKit(position);
    if (m_Actor->IsKinematic())
        m_Actor->SetKinematicTarget(pose);
    else
        m_Actor->SetGlobalPose(pose);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitRotation(rotation))
    {
        ErrorStringObject(kMessageRotationUnit, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    pose.q = ToKit(NormalizeSafe(rotation));
    if (m_Actor->IsKinematic())
        m_Actor->SetKinematicTarget(pose);
    else
        m_Actor->SetGlobalPose(pose);
}

void Rigidbody::AddForce(const Vector3f& force, ForceMode mode)
{
    if (m_Actor == nullptr || IsZero(force) || m_Actor->IsKinematic())
        return;
    m_Actor->AddForce(ToKit(force), KitForceMode(mode));
}

void Rigidbody::AddRelativeForce(const Vector3f& force, ForceMode mode)
{
    if (m_Actor == nullptr || IsZero(force) || m_Actor->IsKinematic())
        return;
    AutoSyncPhysicsTransforms();
    m_Actor->AddForce(ToKit(FromKit(m_Actor->GetGlobalPose().q) * force), KitForceMode(mode));
}

void Rigidbody::AddTorque(const Vector3f& torque, ForceMode mode)
{
    if (m_Actor == nullptr || IsZero(torque) || m_Actor->IsKinematic())
        return;
    m_Actor->AddTorque(ToKit(torque), KitForceMode(mode));
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, ForceMode mode)
{
    if (m_Actor == nullptr || IsZero(torque) || m_Actor->IsKinematic())
        return;
    AutoSyncPhysicsTransforms();
    AddTorque(FromKit(m_Actor->GetGlobalPose().q) * torque, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode)
{
    if (m_Actor == nullptr || IsZero(force) || m_Actor->IsKinematic())
        return;
    AutoSyncPhysicsTransforms();
    m_Actor->AddForceAtPosition(ToKit(force), ToKit(position), KitForceMode(mode));
}

// The closest point of the body's shape bounds to a point (the world centre of mass without shapes).
static Vector3f ClosestPointOnBodyBounds(const Rigidbody& body, const PhysicsKit::Actor& actor,
                                         const Vector3f& point, float& squaredDistance)
{
    squaredDistance = std::numeric_limits<float>::infinity();
    Vector3f best = body.GetWorldCenterOfMass();
    if (actor.GetShapeCount() == 0)
    {
        squaredDistance = SqrMagnitude(best - point);
        return best;
    }
    for (size_t i = 0; i < actor.GetShapeCount(); ++i)
    {
        PhysicsKit::Vec3 lower, upper;
        actor.GetShape(i)->GetWorldBounds(lower, upper);
        Vector3f closest(std::clamp(point.x, lower.x, upper.x), std::clamp(point.y, lower.y, upper.y),
                         std::clamp(point.z, lower.z, upper.z));
        float d2 = SqrMagnitude(closest - point);
        if (d2 < squaredDistance)
        {
            squaredDistance = d2;
            best = closest;
        }
    }
    return best;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  ForceMode mode)
{
    if (m_Actor == nullptr)
        return;
    AutoSyncPhysicsTransforms();
    Vector3f lifted = position;
    lifted.y -= upwardsModifier;
    float d2 = 0.0f;
    Vector3f closest = ClosestPointOnBodyBounds(*this, *m_Actor, position, d2);
    if (upwardsModifier != 0.0f)
    {
        float unused = 0.0f;
        closest = ClosestPointOnBodyBounds(*this, *m_Actor, lifted, unused);
    }
    float falloff = radius <= 1e-5f ? 1.0f : 1.0f - std::min(std::sqrt(d2) / radius, 1.0f);
    Vector3f direction = closest - lifted;
    if (Magnitude(direction) > 1e-5f)
        direction = Normalize(direction);
    else if (Magnitude(GetWorldCenterOfMass() - lifted) > 1e-5f)
        direction = Normalize(GetWorldCenterOfMass() - lifted);
    else
        direction = Vector3f(0.0f, 1.0f, 0.0f);
    AddForceAtPosition(direction * (force * falloff), closest, mode);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    AutoSyncPhysicsTransforms();
    return m_Actor != nullptr ? FromKit(m_Actor->GetVelocityAtPosition(ToKit(worldPoint)))
                              : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& offset) const
{
    AutoSyncPhysicsTransforms();
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return FromKit(m_Actor->GetVelocityAtPosition(ToKit(FromKit(m_Actor->GetGlobalPose().p) + offset)));
}

void Rigidbody::ApplyAnimatorMove(RigidbodyRootMotion& motion)
{
    if (m_Actor == nullptr || motion.handled)
        return;
    if (m_Actor->IsKinematic())
    {
        AutoSyncPhysicsTransforms();
        SetPosition(FromKit(m_Actor->GetGlobalPose().p) + motion.deltaPosition);
        SetRotation(motion.rotation);
    }
    else
    {
        const Quaternionf r = FromKit(m_Actor->GetGlobalPose().q);
        const Quaternionf toLocal = Inverse(r);
        const float inverseDelta = TimeManagerExists() ? GetTimeManager().GetCurrentInverseDeltaTime() : 0.0f;
        const Vector3f rootVelocity = motion.deltaPosition * inverseDelta;
        const Vector3f current = RotateVectorByQuat(toLocal, GetVelocity());
        const Vector3f root = RotateVectorByQuat(toLocal, rootVelocity);
        const float w = motion.gravityWeight;
        const Vector3f blended(root.x, w * current.y + (1.0f - w) * root.y, root.z);
        PhysicsManager* manager = GetPhysicsManagerIfExists();
        if (m_Actor->IsGravityEnabled() && manager != nullptr)
            AddForce(manager->GetGravity() * -(1.0f - w), ForceMode::kForce);
        SetVelocity(RotateVectorByQuat(r, blended));
        MoveRotation(motion.rotation);
    }
    motion.handled = true;
}

int Rigidbody::GetSolverIterations() const
{
    return m_Actor != nullptr ? static_cast<int>(m_Actor->GetPositionIterations()) : 0;
}

int Rigidbody::GetSolverVelocityIterations() const
{
    return m_Actor != nullptr ? static_cast<int>(m_Actor->GetVelocityIterations()) : 0;
}

void Rigidbody::SetSolverIterations(int count)
{
    if (m_Actor != nullptr)
        m_Actor->SetSolverIterationCounts(static_cast<uint32_t>(std::clamp(count, 1, 255)),
                                          m_Actor->GetVelocityIterations());
}

void Rigidbody::SetSolverVelocityIterations(int count)
{
    if (m_Actor != nullptr)
        m_Actor->SetSolverIterationCounts(m_Actor->GetPositionIterations(),
                                          static_cast<uint32_t>(std::clamp(count, 1, 255)));
}

float Rigidbody::GetMaxDepenetrationVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetMaxDepenetrationVelocity() : 0.0f;
}

void Rigidbody::SetMaxDepenetrationVelocity(float value)
{
    if (m_Actor != nullptr)
        m_Actor->SetMaxDepenetrationVelocity(value);
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->PutToSleep();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->IsSleeping();
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr && !m_Actor->IsKinematic() && m_Actor->IsSleeping())
        m_Actor->WakeUp();
}

void Rigidbody::SyncFromTransform()
{
    if (m_Actor == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetTransform().GetPositionAndRotation(position, rotation);
    PhysicsKit::Pose target = ToKit(position, rotation);
    if (m_Actor->IsKinematic())
    {
        m_Actor->SetKinematicTarget(target);
        return;
    }
    if (m_Interpolation != nullptr)
        m_Interpolation->reset = true;
    m_Actor->SetGlobalPose(target);
}

void Rigidbody::WriteBack()
{
    if (m_Actor == nullptr || m_Actor->IsKinematic() || m_Actor->IsSleeping())
        return;
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    GetTransform().SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
    GameObject& gameObject = GetGameObject();
    if (gameObject.WillHandleMessage(kOnDidVelocityChange))
    {
        Vector3f velocity = FromKit(m_Actor->GetLinearVelocity());
        MessageData data;
        data.SetPointer(&velocity, kOnDidVelocityChange.parameterType);
        gameObject.SendMessageToComponents(kOnDidVelocityChange, data);
    }
}

void Rigidbody::InitializeClass()
{
    GetMessageHandler().RegisterCallback(
        TypeOf<Rigidbody>(), kOnAnimatorMoveBuiltin,
        [](Component* receiver, int, MessageData& data)
        {
            if (RigidbodyRootMotion* motion = data.GetPointer<RigidbodyRootMotion>())
                static_cast<Rigidbody*>(receiver)->ApplyAnimatorMove(*motion);
        },
        kOnAnimatorMoveBuiltin.parameterType);
}
