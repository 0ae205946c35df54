// The 2D rigid body: its Box2D body, the stored settings mirrored into it, its mass from the attached
// colliders' fixture records, the freeze joints and the motion state used by the synchronisation.
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/Joints/Joint2D.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

using namespace Physics2D;

namespace
{

b2BodyType LibraryBodyType(int32_t type)
{
    return type == kRigidbodyDynamic2D     ? b2_dynamicBody
           : type == kRigidbodyKinematic2D ? b2_kinematicBody
                                           : b2_staticBody;
}

} // namespace

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    Reset();
}

Rigidbody2D::~Rigidbody2D()
{
    DestroyBody();
}

void Rigidbody2D::InitializeClass()
{
    GetMessageHandler().RegisterCallback(
        TypeOf<Rigidbody2D>(), kOnLayersChanged,
        [](Component* receiver, int, MessageData&) { static_cast<Rigidbody2D*>(receiver)->SetAsleep(false); },
        nullptr);
    GetMessageHandler().RegisterCallback(
        TypeOf<Rigidbody2D>(), kOnAnimatorMoveBuiltin,
        [](Component* receiver, int, MessageData& data)
        {
            if (RootMotionData2D* motion = data.GetPointer<RootMotionData2D>())
                static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*motion);
        },
        kOnAnimatorMoveBuiltin.parameterType);
}

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = kInterpolateNone2D;
    m_SleepingMode = kStartAwake2D;
    m_CollisionDetection = 0;
    m_BodyType = kRigidbodyDynamic2D;
    m_Material = PPtr<PhysicsMaterial2D>();
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampFloat(m_Mass, 0.0001f, 1000000.0f);
    m_LinearDrag = ClampFloat(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = ClampFloat(m_AngularDrag, 0.0f, 1000000.0f);
    m_GravityScale = ClampFloat(m_GravityScale, -1000000.0f, 1000000.0f);
    if (static_cast<uint32_t>(m_Interpolate) >= 3)
        m_Interpolate = kInterpolateNone2D;
    if (static_cast<uint32_t>(m_SleepingMode) >= 3)
        m_SleepingMode = kStartAwake2D;
    if (static_cast<uint32_t>(m_CollisionDetection) >= 2)
        m_CollisionDetection = 0;
    if (static_cast<uint32_t>(m_BodyType) >= 4)
        m_BodyType = kRigidbodyDynamic2D;
}

void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy())
        return;
    const bool created = m_Body == nullptr;
    CreateBodyIfNeeded();
    if (m_Body == nullptr)
        return;
    if ((mode & 0x7) == 0 || created)
    {
        m_Body->SetEnabled(m_Simulated);
        SetBodyType(m_BodyType, true);
        if (!m_UseAutoMass)
            m_Mass = ClampFloat(m_Mass, 0.0001f, 1000000.0f);
        UpdateMassData();
        SetLinearDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SnapPoses(true);
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
        if (m_SleepingMode == kNeverSleep2D)
            SetAsleep(false);
        else if ((mode & kActivateAwakeFromLoad) != 0 || created)
            SetAsleep(m_SleepingMode == kStartAsleep2D);
    }
    if (created)
        ReattachChildColliders();
    RefreshAttachedColliders();
    FindParentBody(nullptr);
}

void Rigidbody2D::ReattachChildColliders()
{
    // The colliders of this game object and of the children below it that have no rigid body of their
    // own were on another body (the ground body or an ancestor's) until now.
    std::vector<Transform*> stack = {&TransformOf(*this)};
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        GameObject& gameObject = transform->GetGameObject();
        if (transform != &TransformOf(*this) && gameObject.QueryComponent<Rigidbody2D>() != nullptr)
            continue;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Collider2D* collider = ObjectDynamicCast<Collider2D>(gameObject.GetComponentAtIndex(i));
            if (collider == nullptr || collider->GetFixtures().empty() ||
                collider->GetFixtures().front()->GetBody() == m_Body)
                continue;
            collider->Recreate(nullptr);
        }
        for (int i = 0; i < transform->GetChildCount(); ++i)
            stack.push_back(transform->GetChild(i));
    }
}

