#include "Modules/Physics2D/Joints/Joint2D.h"
#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>
#include <cmath>
#include <limits>
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Modules/Physics2D/PhysicsManager2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Transfer/FieldNameConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

using Physics2D::TransformOf;

const char* const kJoint2DClassNames[11] = {"Joint2D",         "AnchoredJoint2D", "DistanceJoint2D",
                                            "FixedJoint2D",    "FrictionJoint2D", "HingeJoint2D",
                                            "RelativeJoint2D", "SliderJoint2D",   "SpringJoint2D",
                                            "TargetJoint2D",   "WheelJoint2D"};

namespace
{

bool IsUsable(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetGameObjectPtr() != nullptr &&
           rigidbody->GetGameObject().IsActiveInHierarchy();
}
} // namespace

Joint2D::Joint2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    Joint2D::Reset();
}

Joint2D::~Joint2D()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RemoveBreakableJoint(this);
    if (m_Joint != nullptr && GetWorld2D() != nullptr && !GetWorld2D()->IsLocked())
        GetWorld2D()->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint2D::InitializeClass()
{
    for (const char* name : kJoint2DClassNames)
        RegisterFieldNameConversion(name, "m_CollideConnected", "m_EnableCollision");
}

void Joint2D::Reset()
{
    Super::Reset();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = false;
    m_BreakForce = std::numeric_limits<float>::infinity();
    m_BreakTorque = std::numeric_limits<float>::infinity();
    m_PreviousConnectedBody = 0;
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_BreakForce >= 0.0f))
        m_BreakForce = 0.0f;
    if (!(m_BreakTorque >= 0.0f))
        m_BreakTorque = 0.0f;
}

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const int connected = m_ConnectedRigidBody.GetInstanceID();
    if (mode != 0 && (mode & 4) == 0)
    {
        m_PreviousConnectedBody = connected;
    }
    else
    {
        ReCreateJoint(connected != m_PreviousConnectedBody);
        m_PreviousConnectedBody = connected;
        if (mode == 0)
        {
            if (GetGameObjectPtr() != nullptr)
            {
                if (Rigidbody2D* own = GetGameObject().QueryComponent<Rigidbody2D>())
                    own->RefilterColliders();
            }
            if (Rigidbody2D* other = GetConnectedRigidbody())
                other->RefilterColliders();
        }
    }
    if ((mode & 16) != 0)
        ApplyInPlace();
}

void Joint2D::Deactivate(DeactivateOperation operation)
{
    DestroyJoint(operation != kNormalDeactivate);
    Super::Deactivate(operation);
}

void Joint2D::AddToManager()
{
    ReCreateJoint(false);
}

void Joint2D::RemoveFromManager()
{
    DestroyJoint(false);
}

void Joint2D::DestroyJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    b2World* world = GetWorld2D();
    if (world != nullptr && !world->IsLocked())
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint2D::ReCreateJoint(bool forgetState)
{
    DestroyJoint(forgetState);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled())
        CreateJoint();
}

Rigidbody2D* Joint2D::GetConnectedRigidbody() const
{
    return m_ConnectedRigidBody;
}

void Joint2D::SetConnectedRigidbody(Rigidbody2D* rigidbody)
{
    m_ConnectedRigidBody = rigidbody;
    ReCreateJoint(true);
}

void Joint2D::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    ReCreateJoint(false);
}

void Joint2D::SetBreakForce(float force)
{
    m_BreakForce = force >= 0.0f ? force : 0.0f;
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr(); manager != nullptr && m_Joint != nullptr)
    {
        if (IsBreakable())
            manager->AddBreakableJoint(this);
        else
            manager->RemoveBreakableJoint(this);
    }
}

void Joint2D::SetBreakTorque(float torque)
{
    m_BreakTorque = torque >= 0.0f ? torque : 0.0f;
    SetBreakForce(m_BreakForce);
}

bool Joint2D::IsBreakable() const
{
    return !std::isinf(m_BreakForce) || !std::isinf(m_BreakTorque);
}

b2Body* Joint2D::GetOwnBody() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    Rigidbody2D* own = GetGameObject().QueryComponent<Rigidbody2D>();
    return own != nullptr ? own->CreateBodyIfNeeded() : nullptr;
}

b2Body* Joint2D::GetConnectedBody() const
{
    Rigidbody2D* connected = UsesConnectedBody() ? GetConnectedRigidbody() : nullptr;
    if (connected != nullptr)
    {
        if (b2Body* body = connected->CreateBodyIfNeeded())
            return body;
    }
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    return manager != nullptr ? manager->GetGroundBody() : nullptr;
}

bool Joint2D::CanCreate()
{
    b2World* world = GetWorld2D();
    if (world == nullptr || world->IsLocked() || GetGameObjectPtr() == nullptr ||
        !GetGameObject().IsActiveInHierarchy())
        return false;
    if (GetGameObject().QueryComponent<Rigidbody2D>() == nullptr)
    {
        // A joint holds its own game object's rigid body to something: without one there is nothing to hold.
        if (!m_WarnedNoRigidbody)
            WarningStringObject(FormatString("Cannot create 2D joint on '%s' as it has no Rigidbody2D.",
                                             GetGameObject().GetName())
                                    .c_str(),
                                GetInstanceID());
        m_WarnedNoRigidbody = true;
        return false;
    }
    Rigidbody2D* connected = UsesConnectedBody() ? GetConnectedRigidbody() : nullptr;
    if (m_ConnectedRigidBody.GetInstanceID() != 0 && connected != nullptr && !IsUsable(connected))
        return false;
    return true;
}

