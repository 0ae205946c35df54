// The box, sphere and capsule colliders: sizes from their fields and the transform's scale.
#include <algorithm>
#include <cmath>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/CapsuleCollider.h"
#include "Modules/Physics/PhysicsBodies.h"
#include "Modules/Physics/SphereCollider.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kMinimumHalfExtent = 1.1920929e-7f;
constexpr float kMinimumSize = 1e-5f;

Vector3f ScaleOf(const Collider& collider, const Vector3f& extra)
{
    return Scale(collider.GetTransform().GetLossyScale(), extra);
}

void PoseAtCenter(const Collider& collider, const Vector3f& center, Vector3f& position, Quaternionf& rotation)
{
    const Transform& transform = collider.GetTransform();
    position = transform.TransformPoint(center);
    rotation = transform.GetRotation();
}

constexpr const char* kBoxNegativeScaleMessage =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive "
    "and is likely to give "
    "unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex "
    "MeshCollider.";

bool Differs(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}
} // namespace

// Box.

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Size(1.0f, 1.0f, 1.0f), m_Center(0.0f, 0.0f, 0.0f)
{
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(1))
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size");
    }
    transfer.Transfer(m_Center, "m_Center");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f BoxCollider::GetWorldHalfExtents(const Vector3f& extraScale) const
{
    Vector3f s = ScaleOf(*this, extraScale);
    Vector3f h(m_Size.x * s.x * 0.5f, m_Size.y * s.y * 0.5f, m_Size.z * s.z * 0.5f);
    UnqueueColliderMessages(*this);
    if (GetShape() != nullptr && (h.x < 0.0f || h.y < 0.0f || h.z < 0.0f))
        QueueColliderMessage(*this, kBoxNegativeScaleMessage, true);
    for (float* value : {&h.x, &h.y, &h.z})
    {
        *value = std::fabs(*value);
        if (!(*value >= kMinimumHalfExtent))
            *value = kMinimumHalfExtent;
    }
    return h;
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

void BoxCollider::CalculateShapePose(Vector3f& position, Quaternionf& rotation) const
{
    PoseAtCenter(*this, m_Center, position, rotation);
}

void BoxCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    Vector3f h = GetWorldHalfExtents(Vector3f(1.0f, 1.0f, 1.0f));
    CreateWithGeometry(PhysicsKit::Geometry::Box(PhysicsKit::Vec3{h.x, h.y, h.z}), ignore);
}

void BoxCollider::ScaleChanged()
{
    Vector3f h = GetWorldHalfExtents(Vector3f(1.0f, 1.0f, 1.0f));
    UpdateGeometry(PhysicsKit::Geometry::Box(PhysicsKit::Vec3{h.x, h.y, h.z}));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (Differs(size, m_Size))
        m_Size = size;
    ScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (Differs(center, m_Center))
        m_Center = center;
    TransformChanged(true);
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// Sphere.

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

float SphereCollider::GetScaledRadius(const Vector3f& extraScale) const
{
    Vector3f s = ScaleOf(*this, extraScale);
    float r = m_Radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    r = std::fabs(r);
    return r >= kMinimumSize ? r : kMinimumSize;
}

void SphereCollider::CalculateShapePose(Vector3f& position, Quaternionf& rotation) const
{
    PoseAtCenter(*this, m_Center, position, rotation);
}

void SphereCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    CreateWithGeometry(PhysicsKit::Geometry::Sphere(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))), ignore);
}

void SphereCollider::ScaleChanged()
{
    UpdateGeometry(PhysicsKit::Geometry::Sphere(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))));
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    TransformChanged(true);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// Capsule.

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction", 0x800000);
    transfer.Transfer(m_Center, "m_Center");
    if constexpr (TransferFunction::IsReading())
        m_Direction = std::clamp(m_Direction, 0, 2);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::GetScaledRadiusAndHeight(const Vector3f& extraScale, float& radius, float& length) const
{
    Vector3f s = ScaleOf(*this, extraScale);
    const float axes[3] = {s.x, s.y, s.z};
    int d = m_Direction;
    float r = m_Radius * std::max(std::fabs(axes[(d + 1) % 3]), std::fabs(axes[(d + 2) % 3]));
    float height = std::fabs(m_Height * axes[d]);
    float l = (height >= kMinimumSize ? height : kMinimumSize) - 2.0f * r;
    radius = r >= kMinimumSize ? r : kMinimumSize;
    length = l >= kMinimumSize ? l : kMinimumSize;
}

void CapsuleCollider::CalculateShapePose(Vector3f& position, Quaternionf& rotation) const
{
    PoseAtCenter(*this, m_Center, position, rotation);
}

static PhysicsKit::Geometry CapsuleGeometry(const CapsuleCollider& capsule)
{
    float radius = 0.0f, length = 0.0f;
    capsule.GetScaledRadiusAndHeight(Vector3f(1.0f, 1.0f, 1.0f), radius, length);
    return PhysicsKit::Geometry::Capsule(radius, length * 0.5f, capsule.GetDirection());
}

void CapsuleCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    CreateWithGeometry(CapsuleGeometry(*this), ignore);
}

void CapsuleCollider::ScaleChanged()
{
    UpdateGeometry(CapsuleGeometry(*this));
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    ScaleChanged();
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = std::clamp(direction, 0, 2);
    ScaleChanged();
    TransformChanged(true);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    TransformChanged(true);
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}