b2Body* Rigidbody2D::CreateBodyIfNeeded()
{
    if (m_Body == nullptr)
        CreateBody();
    return m_Body;
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetWorld2D();
    if (world == nullptr || world->IsLocked() || GetGameObjectPtr() == nullptr)
        return;
    b2BodyDef definition;
    definition.type = LibraryBodyType(m_BodyType);
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    definition.bullet = m_CollisionDetection == 1;
    definition.enabled = m_Simulated;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    if (definition.type == b2_staticBody)
    {
        definition.allowSleep = true;
        definition.awake = false;
    }
    else
    {
        definition.allowSleep = m_SleepingMode != kNeverSleep2D;
        definition.awake = m_SleepingMode != kStartAsleep2D;
    }
    Pose2D pose;
    if (GetGameObject().IsActiveInHierarchy())
    {
        TransformOf(*this).GetPositionAndRotation(pose.position, pose.rotation);
        definition.position.Set(pose.position.x, pose.position.y);
        definition.angle = ZAngleOfRotation(pose.rotation);
    }
    m_Body = world->CreateBody(&definition);
    m_Motion.lastTransform = pose;
    m_Motion.previous = pose;
    m_Motion.current = pose;
    m_Motion.hasPrevious = false;
    UpdateMassData();
    PhysicsManager2D& manager = GetPhysicsManager2D();
    manager.AddRigidbodyToDepthList(*this);
    manager.AddRigidbodyTransformInterest(*this);
    FindParentBody(nullptr);
}

void Rigidbody2D::ForgetBody()
{
    m_Body = nullptr;
    m_FreezeXJoint = nullptr;
    m_FreezeYJoint = nullptr;
    m_DepthList = -1;
}

void Rigidbody2D::DestroyFreezeJoints()
{
    b2World* world = GetWorld2D();
    for (b2Joint** joint : {&m_FreezeXJoint, &m_FreezeYJoint})
    {
        if (*joint != nullptr && world != nullptr)
            world->DestroyJoint(*joint);
        *joint = nullptr;
    }
}

void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    DestroyFreezeJoints();
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    if (manager != nullptr)
    {
        manager->RemoveRigidbodyFromDepthList(*this);
        manager->RemoveRigidbodyTransformInterest(*this);
        if (manager->GetWorld() != nullptr)
            manager->GetWorld()->DestroyBody(m_Body);
    }
    m_Body = nullptr;
}

void Rigidbody2D::Deactivate(DeactivateOperation operation)
{
    if (m_Body != nullptr)
    {
        if (operation != kWillDestroyGameObjectDeactivate)
        {
            // Nearest descendant rigid bodies look for a new parent body.
            std::vector<Transform*> stack;
            Transform& own = TransformOf(*this);
            for (int i = 0; i < own.GetChildCount(); ++i)
                stack.push_back(own.GetChild(i));
            while (!stack.empty())
            {
                Transform* transform = stack.back();
                stack.pop_back();
                if (Rigidbody2D* child = transform->GetGameObject().QueryComponent<Rigidbody2D>())
                {
                    child->FindParentBody(this);
                    continue;
                }
                for (int i = 0; i < transform->GetChildCount(); ++i)
                    stack.push_back(transform->GetChild(i));
            }
        }
        std::vector<Collider2D*> colliders;
        GetAttachedColliders(colliders);
        // A rigid body removed from an active game object hands its colliders to the body that now
        // applies; one that goes inactive or goes with its game object takes their fixtures away.
        const bool active =
            GetGameObject().IsActiveInHierarchy() && operation != kWillDestroyGameObjectDeactivate;
        for (Collider2D* collider : colliders)
        {
            if (active)
                collider->Recreate(this);
            else
                collider->DestroyFixtures(kColliderDeactivate2D,
                                          operation != kWillDestroyGameObjectDeactivate);
        }
        DestroyBody();
    }
    Super::Deactivate(operation);
}

void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    const bool changed = type != m_BodyType;
    m_BodyType = type;
    if (m_Body == nullptr || !(force || changed))
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    PhysicsManager2D& manager = GetPhysicsManager2D();
    for (Collider2D* collider : colliders)
        manager.FlagColliderContacts(collider);
    if (m_Body->GetType() != LibraryBodyType(type))
        m_Body->SetType(LibraryBodyType(type));
    for (Collider2D* collider : colliders)
        collider->Recreate(nullptr);
    UpdateMassData();
    SnapPoses(true);
    UpdateConstraintJoints(false);
    RefreshAttachedColliders();
    FindParentBody(nullptr);
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        WarningStringObject("Mass cannot be set on the rigid-body when it is using auto-mass.",
                            GetInstanceID());
        return;
    }
    m_Mass = ClampFloat(mass, 0.0001f, 1000000.0f);
    UpdateMassData();
}

