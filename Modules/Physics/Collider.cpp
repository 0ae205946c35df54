// The collider base: where its shape lives, its flags, filter words, material and ignore set.
#include "Modules/Physics/Collider.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/PhysicMaterial.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Modules/Physics/Public/RaycastHit.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char* kMessageTooManyColliders =
    "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, including Tree "
    "Colliders. "
    "Try to disable some Colliders or merge adjacent Colliders together.";
constexpr const char* kMessageCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
constexpr const char* kMessageNonFiniteMatrix =
    "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
constexpr const char* kMessageContactOffsetCollider = "Contact offset must be greater than zero";

bool IsFinitePose(const Vector3f& p, const Quaternionf& q)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
           std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The collider pair of two shapes' filter words ignore each other (the pair filter's question).
bool CollidersIgnorePair(const PhysicsKit::FilterData& a, const PhysicsKit::FilterData& b)
{
    const Collider* first = Collider::ColliderFromFilterWords(a.word1, a.word3);
    const Collider* second = Collider::ColliderFromFilterWords(b.word1, b.word3);
    return first != nullptr && second != nullptr && first->IsIgnoring(*second);
}
} // namespace

bool MaskHandles(uint32_t supportedMessages, const MessageDescriptor& message)
{
    uint32_t bit = message.GetMaskBit();
    return bit != 0 && (supportedMessages & bit) != 0;
}

uint32_t PhysicsReportBits(uint32_t supportedMessages)
{
    if (MaskHandles(supportedMessages, kOnCollisionStay))
        return kReportBitsStay;
    if (MaskHandles(supportedMessages, kOnCollisionEnter) || MaskHandles(supportedMessages, kOnCollisionExit))
        return kReportBitsEnterExit;
    return 0;
}

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Velmo::Component(label, mode), m_IsTrigger(false), m_Enabled(true), m_Shape(nullptr),
      m_StaticActor(nullptr), m_ContactOffset(0.0f), m_TransformInterest(false)
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr)
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
    UnqueueColliderMessages(*this);
}

void Collider::InitializeClass()
{
    RegisterMessageCallback<Collider, &Collider::OnLayersChanged>(kOnLayersChanged);
    RegisterMessageCallback<Collider, &Collider::OnForceRecreate>(kForceRecreateCollider);
    SetColliderPairIgnoredCallback(&CollidersIgnorePair);
}

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | 0x100);
    transfer.Align();
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(Collider)

Transform& Collider::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObject().GetTransformComponent());
}

