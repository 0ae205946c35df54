// Rigid bodies: the actor's life, its settings, its mass distribution and its motion.
#include "Modules/Physics/Rigidbody.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kMinimumMass = 1e-7f;
constexpr float kMaximumMass = 1e9f;

// Sends the message down the transform hierarchy.
void BroadcastToHierarchy(Transform& transform, const MessageDescriptor& message)
{
    MessageData data;
    if (transform.GetGameObjectPtr() != nullptr)
        transform.GetGameObject().SendMessageToComponents(message, data);
    for (int i = 0; i < transform.GetChildCount(); ++i)
        BroadcastToHierarchy(*transform.GetChild(i), message);
}
} // namespace

Rigidbody* GetRigidbodyOfActor(const PhysicsKit::Actor* actor)
{
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Velmo::Component(label, mode), m_Mass(1.0f), m_Drag(0.0f), m_AngularDrag(0.05f), m_UseGravity(true),
      m_IsKinematic(false), m_Interpolate(0), m_Constraints(0), m_CollisionDetection(0),
      m_DetectCollisions(true), m_ImplicitCenterOfMass(true), m_ImplicitInertiaTensor(true),
      m_ExplicitCenterOfMass(0.0f, 0.0f, 0.0f), m_ExplicitInertia(1.0f, 1.0f, 1.0f), m_Actor(nullptr),
      m_Interpolation(nullptr), m_BodyInterest(false), m_Depth(0)
{
}

Rigidbody::~Rigidbody()
{
    delete m_Interpolation;
}

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", 0xC00001);
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", 0x800000);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

Transform& Rigidbody::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().GetTransformComponent());
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_Mass >= kMinimumMass))
        m_Mass = kMinimumMass;
    if (m_Interpolate > 2)
        m_Interpolate = 0;
}

void Rigidbody::Reset()
{
    Super::Reset();
    m_Interpolate = 0;
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        return;
    }
    SetMass(1.0f);
    SetDrag(0.0f);
    SetAngularDrag(0.05f);
    SetConstraints(0);
    SetIsKinematic(false);
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
}

void Rigidbody::Create()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (m_Actor != nullptr || scene == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetTransform().GetPositionAndRotation(position, rotation);
    m_Actor = scene->CreateDynamicActor(ToKit(position, rotation));
    if (m_Actor == nullptr)
        return;
    m_Actor->userData = this;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr)
    {
        m_Actor->SetSleepThreshold(manager->GetSleepThreshold());
        m_Actor->SetSolverIterationCounts(
            static_cast<uint32_t>(std::clamp(manager->GetDefaultSolverIterations(), 1, 255)),
            static_cast<uint32_t>(std::clamp(manager->GetDefaultSolverVelocityIterations(), 1, 255)));
    }
    ApplySettingsToActor();
    m_Depth = std::min(GetTransform().GetHierarchyDepth(), 63);
    AddSimulatedBody(*this);
    UpdateInterpolationRecord();
}

void Rigidbody::ApplySettingsToActor()
{
    if (m_Actor == nullptr)
        return;
    m_Actor->SetKinematic(m_IsKinematic);
    m_Actor->SetMass(m_Mass);
    m_Actor->SetDamping(m_Drag, m_AngularDrag);
    m_Actor->SetGravityEnabled(m_UseGravity);
    m_Actor->SetContinuousDetection(m_CollisionDetection != 0);
    ApplyMotionLocks();
}

void Rigidbody::ApplyMotionLocks()
{
    if (m_Actor == nullptr)
        return;
    auto factor = [this](int bit) { return (m_Constraints & bit) != 0 ? 0.0f : 1.0f; };
    m_Actor->SetMotionLocks(
        PhysicsKit::Vec3{factor(kFreezePositionX), factor(kFreezePositionY), factor(kFreezePositionZ)},
        PhysicsKit::Vec3{factor(kFreezeRotationX), factor(kFreezeRotationY), factor(kFreezeRotationZ)});
}

void Rigidbody::CollectColliders(std::vector<Collider*>& out) const
{
    out.clear();
    if (m_Actor == nullptr)
        return;
    for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        if (m_Actor->GetShape(i)->userData != nullptr)
            out.push_back(static_cast<Collider*>(m_Actor->GetShape(i)->userData));
}

void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->Cleanup();
    RemoveSimulatedBody(*this);
    GetPhysicsScene()->ReleaseActor(m_Actor);
    m_Actor = nullptr;
    if (recreateColliders)
        for (Collider* collider : colliders)
            collider->RecreateIfActiveAndEnabled(this);
    delete m_Interpolation;
    m_Interpolation = nullptr;
}

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy();
    if (m_BodyInterest != active)
    {
        m_BodyInterest = active;
        SetBodyTransformInterest(*this, active);
    }
    if (!active)
        return;
    bool created = m_Actor == nullptr;
    Create();
    if (m_Actor == nullptr)
        return;
    ApplySettingsToActor();
    SyncFromTransform();
    if (created || (mode & kActivateAwakeFromLoad) != 0)
        BroadcastToHierarchy(GetTransform(), kForceRecreateCollider);
    UpdateMassDistribution();
    SetGameObjectMessagesMask(GetGameObject().GetSupportedMessages());
}

void Rigidbody::Deactivate(DeactivateOperation mode)
{
    RemoveBodyTriggerPairs(*this);
    if (m_BodyInterest)
    {
        m_BodyInterest = false;
        SetBodyTransformInterest(*this, false);
    }
    ReleaseActor(mode != kWillDestroyGameObjectDeactivate);
    Super::Deactivate(mode);
}