void Rigidbody2D::SetUseAutoMass(bool value)
{
    if (m_UseAutoMass == value)
        return;
    m_UseAutoMass = value;
    // The fixtures' densities depend on auto-mass: rebuild them.
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->Recreate(nullptr);
    UpdateMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampFloat(scale, -1000000.0f, 1000000.0f);
    if (m_Body == nullptr || std::fabs(m_Body->GetGravityScale() - m_GravityScale) <= 0.000001f)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    if (m_GravityScale != 0.0f && !std::isnan(scale))
        SetAsleep(false);
}

void Rigidbody2D::SetLinearDrag(float drag)
{
    m_LinearDrag = ClampFloat(drag, 0.0f, 1000000.0f);
    if (m_Body != nullptr)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampFloat(drag, 0.0f, 1000000.0f);
    if (m_Body != nullptr)
        m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    if (m_Body != nullptr && m_Body->IsEnabled() != simulated && GetWorld2D() != nullptr &&
        !GetWorld2D()->IsLocked())
        m_Body->SetEnabled(simulated);
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraintJoints(false);
}

void Rigidbody2D::SetInterpolation(int32_t mode)
{
    if (static_cast<uint32_t>(mode) >= 3)
        mode = kInterpolateNone2D;
    m_Interpolate = mode;
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr(); manager != nullptr && m_Body != nullptr)
        manager->AddRigidbodyToDepthList(*this);
}

void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    if (mode == kNeverSleep2D)
    {
        m_Body->SetSleepingAllowed(false);
        m_Body->SetAwake(true);
        return;
    }
    m_Body->SetSleepingAllowed(true);
    if (mode == kStartAsleep2D && m_Body->GetLinearVelocity().LengthSquared() < kEpsilon &&
        std::fabs(m_Body->GetAngularVelocity()) < kEpsilon)
        m_Body->SetAwake(false);
}

void Rigidbody2D::SetAsleep(bool asleep)
{
    if (m_Body == nullptr)
        return;
    if (asleep || m_Body->GetType() == b2_staticBody)
        m_Body->SetAwake(false);
    else
        m_Body->SetAwake(true);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

PhysicsMaterial2D* Rigidbody2D::GetMaterial() const
{
    return m_Material;
}

void Rigidbody2D::SetMaterial(PhysicsMaterial2D* material)
{
    m_Material = material;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RefreshMaterial();
}

void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    m_UseCustomCenterOfMass = true;
    m_CenterOfMass = center;
    UpdateMassData();
}

void Rigidbody2D::SetInertia(float inertia)
{
    m_UseCustomInertia = true;
    m_Inertia = inertia;
    UpdateMassData();
}

