// The character controller component over the kit's capsule controller.
#include "Modules/Physics/CharacterController.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsMessages.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Platform/Kits/Physics/PhysicsKitController.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kControllerDegreesToRadians = 2.0f * 3.1415927f / 360.0f;
constexpr const char* kMessageInvalidController =
    "CharacterController: the controller's settings are invalid; none is made.";
} // namespace

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Height(2.0f), m_Radius(0.3f), m_SlopeLimit(45.0f), m_StepOffset(0.3f),
      m_SkinWidth(0.08f), m_MinMoveDistance(0.001f), m_Center(0.0f, 0.0f, 0.0f), m_Controller(nullptr),
      m_DetectCollisions(true), m_VerticalSpeed(0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_CollisionFlags(0)
{
}

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(1))
        m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_SkinWidth = 0.08f;
    m_MinMoveDistance = 0.001f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::GetScaledRadiusAndHeight(float& radius, float& height) const
{
    Vector3f s = GetTransform().GetLossyScale();
    float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    float h = std::max(std::fabs(m_Height * s.y), 1e-5f) - 2.0f * r;
    radius = std::max(r, 1e-5f);
    height = std::max(h, 1e-5f);
}

void CharacterController::Create(const Rigidbody*)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // A refused controller leaves none: the old one goes first.
    Cleanup();
    if (scene == nullptr)
        return;
    PhysicsKit::ControllerDesc desc;
    desc.position = ToKit(GetTransform().TransformPoint(m_Center));
    GetScaledRadiusAndHeight(desc.radius, desc.height);
    desc.stepOffset = m_StepOffset;
    desc.slopeLimitCos = std::max(std::cos(m_SlopeLimit * kControllerDegreesToRadians), 0.0f);
    desc.contactOffset = m_SkinWidth;
    desc.material = GetDefaultKitMaterial();
    if (!desc.IsValid())
    {
        ErrorStringObject(kMessageInvalidController, GetInstanceID());
        return;
    }
    m_Controller = PhysicsKit::Controller::Create(*scene, desc);
    if (m_Controller == nullptr)
        return;
    m_Shape = m_Controller->GetShape();
    m_Shape->userData = this;
    uintptr_t address = reinterpret_cast<uintptr_t>(this);
    PhysicsKit::FilterData simulation;
    simulation.word0 = PhysicsReportBits(GetGameObject().GetSupportedMessages()) | GetGameObject().GetLayer();
    simulation.word1 = static_cast<uint32_t>(address);
    simulation.word3 = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    simulation.word2 = kFilterKindDynamic | (m_DetectCollisions ? 0u : kFilterKindContactsOff);
    PhysicsKit::FilterData query = simulation;
    query.word2 = 0;
    m_Shape->SetSimulationFilterData(simulation);
    m_Shape->SetQueryFilterData(query);
}

void CharacterController::Cleanup()
{
    if (m_Controller == nullptr)
        return;
    m_Controller->Release();
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::ScaleChanged()
{
    if (m_Controller == nullptr)
        return;
    float radius = 0.0f, height = 0.0f;
    GetScaledRadiusAndHeight(radius, height);
    m_Controller->SetSize(radius, height);
}

void CharacterController::TransformChanged(bool)
{
    if (m_Controller != nullptr)
        m_Controller->SetPosition(ToKit(GetTransform().TransformPoint(m_Center)));
}

void CharacterController::SetIsTrigger(bool trigger)
{
    // A controller's capsule is never a trigger; the field is kept.
    m_IsTrigger = trigger;
}

bool CharacterController::BlocksMove(const PhysicsKit::Shape& shape) const
{
    if (&shape == m_Shape)
        return false;
    const PhysicsKit::FilterData& own = m_Shape->GetQueryFilterData();
    const PhysicsKit::FilterData& other = shape.GetQueryFilterData();
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr && manager->GetIgnoreLayerCollision(static_cast<int>(own.word0 & 0xFF),
                                                               static_cast<int>(other.word0 & 0xFF)))
        return false;
    const Collider* collider = Collider::ColliderFromFilterWords(other.word1, other.word3);
    if (collider == nullptr)
        return true;
    if (IsIgnoring(*collider))
        return false;
    // Another controller blocks unless the layers or the pair say otherwise; any other collider on this
    // game object or below it never blocks.
    if (collider->Is<CharacterController>())
        return true;
    const Transform* ownTransform = &GetTransform();
    for (const Transform* t = &collider->GetTransform(); t != nullptr; t = t->GetParent())
        if (t == ownTransform)
            return false;
    return true;
}

int CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    AutoSyncPhysicsTransforms();
    const Vector3f before = FromKit(m_Controller->GetPosition());
    std::vector<PhysicsKit::ControllerHit> hits;
    PhysicsKit::QueryFilter filter = [this](const PhysicsKit::Shape& shape) { return BlocksMove(shape); };
    const int flags =
        static_cast<int>(m_Controller->Move(ToKit(displacement), m_MinMoveDistance, filter, hits));
    const Vector3f p0 = GetTransform().GetPosition();
    // Hits are only worth a record when some component of the game object listens.
    if (GetGameObjectPtr() != nullptr && GetGameObject().WillHandleMessage(kOnControllerColliderHit))
    {
        // The records are made before any handler runs: a handler may release shapes.
        std::vector<ControllerColliderHit> records(hits.size());
        for (size_t i = 0; i < hits.size(); ++i)
        {
            records[i].controller = this;
            records[i].collider = static_cast<Collider*>(hits[i].shape->userData);
            records[i].point = FromKit(hits[i].point);
            records[i].normal = FromKit(hits[i].normal);
            records[i].moveDirection = FromKit(hits[i].direction);
            records[i].moveLength = hits[i].length;
        }
        DisallowedOperationsScope scope(kDisallowImmediateDestroy);
        for (ControllerColliderHit& record : records)
        {
            MessageData data;
            data.SetPointer(&record, kOnControllerColliderHit.parameterType);
            GetGameObject().SendMessageToComponents(kOnControllerColliderHit, data);
            // A handler that disabled the controller ends the move here: nothing else is written.
            if (m_Controller == nullptr)
                return flags;
        }
    }
    m_CollisionFlags = flags;
    if ((flags & PhysicsKit::kControllerDown) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    // A handler that moved the Transform wins over the move.
    const Vector3f now = GetTransform().GetPosition();
    const Vector3f offset = GetTransform().TransformPoint(m_Center) - now;
    const Vector3f after = now == p0 ? FromKit(m_Controller->GetPosition()) : now + offset;
    const float inverseDelta = TimeManagerExists() ? GetTimeManager().GetCurrentInverseDeltaTime() : 0.0f;
    m_Velocity = (after - before) * inverseDelta;
    GetTransform().SetPosition(after - offset);
    return m_CollisionFlags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    float dt = TimeManagerExists() ? GetTimeManager().GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    float gravity = manager != nullptr ? manager->GetGravity().y : -9.81f;
    m_VerticalSpeed = IsGrounded() ? gravity * dt : m_VerticalSpeed + gravity * dt;
    Move(Vector3f(speed.x * dt, m_VerticalSpeed * dt, speed.z * dt));
    if (IsGrounded())
        m_VerticalSpeed = 0.0f;
    return IsGrounded();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ScaleChanged();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    TransformChanged(true);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_Controller != nullptr)
        m_Controller->SetSlopeLimitCos(std::max(std::cos(degrees * kControllerDegreesToRadians), 0.0f));
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->SetStepOffset(offset);
}

void CharacterController::SetSkinWidth(float width)
{
    m_SkinWidth = width;
    if (m_Controller != nullptr)
        m_Controller->SetContactOffset(width);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    SetDisableCollisions(!detect);
}
