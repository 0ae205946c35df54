// Box, circle, capsule and edge colliders: stored geometry, defaults, consistency rules and the shapes.
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_common.h>
#include <box2d/b2_polygon_shape.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Physics2D/Box2D/CapsuleShape2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/SpriteRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

using namespace Physics2D;

namespace
{
// Version 1 of the box and circle stored the offset as "m_Center"; a non-finite one becomes zero.
template <class TransferFunction> void ReadOldCenter(TransferFunction& transfer, Vector2f& offset)
{
    if constexpr (TransferFunction::IsSafeReadTransfer())
    {
        if (transfer.IsVersionAtMost(1))
        {
            Vector2f center = offset;
            transfer.Transfer(center, "m_Center");
            if (transfer.DidReadLastField())
                offset = IsFinite(center) ? center : Vector2f();
        }
    }
}

constexpr float kWeldDistanceSquared = 6.25e-6f;
constexpr float kEdgePointDistanceSquared = 5.0249997e-5f;

b2Vec2 Map(const Matrix4x4f& pose, float x, float y)
{
    const Vector3f point = pose.MultiplyPoint3(Vector3f(x, y, 0.0f));
    return b2Vec2(point.x, point.y);
}

} // namespace

bool IsValidConvexPolygon(const b2Vec2* points, int count, float weldDistanceSquared)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 welded[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        bool unique = true;
        for (int j = 0; j < n; ++j)
            unique = unique && b2DistanceSquared(points[i], welded[j]) >= weldDistanceSquared;
        if (unique)
            welded[n++] = points[i];
    }
    if (n < 3)
        return false;
    // Gift wrapping, as the library builds its hull.
    int rightmost = 0;
    for (int i = 1; i < n; ++i)
    {
        if (welded[i].x > welded[rightmost].x ||
            (welded[i].x == welded[rightmost].x && welded[i].y < welded[rightmost].y))
            rightmost = i;
    }
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int current = rightmost;
    for (;;)
    {
        if (m == b2_maxPolygonVertices)
            return false;
        hull[m++] = current;
        int next = 0;
        for (int j = 1; j < n; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const b2Vec2 r = welded[next] - welded[current];
            const b2Vec2 v = welded[j] - welded[current];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (next == rightmost)
            break;
    }
    if (m < 3)
        return false;
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
        area += b2Cross(welded[hull[i]], welded[hull[(i + 1) % m]]);
    return 0.5f * area > kEpsilon;
}

float PolygonSkinRadius(float edgeRadius)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return edgeRadius + (settings != nullptr ? settings->GetDefaultContactOffset() : b2_polygonRadius);
}

bool GetRendererLocalBounds2D(const Velmo::Component& component, AABB& bounds)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    if (const SpriteRenderer* sprite = gameObject->QueryComponent<SpriteRenderer>())
    {
        bounds = sprite->GetSpriteBounds();
        return true;
    }
    if (const Renderer* renderer = gameObject->QueryComponent<Renderer>())
    {
        bounds = renderer->ComputeLocalBounds();
        return true;
    }
    return false;
}

// Box.

BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    BoxCollider2D::Reset();
}
BoxCollider2D::~BoxCollider2D() = default;

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_AutoTiling = false;
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFinite(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    m_Size.x = std::max(m_Size.x, 0.0001f);
    m_Size.y = std::max(m_Size.y, 0.0001f);
    m_EdgeRadius = std::isfinite(m_EdgeRadius) ? std::clamp(m_EdgeRadius, 0.0f, 1000000.0f) : 0.0f;
}

bool BoxCollider2D::CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive())
        return false;
    const float hw = 0.5f * m_Size.x;
    const float hh = 0.5f * m_Size.y;
    const b2Vec2 corners[4] = {Map(relativePose, m_Offset.x - hw, m_Offset.y - hh),
                               Map(relativePose, m_Offset.x + hw, m_Offset.y - hh),
                               Map(relativePose, m_Offset.x + hw, m_Offset.y + hh),
                               Map(relativePose, m_Offset.x - hw, m_Offset.y + hh)};
    if (!IsValidConvexPolygon(corners, 4, kWeldDistanceSquared))
    {
        SetShapeInvalid();
        return false;
    }
    b2PolygonShape* polygon = new b2PolygonShape;
    polygon->Set(corners, 4);
    polygon->m_radius = PolygonSkinRadius(m_EdgeRadius);
    shapes.Add(polygon);
    return true;
}

void BoxCollider2D::SmartReset()
{
    AABB bounds;
    if (!GetRendererLocalBounds2D(*this, bounds))
        return;
    if (const SpriteRenderer* sprite = GetGameObject().QueryComponent<SpriteRenderer>())
    {
        const SpriteTilingProperty property = sprite->GetTilingProperty();
        if (property != m_SpriteTilingProperty)
            m_SpriteTilingProperty = property;
    }
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    SetOffset(Vector2f(c.x, c.y));
    SetSize(Vector2f(2.0f * e.x, 2.0f * e.y));
}