void Rigidbody2D::UpdateMassData()
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_dynamicBody)
    {
        // Box2D gives static and kinematic bodies no mass of their own.
        m_Body->ResetMassData();
        return;
    }
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 weightedCenter(0.0f, 0.0f);
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        const Collider2D* collider = reinterpret_cast<const Collider2D*>(fixture->GetUserData().pointer);
        const std::vector<b2Fixture*>& fixtures = collider->GetFixtures();
        const auto found = std::find(fixtures.begin(), fixtures.end(), fixture);
        if (found == fixtures.end())
            continue;
        const FixtureMass2D& record = collider->GetFixtureMasses()[found - fixtures.begin()];
        const float density = fixture->GetDensity();
        mass += density * record.area;
        weightedCenter += density * record.area * record.center;
        inertia += density * record.inertia;
    }
    b2Vec2 center(0.0f, 0.0f);
    if (mass > 0.0f)
        center = (1.0f / mass) * weightedCenter;
    const float computedMass = mass > 0.0f ? mass : 1.0f;
    if (m_UseAutoMass)
        m_Mass = ClampFloat(computedMass, 0.0001f, 1000000.0f);
    const float massForInertia = m_UseAutoMass ? m_Mass : computedMass;
    if (m_UseCustomCenterOfMass)
        center.Set(m_CenterOfMass.x, m_CenterOfMass.y);
    b2MassData data;
    data.mass = m_Mass;
    data.center = center;
    data.I = 0.0f;
    if ((m_Constraints & kFreezeRotation2D) == 0)
    {
        float centralInertia;
        if (inertia > 0.0f)
        {
            const b2Vec2 computedCenter = mass > 0.0f ? (1.0f / mass) * weightedCenter : b2Vec2(0.0f, 0.0f);
            const float shifted =
                std::max(inertia - massForInertia * b2Dot(computedCenter, computedCenter), 1.1920929e-7f);
            centralInertia = m_UseCustomInertia ? m_Inertia : (m_Mass / massForInertia) * shifted;
        }
        else
        {
            centralInertia = m_UseCustomInertia ? m_Inertia : 1.0f;
        }
        // Box2D takes the inertia about the body origin.
        data.I = std::max(centralInertia, 1.1920929e-7f) + m_Mass * b2Dot(center, center);
    }
    m_Body->SetMassData(&data);
    UpdateConstraintJoints(false);
    // Joints convert their frequencies with the bodies' masses.
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joint->OnBodyMassChanged();
    }
}

void Rigidbody2D::RecreateAttachedJoints()
{
    if (m_Body == nullptr)
        return;
    // Each rebuild destroys the current Box2D joint: read the next edge first. Only the joint
    // components' own joints are rebuilt (the freeze joints carry no component).
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            joints.push_back(joint);
    }
    for (Joint2D* joint : joints)
        joint->ReCreateJoint(false);
}

void Rigidbody2D::UpdateConstraintJoints(bool removeOnly)
{
    if (m_Body == nullptr)
        return;
    b2World* world = GetWorld2D();
    if (world == nullptr || world->IsLocked())
        return;
    const bool fixedRotation = (m_Constraints & kFreezeRotation2D) != 0;
    if (m_Body->IsFixedRotation() != fixedRotation)
    {
        m_Body->SetFixedRotation(fixedRotation);
        // Box2D recomputed the mass from densities: put the engine's mass back.
        UpdateMassData();
        return;
    }
    DestroyFreezeJoints();
    if (removeOnly || m_BodyType == kRigidbodyStatic2D || m_Body->GetType() == b2_staticBody)
        return;
    for (int axis = 0; axis < 2; ++axis)
    {
        if ((m_Constraints & (axis == 0 ? kFreezePositionX2D : kFreezePositionY2D)) == 0)
            continue;
        b2WheelJointDef definition;
        definition.Initialize(GetPhysicsManager2D().GetGroundBody(), m_Body, m_Body->GetWorldCenter(),
                              axis == 0 ? b2Vec2(0.0f, 1.0f) : b2Vec2(1.0f, 0.0f));
        definition.collideConnected = true;
        definition.enableMotor = false;
        definition.maxMotorTorque = 0.0f;
        definition.motorSpeed = 0.0f;
        definition.stiffness = 0.0f;
        definition.damping = 0.0f;
        (axis == 0 ? m_FreezeXJoint : m_FreezeYJoint) = world->CreateJoint(&definition);
    }
}

int Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& colliders) const
{
    if (m_Body == nullptr)
        return 0;
    const size_t start = colliders.size();
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        colliders.push_back(reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer));
    std::sort(colliders.begin() + start, colliders.end());
    colliders.erase(std::unique(colliders.begin() + start, colliders.end()), colliders.end());
    return static_cast<int>(colliders.size() - start);
}

void Rigidbody2D::RefreshAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->GetUsedByEffector() || collider->GetFixtures().empty())
            continue;
        collider->RefreshFixtures();
        if (m_Body->GetType() == b2_staticBody)
            collider->WakeContactBodies();
    }
    SetAsleep(false);
}

void Rigidbody2D::FindParentBody(Rigidbody2D* exclude)
{
    m_ParentBody = nullptr;
    if (m_BodyType == kRigidbodyStatic2D || GetGameObjectPtr() == nullptr)
        return;
    for (Transform* parent = TransformOf(*this).GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        Rigidbody2D* rigidbody = parent->GetGameObject().QueryComponent<Rigidbody2D>();
        if (rigidbody != nullptr && rigidbody != exclude)
        {
            m_ParentBody = rigidbody;
            return;
        }
    }
}