void Rigidbody::CleanupBeforeDelete()
{
    RemoveBodyTriggerPairs(*this);
    if (m_BodyInterest && GetGameObjectPtr() != nullptr)
        SetBodyTransformInterest(*this, false);
    m_BodyInterest = false;
    ReleaseActor(false);
    Super::CleanupBeforeDelete();
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->SetMass(m_Mass);
        return;
    }
    if (!m_ImplicitCenterOfMass && !m_ImplicitInertiaTensor)
        return;
    bool solid = false;
    for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        solid |= !m_Actor->GetShape(i)->IsTrigger();
    if (solid)
    {
        m_Actor->UpdateMassAndInertia(m_Mass);
    }
    else
    {
        m_Actor->SetCMassLocalPose(PhysicsKit::Pose{});
        m_Actor->SetMass(m_Mass);
        m_Actor->SetMassSpaceInertia(PhysicsKit::Vec3{1.0f, 1.0f, 1.0f});
    }
    if (!m_ImplicitCenterOfMass)
    {
        PhysicsKit::Pose pose = m_Actor->GetCMassLocalPose();
        pose.p = ToKit(m_ExplicitCenterOfMass);
        m_Actor->SetCMassLocalPose(pose);
    }
    if (!m_ImplicitInertiaTensor)
        m_Actor->SetMassSpaceInertia(ToKit(m_ExplicitInertia));
}

void Rigidbody::SetGameObjectMessagesMask(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    uint32_t bits = PhysicsReportBits(mask);
    for (size_t i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        PhysicsKit::Shape* shape = m_Actor->GetShape(i);
        PhysicsKit::FilterData data = shape->GetSimulationFilterData();
        uint32_t word0 = bits | (data.word0 & 0xFF);
        if (word0 == data.word0)
            continue;
        data.word0 = word0;
        shape->SetSimulationFilterData(data);
    }
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = std::isnan(mass) ? kMinimumMass : std::clamp(mass, kMinimumMass, kMaximumMass);
    if (m_Actor == nullptr)
        return;
    if (m_ImplicitInertiaTensor)
        UpdateMassDistribution();
    else
        m_Actor->SetMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetDamping(m_Drag, m_AngularDrag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetDamping(m_Drag, m_AngularDrag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr && use && !m_UseGravity)
        m_Actor->WakeUp();
    m_UseGravity = use;
    if (m_Actor != nullptr)
        m_Actor->SetGravityEnabled(use);
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || m_Actor->IsKinematic() == kinematic)
        return;
    m_Actor->SetKinematic(kinematic);
    UpdateInterpolationRecord();
    UpdateMassDistribution();
    if (!kinematic)
        m_Actor->WakeUp();
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    if (m_Actor != nullptr && (m_Constraints & ~constraints) != 0)
        m_Actor->WakeUp();
    m_Constraints = constraints;
    ApplyMotionLocks();
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_CollisionDetection)
        return;
    m_CollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    m_Actor->SetContinuousDetection(mode != 0);
    std::vector<Collider*> colliders;
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->SetCollisionDetectionMode(mode);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_DetectCollisions)
        return;
    m_DetectCollisions = detect;
    std::vector<Collider*> colliders;
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->SetDisableCollisions(!detect);
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = static_cast<uint8_t>(mode >= 0 && mode <= 2 ? mode : 0);
    UpdateInterpolationRecord();
}

void Rigidbody::UpdateInterpolationRecord()
{
    if (m_Interpolate != 0 && m_Actor != nullptr)
    {
        if (m_Interpolation == nullptr)
            m_Interpolation = new BodyInterpolation;
        return;
    }
    delete m_Interpolation;
    m_Interpolation = nullptr;
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->GetLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if (m_Constraints & kFreezePositionX)
        v.x = 0.0f;
    if (m_Constraints & kFreezePositionY)
        v.y = 0.0f;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0.0f;
    m_Actor->SetLinearVelocity(ToKit(v));
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->GetAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if (m_Constraints & kFreezeRotationX)
        v.x = 0.0f;
    if (m_Constraints & kFreezeRotationY)
        v.y = 0.0f;
    if (m_Constraints & kFreezeRotationZ)
        v.z = 0.0f;
    m_Actor->SetAngularVelocity(ToKit(v));
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->GetCMassLocalPose().p) : m_ExplicitCenterOfMass;
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    m_ExplicitCenterOfMass = centre;
    m_ImplicitCenterOfMass = false;
    if (m_Actor != nullptr)
    {
        PhysicsKit::Pose pose = m_Actor->GetCMassLocalPose();
        pose.p = ToKit(centre);
        m_Actor->SetCMassLocalPose(pose);
    }
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    PhysicsKit::Pose pose = m_Actor->GetGlobalPose();
    return FromKit(pose.p) + FromKit(pose.q) * GetCenterOfMass();
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->GetMassSpaceInertia()) : m_ExplicitInertia;
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitInertiaTensor = false;
    if (!(tensor.x > 1.1920929e-7f && tensor.y > 1.1920929e-7f && tensor.z > 1.1920929e-7f))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    m_ExplicitInertia = tensor;
    if (m_Actor != nullptr)
        m_Actor->SetMassSpaceInertia(ToKit(tensor));
}

void Rigidbody::ResetCenterOfMass()
{
    m_ImplicitCenterOfMass = true;
    UpdateMassDistribution();
}

void Rigidbody::ResetInertiaTensor()
{
    m_ImplicitInertiaTensor = true;
    UpdateMassDistribution();
}