Collider* Collider::ColliderFromFilterWords(uint32_t word1, uint32_t word3)
{
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(word1) | (static_cast<uintptr_t>(word3) << 32));
}

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    for (Transform* transform = &GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* gameObject = transform->GetGameObjectPtr();
        Rigidbody* body = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody>() : nullptr;
        if (body != nullptr && body != ignore && gameObject->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape != nullptr && m_StaticActor == nullptr ? GetRigidbodyOfActor(m_Shape->GetActor())
                                                          : nullptr;
}

PhysicsKit::Material* Collider::ResolveKitMaterial() const
{
    PhysicMaterial* material = m_Material.Get();
    if (material != nullptr && material->GetKitMaterial() != nullptr)
        return material->GetKitMaterial();
    return GetDefaultKitMaterial();
}

void Collider::CalculateShapePose(Vector3f& position, Quaternionf& rotation) const
{
    GetTransform().GetPositionAndRotation(position, rotation);
}

void Collider::CreateWithGeometry(const PhysicsKit::Geometry& geometry, const Rigidbody* ignore)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (scene->GetShapeCount() >= PhysicsKit::kMaxShapesPerScene)
    {
        ErrorStringObject(kMessageTooManyColliders, GetInstanceID());
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    CalculateShapePose(position, rotation);
    PhysicsKit::Actor* actor = nullptr;
    PhysicsKit::Pose local;
    if (body == nullptr)
    {
        actor = scene->CreateStaticActor(IsFinitePose(position, rotation) ? ToKit(position, rotation)
                                                                          : PhysicsKit::Pose{});
        if (actor == nullptr)
        {
            ErrorStringObject(kMessageCouldNotCreateActor, GetInstanceID());
            return;
        }
        m_StaticActor = actor;
    }
    else
    {
        body->Create();
        actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject(kMessageCouldNotCreateActor, GetInstanceID());
            return;
        }
        // The shape's pose relative to the body's transform (rotation and position only).
        Vector3f bodyPosition;
        Quaternionf bodyRotation;
        body->GetTransform().GetPositionAndRotation(bodyPosition, bodyRotation);
        Quaternionf inverse = Inverse(bodyRotation);
        Vector3f relativePosition = inverse * (position - bodyPosition);
        Quaternionf relativeRotation = NormalizeSafe(inverse * rotation);
        if (IsFinitePose(relativePosition, relativeRotation))
            local = ToKit(relativePosition, relativeRotation);
        else
            ErrorStringObject(kMessageNonFiniteMatrix, GetInstanceID());
    }
    m_Shape = actor->CreateShape(geometry, ResolveKitMaterial(), local);
    if (m_Shape == nullptr)
    {
        if (m_StaticActor != nullptr)
            scene->ReleaseActor(m_StaticActor);
        m_StaticActor = nullptr;
        return;
    }
    m_Shape->userData = this;
    ApplyShapeFlags();
    ApplyFilterData(*actor, geometry);
    if (body != nullptr)
    {
        SetDisableCollisions(!body->GetDetectCollisions());
        SetCollisionDetectionMode(body->GetCollisionDetectionMode());
        body->UpdateMassDistribution();
    }
}

void Collider::ApplyShapeFlags()
{
    bool mesh = m_Shape->GetGeometry().type == PhysicsKit::GeometryType::kTriangleMesh;
    PhysicsKit::Actor* actor = m_Shape->GetActor();
    bool dynamicMesh = mesh && actor->IsDynamic() && !actor->IsKinematic();
    bool trigger = m_IsTrigger && !mesh; // a triangle mesh is never a trigger
    m_Shape->SetFlags(!trigger && !dynamicMesh, trigger, true);
    m_Shape->SetContactOffset(m_ContactOffset);
}

void Collider::ApplyFilterData(PhysicsKit::Actor& actor, const PhysicsKit::Geometry& geometry)
{
    uint32_t messages = GetGameObject().GetSupportedMessages();
    Rigidbody* body = GetRigidbodyOfActor(&actor);
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        messages |= body->GetGameObject().GetSupportedMessages();
    uintptr_t address = reinterpret_cast<uintptr_t>(this);
    PhysicsKit::FilterData simulation;
    simulation.word0 = PhysicsReportBits(messages) | GetGameObject().GetLayer();
    simulation.word1 = static_cast<uint32_t>(address);
    simulation.word3 = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    simulation.word2 = (actor.IsDynamic() ? kFilterKindDynamic : kFilterKindStatic) |
                       (geometry.type == PhysicsKit::GeometryType::kTriangleMesh ? kFilterKindMesh : 0);
    PhysicsKit::FilterData query = simulation;
    query.word2 = 0;
    m_Shape->SetSimulationFilterData(simulation);
    m_Shape->SetQueryFilterData(query);
}

void Collider::UpdateGeometry(const PhysicsKit::Geometry& geometry)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->SetGeometry(geometry);
    UpdateRigidbodyMass();
}

void Collider::UpdateRigidbodyMass()
{
    Rigidbody* body = GetRigidbody();
    if (body != nullptr)
        body->UpdateMassDistribution();
}

void Collider::Cleanup()
{
    UnqueueColliderMessages(*this);
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (m_StaticActor != nullptr)
    {
        scene->ReleaseActor(m_StaticActor);
        m_StaticActor = nullptr;
    }
    else
    {
        m_Shape->GetActor()->ReleaseShape(m_Shape);
    }
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfActive()
{
    if (m_Shape == nullptr && GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() &&
        GetEnabled())
        Create(nullptr);
}

void Collider::RecreateIfActiveAndEnabled(const Rigidbody* ignore)
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled())
        Create(ignore);
}