Rigidbody2D* Rigidbody2D::FindAttachedRigidbody2D(GameObject* gameObject, Rigidbody2D* exclude)
{
    if (gameObject == nullptr)
        return nullptr;
    for (Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
         transform != nullptr; transform = transform->GetParent())
    {
        Rigidbody2D* rigidbody = transform->GetGameObject().QueryComponent<Rigidbody2D>();
        if (rigidbody != nullptr && rigidbody != exclude && rigidbody->GetGameObject().IsActiveInHierarchy())
            return rigidbody;
    }
    return nullptr;
}

void Rigidbody2D::ResetInvalidPose()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
    RecreateAttachedJoints();
}

// Motion.

void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic2D)
        return;
    if (mode == kForceMode2D)
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
    else
        m_Body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int32_t mode)
{
    if (m_Body == nullptr)
        return;
    const b2Vec2 world = b2Mul(m_Body->GetTransform().q, b2Vec2(force.x, force.y));
    AddForce(Vector2f(world.x, world.y), mode);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic2D)
        return;
    if (mode == kForceMode2D)
        m_Body->ApplyForce(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
    else
        m_Body->ApplyLinearImpulse(b2Vec2(force.x, force.y), b2Vec2(position.x, position.y), true);
}

void Rigidbody2D::AddTorque(float torque, int32_t mode)
{
    if (m_Body == nullptr || m_BodyType != kRigidbodyDynamic2D)
        return;
    if (mode == kForceMode2D)
        m_Body->ApplyTorque(torque, true);
    else
        m_Body->ApplyAngularImpulse(torque, true);
}

void Rigidbody2D::MoveRotation(float angleDegrees)
{
    if (m_Body == nullptr || !std::isfinite(angleDegrees))
        return;
    if (m_BodyType == kRigidbodyStatic2D)
    {
        WarningStringObject("Cannot use 'MoveRotation' on a static body.", GetInstanceID());
        return;
    }
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AutoSyncTransforms();
    // The short way to the target within one fixed step; the body's own spin comes back after it.
    float delta = angleDegrees * kDegreesToRadians - m_Body->GetAngle();
    delta = std::atan2(std::sin(delta), std::cos(delta));
    if (!m_Motion.hasPendingAngularVelocity)
        m_Motion.pendingAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        const float step = TimeManagerExists() ? GetTimeManager().GetFixedDeltaTime() : 0.02f;
        const float omega = delta / step;
        if (omega * omega > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(omega);
    }
    m_Body->SetAngularDamping(0.0f);
    m_Motion.hasPendingAngularVelocity = true;
}

void Rigidbody2D::ApplyRootMotion(RootMotionData2D& motion)
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic2D || motion.handled)
        return;
    const Quaternionf& q = motion.rotation;
    const float angle = ZAngleOfRotation(q);
    if (m_BodyType == kRigidbodyKinematic2D)
    {
        m_Body->SetTransform(m_Body->GetPosition() + b2Vec2(motion.deltaPosition.x, motion.deltaPosition.y),
                             angle);
    }
    else
    {
        const Vector2f v = m_Motion.hasPendingVelocity
                               ? m_Motion.pendingVelocity
                               : Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
        if (m_GravityScale > 0.0f)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
            const float scale = m_GravityScale * m_Mass * -(1.0f - motion.gravityWeight);
            AddForce(Vector2f(gravity.x * scale, gravity.y * scale), kForceMode2D);
        }
        if (m_Body->GetType() != b2_staticBody)
        {
            const Quaternionf rotation = TransformOf(*this).GetRotation();
            const Quaternionf inverse = Inverse(rotation);
            const float invDt = TimeManagerExists() ? GetTimeManager().GetCurrentInverseDeltaTime() : 50.0f;
            const Vector3f d = RotateVectorByQuat(inverse, Vector3f(motion.deltaPosition.x * invDt,
                                                                    motion.deltaPosition.y * invDt,
                                                                    motion.deltaPosition.z * invDt));
            const Vector3f u = RotateVectorByQuat(inverse, Vector3f(v.x, v.y, 0.0f));
            const Vector3f local(d.x, motion.gravityWeight * u.y + (1.0f - motion.gravityWeight) * d.y, d.z);
            const Vector3f world = RotateVectorByQuat(rotation, local);
            if (world.x != 0.0f || world.y != 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        }
        MoveRotation(angle * kRadiansToDegrees);
    }
    m_Body->SetAwake(true);
    motion.handled = true;
}