void BoxCollider2D::SetSpriteTilingProperty(const SpriteTilingProperty* property)
{
    if (UpdateCachedSpriteTiling(m_SpriteTilingProperty, property) && m_AutoTiling)
        Recreate(nullptr);
}

void BoxCollider2D::SetAutoTiling(bool autoTiling)
{
    if (m_AutoTiling == autoTiling)
        return;
    m_AutoTiling = autoTiling;
    Recreate(nullptr);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (!IsFinite(size))
        return;
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    if (dx * dx + dy * dy <= 1e-10f)
        return;
    m_Size = Vector2f(std::max(size.x, 0.0001f), std::max(size.y, 0.0001f));
    Recreate(nullptr);
}

void BoxCollider2D::SetPolygon(const std::vector<std::vector<Vector2f>>& paths)
{
    Vector2f low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector2f high(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    bool any = false;
    for (const std::vector<Vector2f>& path : paths)
    {
        for (const Vector2f& point : path)
        {
            if (!IsFinite(point))
                continue;
            low = Vector2f(std::min(low.x, point.x), std::min(low.y, point.y));
            high = Vector2f(std::max(high.x, point.x), std::max(high.y, point.y));
            any = true;
        }
    }
    if (!any)
        return;
    SetOffset(Vector2f(0.5f * (low.x + high.x), 0.5f * (low.y + high.y)));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

void BoxCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = std::isfinite(radius) ? std::clamp(radius, 0.0f, 1000000.0f) : 0.0f;
    Recreate(nullptr);
}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty",
                      kObjectReferenceFlag | kHideInEditorMask | 0x10);
    transfer.Transfer(m_AutoTiling, "m_AutoTiling", kObjectReferenceFlag);
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size", kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    ReadOldCenter(transfer, m_Offset);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

// Circle.

CircleCollider2D::CircleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    CircleCollider2D::Reset();
}
CircleCollider2D::~CircleCollider2D() = default;

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampFloat(m_Radius, 0.0001f, 1000000.0f);
}

bool CircleCollider2D::CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive())
        return false;
    const Vector3f scale = static_cast<Transform*>(GetGameObject().GetTransformComponent())->GetLossyScale();
    const float radius =
        ClampFloat(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)), 0.0001f, 1000000.0f);
    b2CircleShape* circle = new b2CircleShape;
    circle->m_p = Map(relativePose, m_Offset.x, m_Offset.y);
    circle->m_radius = radius;
    shapes.Add(circle);
    return true;
}

void CircleCollider2D::SmartReset()
{
    AABB bounds;
    if (!GetRendererLocalBounds2D(*this, bounds))
        return;
    SetOffset(Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
    SetRadius(std::max(bounds.GetExtent().x, bounds.GetExtent().y));
}

void CircleCollider2D::SetRadius(float radius)
{
    m_Radius = ClampFloat(radius, 0.0001f, 1000000.0f);
    Recreate(nullptr);
}

template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Radius, "m_Radius");
    ReadOldCenter(transfer, m_Offset);
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

// Capsule.

CapsuleCollider2D::CapsuleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    CapsuleCollider2D::Reset();
}
CapsuleCollider2D::~CapsuleCollider2D() = default;

void CapsuleCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(0.5f, 1.0f);
    m_Direction = kCapsuleVertical2D;
}

void CapsuleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsFinite(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    m_Size.x = std::max(m_Size.x, 0.0001f);
    m_Size.y = std::max(m_Size.y, 0.0001f);
    if (m_Direction != kCapsuleVertical2D && m_Direction != kCapsuleHorizontal2D)
        m_Direction = kCapsuleVertical2D;
}

bool CapsuleCollider2D::CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive())
        return false;
    const float hx = 0.5f * m_Size.x;
    const float hy = 0.5f * m_Size.y;
    const b2Vec2 left = Map(relativePose, m_Offset.x - hx, m_Offset.y);
    const b2Vec2 right = Map(relativePose, m_Offset.x + hx, m_Offset.y);
    const b2Vec2 bottom = Map(relativePose, m_Offset.x, m_Offset.y - hy);
    const b2Vec2 top = Map(relativePose, m_Offset.x, m_Offset.y + hy);
    float width = b2Distance(left, right);
    float height = b2Distance(bottom, top);
    width = width < kEpsilon ? 0.0f : width;
    height = height < kEpsilon ? 0.0f : height;
    const bool horizontal = m_Direction == kCapsuleHorizontal2D;
    const float radius = 0.5f * (horizontal ? height : width);
    if (radius * radius < 6.25e-6f)
    {
        SetShapeInvalid();
        return false;
    }
    const float length = horizontal ? width : height;
    const float across = horizontal ? height : width;
    const float a = length > across ? radius : (length - 0.0001f) * 0.5f;
    const b2Vec2 start = horizontal ? left : bottom;
    const b2Vec2 end = horizontal ? right : top;
    b2Vec2 axis = end - start;
    if (length > 0.0f)
        axis *= 1.0f / length;
    CapsuleShape2D* capsule = new CapsuleShape2D;
    capsule->Set(start + a * axis, end - a * axis, radius);
    shapes.Add(capsule);
    return true;
}