void Collider::RigidbodyChanged()
{
    if (m_Shape != nullptr && GetRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::HandleTransformChange(bool positionOrRotation, bool scale, bool forceMassUpdate)
{
    if (scale)
    {
        TransformChanged(forceMassUpdate);
        ScaleChanged();
    }
    else if (positionOrRotation)
    {
        TransformChanged(forceMassUpdate);
    }
}

void Collider::TransformChanged(bool forceMassUpdate)
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    CalculateShapePose(position, rotation);
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        if (IsFinitePose(position, rotation))
            m_Shape->GetActor()->SetGlobalPose(ToKit(position, rotation));
        return;
    }
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    body->GetTransform().GetPositionAndRotation(bodyPosition, bodyRotation);
    Quaternionf inverse = Inverse(bodyRotation);
    Vector3f relativePosition = inverse * (position - bodyPosition);
    Quaternionf relativeRotation = NormalizeSafe(inverse * rotation);
    if (!IsFinitePose(relativePosition, relativeRotation))
    {
        ErrorStringObject(kMessageNonFiniteMatrix, GetInstanceID());
        return;
    }
    m_Shape->SetLocalPose(ToKit(relativePosition, relativeRotation));
    PhysicsKit::Actor* actor = m_Shape->GetActor();
    if (actor->IsDynamic() && !actor->IsKinematic())
        actor->WakeUp();
    if (body->GetGameObjectPtr() != GetGameObjectPtr() || forceMassUpdate)
        UpdateRigidbodyMass();
}

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActiveInHierarchy() || !GetEnabled())
    {
        Cleanup();
        return;
    }
    SetTransformInterest(true);
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfActive();
    UpdateRigidbodyMass();
}

void Collider::SetTransformInterest(bool on)
{
    if (m_TransformInterest == on)
        return;
    m_TransformInterest = on;
    if (GetGameObjectPtr() != nullptr)
        SetColliderTransformInterest(*this, on);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy();
    if (enabled && active)
        SetTransformInterest(true);
    if (!enabled)
    {
        SetTransformInterest(false);
        RemoveColliderTriggerPairs(*this);
    }
    Cleanup();
    CreateIfActive();
}

void Collider::Deactivate(DeactivateOperation mode)
{
    SetTransformInterest(false);
    RemoveColliderTriggerPairs(*this);
    Cleanup();
    Super::Deactivate(mode);
}

void Collider::CleanupBeforeDelete()
{
    for (Collider* other : std::vector<Collider*>(m_IgnoreSet))
        other->IgnoreCollision(*this, false);
    m_IgnoreSet.clear();
    SetTransformInterest(false);
    RemoveColliderTriggerPairs(*this);
    Cleanup();
    UnqueueColliderMessages(*this);
    Super::CleanupBeforeDelete();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyShapeFlags();
    UpdateRigidbodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
    {
        char buffer[256];
        snprintf(buffer, sizeof(buffer),
                 "Setting the Material property is not supported for Colliders of type %s.",
                 GetType()->className);
        ErrorStringObject(buffer, GetInstanceID());
    }
    m_Material = material;
    if (m_Shape != nullptr)
        m_Shape->SetMaterial(ResolveKitMaterial());
}

void Collider::SetContactOffset(float value)
{
    if (m_Shape == nullptr)
        return;
    if (!(value > 0.0f))
    {
        ErrorStringObject(kMessageContactOffsetCollider, GetInstanceID());
        return;
    }
    m_ContactOffset = value;
    m_Shape->SetContactOffset(value);
}

void Collider::SetCollisionDetectionMode(int mode)
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData data = m_Shape->GetSimulationFilterData();
    data.word2 &= ~(kFilterKindContinuous | kFilterKindContinuousDynamic);
    if (mode == 1)
        data.word2 |= kFilterKindContinuous;
    else if (mode == 2)
        data.word2 |= kFilterKindContinuous | kFilterKindContinuousDynamic;
    m_Shape->SetSimulationFilterData(data);
}