bool Joint2D::CreateBox2DJoint(b2JointDef& definition)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy())
        return false;
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    if (own == nullptr || other == nullptr)
        return false;
    if (own == other)
    {
        WarningStringObject(FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n",
                                         GetGameObject().GetName())
                                .c_str(),
                            GetInstanceID());
        return false;
    }
    definition.bodyA = SwapsBodies() ? other : own;
    definition.bodyB = SwapsBodies() ? own : other;
    definition.collideConnected = m_EnableCollision;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D wakes both bodies when a joint is made; a body that should start asleep is put back.
    const bool ownAsleep = !own->IsAwake();
    const bool otherAsleep = !other->IsAwake();
    m_Joint = GetWorld2D()->CreateJoint(&definition);
    for (auto [body, wasAsleep] : {std::pair{own, ownAsleep}, std::pair{other, otherAsleep}})
    {
        const Rigidbody2D* rigidbody = reinterpret_cast<const Rigidbody2D*>(body->GetUserData().pointer);
        if (rigidbody != nullptr && rigidbody->GetSleepingMode() == kStartAsleep2D && wasAsleep)
            body->SetAwake(false);
        else
            WakeBody2D(body);
    }
    PhysicsManager2D& manager = GetPhysicsManager2D();
    if (IsBreakable())
        manager.AddBreakableJoint(this);
    else
        manager.RemoveBreakableJoint(this);
    return true;
}

template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    const uint32_t connectionFlags = UsesConnectedBody() ? 0u : static_cast<uint32_t>(kHideInEditorMask);
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", connectionFlags);
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", connectionFlags);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Joint2D)

AnchoredJoint2D::AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode) : Joint2D(label, mode)
{
    AnchoredJoint2D::Reset();
}

AnchoredJoint2D::~AnchoredJoint2D() = default;

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f();
    m_ConnectedAnchor = Vector2f();
    m_AutoConfigureConnectedAnchor = true;
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFinite(m_Anchor))
        m_Anchor = Vector2f();
    if (!IsFinite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f();
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    if (!IsFinite(anchor))
        return;
    m_Anchor = anchor;
    if (GetBox2DJoint() != nullptr)
        ReCreateJoint(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    if (!IsFinite(anchor))
        return;
    m_ConnectedAnchor = anchor;
    if (GetBox2DJoint() != nullptr)
        ReCreateJoint(false);
}

b2Vec2 AnchoredJoint2D::OwnScale() const
{
    const Vector3f scale = TransformOf(*this).GetLossyScale();
    return b2Vec2(scale.x, scale.y);
}

b2Vec2 AnchoredJoint2D::ConnectedScale() const
{
    const Rigidbody2D* connected = GetConnectedRigidbody();
    if (connected == nullptr || connected->GetGameObjectPtr() == nullptr)
        return b2Vec2(1.0f, 1.0f);
    const Vector3f scale = TransformOf(*connected).GetLossyScale();
    return b2Vec2(scale.x, scale.y);
}

void AnchoredJoint2D::ConfigureAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB)
{
    const b2Vec2 s = OwnScale();
    const b2Vec2 t = ConnectedScale();
    localAnchorA.Set(m_Anchor.x * s.x, m_Anchor.y * s.y);
    if (!m_AutoConfigureConnectedAnchor)
    {
        localAnchorB.Set(m_ConnectedAnchor.x * t.x, m_ConnectedAnchor.y * t.y);
        return;
    }
    b2Body* own = GetOwnBody();
    const b2Vec2 world = own != nullptr ? b2Mul(own->GetTransform(), localAnchorA) : localAnchorA;
    if (GetConnectedRigidbody() != nullptr && GetConnectedRigidbody()->GetBody() != nullptr)
    {
        localAnchorB = b2MulT(GetConnectedBody()->GetTransform(), world);
        m_ConnectedAnchor =
            Vector2f(t.x != 0.0f ? localAnchorB.x / t.x : 0.0f, t.y != 0.0f ? localAnchorB.y / t.y : 0.0f);
    }
    else
    {
        localAnchorB = world;
        m_ConnectedAnchor = Vector2f(world.x, world.y);
    }
}

float AnchoredJoint2D::GetAnchorDistance(const b2Vec2& localAnchorA, const b2Vec2& localAnchorB) const
{
    b2Body* own = GetOwnBody();
    b2Body* other = GetConnectedBody();
    if (own == nullptr || other == nullptr)
        return 0.0f;
    return b2Distance(b2Mul(own->GetTransform(), localAnchorA), b2Mul(other->GetTransform(), localAnchorB));
}

template <class TransferFunction> void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kObjectReferenceFlag);
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(3))
            m_AutoConfigureConnectedAnchor = false;
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)