void CapsuleCollider2D::SmartReset()
{
    AABB bounds;
    if (!GetRendererLocalBounds2D(*this, bounds))
        return;
    SetOffset(Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
    SetSize(Vector2f(2.0f * bounds.GetExtent().x, 2.0f * bounds.GetExtent().y));
}

void CapsuleCollider2D::SetSize(const Vector2f& size)
{
    if (!IsFinite(size))
        return;
    m_Size = Vector2f(std::max(size.x, 0.0001f), std::max(size.y, 0.0001f));
    Recreate(nullptr);
}

void CapsuleCollider2D::SetDirection(int32_t direction)
{
    m_Direction = direction == kCapsuleHorizontal2D ? kCapsuleHorizontal2D : kCapsuleVertical2D;
    Recreate(nullptr);
}

template <class TransferFunction> void CapsuleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Size, "m_Size", kTransferUsingFlowMappingStyle);
    transfer.Transfer(m_Direction, "m_Direction");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider2D)

// Edge.

EdgeCollider2D::EdgeCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    EdgeCollider2D::Reset();
}
EdgeCollider2D::~EdgeCollider2D() = default;

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_EdgeRadius = 0.0f;
    m_Points = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_EdgeRadius = std::isfinite(m_EdgeRadius) ? std::clamp(m_EdgeRadius, 0.0f, 1000000.0f) : 0.0f;
    for (Vector2f& point : m_Points)
    {
        if (!IsFinite(point))
            point = Vector2f();
    }
}

void EdgeCollider2D::SmartReset()
{
    AABB bounds;
    if (!GetRendererLocalBounds2D(*this, bounds))
        return;
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    if (e.x < 5.0249997e-5f)
    {
        const Vector2f defaults[2] = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
        SetPoints(defaults, 2);
        return;
    }
    const Vector2f points[2] = {Vector2f(c.x - e.x, c.y), Vector2f(c.x + e.x, c.y)};
    SetPoints(points, 2);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    for (Vector2f& point : m_Points)
    {
        if (!IsFinite(point))
            point = Vector2f();
    }
    Recreate(nullptr);
    return true;
}

void EdgeCollider2D::SetPolygon(const std::vector<std::vector<Vector2f>>& paths)
{
    if (!paths.empty())
        SetPoints(paths[0].data(), static_cast<int>(paths[0].size()));
}

void EdgeCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = std::isfinite(radius) ? std::clamp(radius, 0.0f, 1000000.0f) : 0.0f;
    Recreate(nullptr);
}

bool EdgeCollider2D::CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive())
        return false;
    if (m_Points.size() < 2)
    {
        SetShapeInvalid();
        return false;
    }
    std::vector<b2Vec2> kept;
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const b2Vec2 mapped = Map(relativePose, point.x + m_Offset.x, point.y + m_Offset.y);
        if (!std::isfinite(mapped.x) || !std::isfinite(mapped.y))
            continue;
        if (kept.empty() || b2DistanceSquared(mapped, kept.back()) > kEdgePointDistanceSquared)
            kept.push_back(mapped);
    }
    if (kept.size() < 2)
    {
        SetShapeInvalid();
        return false;
    }
    // Box2D's chains collide on one side only: one chain each way, ghost vertices extrapolated at the
    // open ends so both ends stay smooth.
    const float radius = PolygonSkinRadius(m_EdgeRadius);
    for (int direction = 0; direction < 2; ++direction)
    {
        if (direction == 1)
            std::reverse(kept.begin(), kept.end());
        const b2Vec2 previous = kept[0] + (kept[0] - kept[1]);
        const b2Vec2 next = kept.back() + (kept.back() - kept[kept.size() - 2]);
        b2ChainShape* chain = new b2ChainShape;
        chain->CreateChain(kept.data(), static_cast<int32>(kept.size()), previous, next);
        chain->m_radius = radius;
        shapes.Add(chain);
    }
    return true;
}

template <class TransferFunction> void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    transfer.Transfer(m_Points, "m_Points");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)