void Collider::SetDisableCollisions(bool disable)
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData data = m_Shape->GetSimulationFilterData();
    data.word2 = disable ? (data.word2 | kFilterKindContactsOff) : (data.word2 & ~kFilterKindContactsOff);
    m_Shape->SetSimulationFilterData(data);
}

void Collider::SetGameObjectMessagesMask(uint32_t mask)
{
    if (m_Shape == nullptr || m_StaticActor == nullptr)
        return; // a body rewrites all of its shapes
    PhysicsKit::FilterData data = m_Shape->GetSimulationFilterData();
    data.word0 = PhysicsReportBits(mask) | (data.word0 & 0xFF);
    m_Shape->SetSimulationFilterData(data);
}

void Collider::UpdateLayer()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::FilterData simulation = m_Shape->GetSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->GetQueryFilterData();
    uint32_t word0 = (simulation.word0 & ~0xFFu) | GetGameObject().GetLayer();
    simulation.word0 = word0;
    query.word0 = word0;
    m_Shape->SetSimulationFilterData(simulation);
    m_Shape->SetQueryFilterData(query);
}

void Collider::OnLayersChanged(MessageData&)
{
    UpdateLayer();
}
void Collider::OnForceRecreate(MessageData&)
{
    RecreateIfActiveAndEnabled(nullptr);
}

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    if (m_Shape != nullptr)
        m_Shape->SetSimulationFilterData(m_Shape->GetSimulationFilterData());
    auto it = std::lower_bound(m_IgnoreSet.begin(), m_IgnoreSet.end(), &other);
    bool present = it != m_IgnoreSet.end() && *it == &other;
    if (ignore && !present)
        m_IgnoreSet.insert(it, &other);
    else if (!ignore && present)
        m_IgnoreSet.erase(it);
}

bool Collider::IsIgnoring(const Collider& other) const
{
    return std::binary_search(m_IgnoreSet.begin(), m_IgnoreSet.end(), const_cast<Collider*>(&other));
}

void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    AutoSyncPhysicsTransforms();
    if (m_Shape == nullptr)
    {
        center = GetTransform().GetPosition();
        extents = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    PhysicsKit::Vec3 lower, upper;
    m_Shape->GetWorldBounds(lower, upper);
    center = (FromKit(lower) + FromKit(upper)) * 0.5f;
    extents = (FromKit(upper) - FromKit(lower)) * 0.5f;
}

Vector3f Collider::ClosestPointOnBounds(const Vector3f& point, float& squaredDistance) const
{
    Vector3f center, extents;
    GetBounds(center, extents);
    if (m_Shape == nullptr)
    {
        squaredDistance = SqrMagnitude(point - center);
        return center;
    }
    Vector3f closest(std::clamp(point.x, center.x - extents.x, center.x + extents.x),
                     std::clamp(point.y, center.y - extents.y, center.y + extents.y),
                     std::clamp(point.z, center.z - extents.z, center.z + extents.z));
    squaredDistance = SqrMagnitude(closest - point);
    return squaredDistance > 0.0f ? closest : point;
}

bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                       RaycastHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    AutoSyncPhysicsTransforms();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (m_Shape == nullptr || scene == nullptr)
        return false;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    std::vector<PhysicsKit::QueryHit> hits;
    const PhysicsKit::Shape* own = m_Shape;
    scene->Raycast(
        ToKit(origin), ToKit(direction), std::isinf(maxDistance) ? 3.4028235e38f : maxDistance,
        manager != nullptr && manager->GetQueriesHitBackfaces(),
        [own](const PhysicsKit::Shape& shape) { return &shape == own; }, hits);
    if (hits.empty() || !(hits[0].distance > 0.0f))
        return false;
    hit.point = FromKit(hits[0].point);
    hit.normal = FromKit(hits[0].normal);
    hit.distance = hits[0].distance;
    hit.faceIndex = hits[0].faceIndex;
    hit.collider = const_cast<Collider*>(this);
    return true;
}