void Rigidbody2D::MovePosition(const Vector2f& position)
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic2D || !std::isfinite(position.x) ||
        !std::isfinite(position.y))
        return;
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AutoSyncTransforms();
    const float step = GetPhysicsManager2D().GetLastSimulationStep() > 0.0f
                           ? GetPhysicsManager2D().GetLastSimulationStep()
                           : 0.02f;
    const b2Vec2 delta = b2Vec2(position.x, position.y) - m_Body->GetPosition();
    m_Body->SetAwake(true);
    m_Body->SetLinearVelocity((1.0f / step) * delta);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic2D)
        return Vector2f();
    if (m_Motion.hasPendingVelocity)
        return m_Motion.pendingVelocity;
    const b2Vec2 velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic2D || !std::isfinite(velocity.x) ||
        !std::isfinite(velocity.y))
        return;
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic2D)
        return 0.0f;
    if (m_Motion.hasPendingAngularVelocity)
        return m_Motion.pendingAngularVelocity * kRadiansToDegrees;
    return m_Body->GetAngularVelocity() * kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (m_Body == nullptr || m_BodyType == kRigidbodyStatic2D || !std::isfinite(degreesPerSecond))
        return;
    m_Body->SetAngularVelocity(degreesPerSecond * kDegreesToRadians);
}

Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body == nullptr)
        return Vector2f();
    return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
}

float Rigidbody2D::GetRotation() const
{
    return m_Body != nullptr ? m_Body->GetAngle() * kRadiansToDegrees : 0.0f;
}

// Motion state.

void Rigidbody2D::StorePreviousPose()
{
    m_Motion.previous = m_Motion.current;
    m_Motion.hasPrevious = true;
}

void Rigidbody2D::ResetPose(bool keep)
{
    m_Motion.hasPrevious = false;
    if (keep)
    {
        m_Motion.previous = m_Motion.lastTransform;
        m_Motion.current = m_Motion.lastTransform;
    }
}

void Rigidbody2D::SnapPoses(bool keep)
{
    if (GetGameObjectPtr() != nullptr)
        TransformOf(*this).GetPositionAndRotation(m_Motion.lastTransform.position,
                                                  m_Motion.lastTransform.rotation);
    ResetPose(keep);
}

void Rigidbody2D::ApplyPendingVelocity()
{
    if (!m_Motion.hasPendingVelocity)
        return;
    m_Motion.hasPendingVelocity = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody)
    {
        const b2Vec2 velocity(m_Motion.pendingVelocity.x, m_Motion.pendingVelocity.y);
        if (velocity.LengthSquared() > 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(velocity);
    }
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::ApplyPendingAngularVelocity()
{
    if (!m_Motion.hasPendingAngularVelocity)
        return;
    m_Motion.hasPendingAngularVelocity = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        if (m_Motion.pendingAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(m_Motion.pendingAngularVelocity);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    else
    {
        transfer.Transfer(m_BodyType, "m_BodyType", kObjectReferenceFlag);
        transfer.Transfer(m_Simulated, "m_Simulated");
        transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
        transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Transfer(m_Constraints, "m_Constraints", kObjectReferenceFlag | kBitFieldFlag);
        if constexpr (TransferFunction::IsSafeReadTransfer())
        {
            // Older data: a fixed-angle flag (version 1) and a kinematic flag (up to version 3).
            if (transfer.IsVersionAtMost(1))
            {
                bool fixedAngle = false;
                transfer.Transfer(fixedAngle, "m_FixedAngle");
                if (transfer.DidReadLastField())
                    m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation2D)
                                               : (m_Constraints & ~kFreezeRotation2D);
            }
            if (transfer.IsVersionAtMost(3))
            {
                bool isKinematic = false;
                transfer.Transfer(isKinematic, "m_IsKinematic");
                if (transfer.DidReadLastField())
                    m_BodyType = isKinematic ? kRigidbodyKinematic2D : kRigidbodyDynamic2D;
            }
        }
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)
