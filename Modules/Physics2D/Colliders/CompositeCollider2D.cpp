#include "Modules/Physics2D/Colliders/CompositeCollider2D.h"
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <algorithm>
#include <cmath>
#include "Modules/Physics2D/Colliders/ClipperPaths2D.h"
#include "Modules/Physics2D/Colliders/PolygonDecomposition2D.h"
#include "Modules/Physics2D/Colliders/PrimitiveColliders2D.h"
#include "Modules/Physics2D/Physics2DUtility.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ClipperLib::Paths ToClipper(const std::vector<std::vector<ClipperPoint2D>>& paths)
{
    ClipperLib::Paths out;
    for (const std::vector<ClipperPoint2D>& path : paths)
    {
        ClipperLib::Path converted;
        for (const ClipperPoint2D& p : path)
            converted.push_back(ClipperLib::IntPoint(p.X, p.Y));
        out.push_back(std::move(converted));
    }
    return out;
}

std::vector<std::vector<ClipperPoint2D>> FromClipper(const ClipperLib::Paths& paths)
{
    std::vector<std::vector<ClipperPoint2D>> out;
    for (const ClipperLib::Path& path : paths)
    {
        std::vector<ClipperPoint2D> converted;
        for (const ClipperLib::IntPoint& p : path)
            converted.push_back(ClipperPoint2D{p.X, p.Y});
        out.push_back(std::move(converted));
    }
    return out;
}
} // namespace

template <class TransferFunction> void ClipperPoint2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(X, "X");
    transfer.Transfer(Y, "Y");
}

template <class TransferFunction> void SubCollider2D::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Collider, "m_Collider");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ColliderPaths, "m_ColliderPaths");
    transfer.Align();
}

CompositeCollider2D::CompositeCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    CompositeCollider2D::Reset();
}

CompositeCollider2D::~CompositeCollider2D() = default;

void CompositeCollider2D::Reset()
{
    Super::Reset();
    m_GeometryType = kCompositeOutlines2D;
    m_GenerationType = kCompositeSynchronous2D;
    m_EdgeRadius = 0.0f;
    m_ColliderPaths.clear();
    m_CompositePaths.Clear();
    m_VertexDistance = 0.0005f;
}

void CompositeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GeometryType != kCompositeOutlines2D && m_GeometryType != kCompositePolygons2D)
        m_GeometryType = kCompositeOutlines2D;
    if (m_GenerationType != kCompositeSynchronous2D && m_GenerationType != kCompositeManual2D)
        m_GenerationType = kCompositeSynchronous2D;
    m_EdgeRadius = std::isfinite(m_EdgeRadius) ? std::clamp(m_EdgeRadius, 0.0f, Physics2D::kLimit) : 0.0f;
    m_VertexDistance = Physics2D::ClampFloat(m_VertexDistance, 0.0005f, Physics2D::kLimit);
    for (std::vector<Vector2f>& path : m_CompositePaths.m_Paths)
    {
        for (Vector2f& point : path)
        {
            if (!IsFinite(point))
                point = Vector2f();
        }
    }
}

void CompositeCollider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (mode == 0 || (mode & 16) != 0)
        m_Regenerate = true;
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() &&
        (mode == 0 || (mode & 4) != 0))
    {
        m_Released = false;
        CollectMembers();
    }
    Super::AwakeFromLoad(mode);
}

void CompositeCollider2D::CollectMembers()
{
    // Every collider below (not under another composite) that joins hands its geometry over while the
    // composite waits; then the composite builds once.
    m_Suspended = true;
    std::vector<Transform*> stack = {&Physics2D::TransformOf(*this)};
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        GameObject& gameObject = transform->GetGameObject();
        if (!gameObject.IsActiveInHierarchy())
            continue;
        const CompositeCollider2D* other = gameObject.QueryComponent<CompositeCollider2D>();
        if (other != nullptr && other != this)
            continue;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Collider2D* collider = ObjectDynamicCast<Collider2D>(gameObject.GetComponentAtIndex(i));
            if (collider == nullptr || collider == this || collider->Is<CompositeCollider2D>() ||
                !collider->GetEnabled() || collider->GetCompositeUsage() == 0 ||
                !collider->GetUsedByComposite())
                continue;
            collider->SetComposite(this);
            collider->Recreate(nullptr);
        }
        for (int i = 0; i < transform->GetChildCount(); ++i)
            stack.push_back(transform->GetChild(i));
    }
    m_Suspended = false;
    m_Regenerate = true;
}

void CompositeCollider2D::ReleaseMembers()
{
    std::vector<SubCollider2D> members;
    members.swap(m_ColliderPaths);
    m_Regenerate = true;
    for (const SubCollider2D& entry : members)
    {
        Collider2D* member = entry.m_Collider;
        if (member == nullptr || member->GetComposite() != this)
            continue;
        member->SetComposite(nullptr);
        // It gets its own fixtures back (unless it is going away with the composite).
        if (member->GetGameObjectPtr() != nullptr && member->GetGameObject().IsActiveInHierarchy() &&
            member->GetEnabled())
        {
            member->DestroyFixtures(kColliderRebuild2D, false);
            member->CreateFixtures(nullptr);
        }
    }
}

void CompositeCollider2D::Deactivate(DeactivateOperation operation)
{
    m_Released = true;
    ReleaseMembers();
    Super::Deactivate(operation);
}

SubCollider2D& CompositeCollider2D::EntryOf(Collider2D& member)
{
    for (SubCollider2D& entry : m_ColliderPaths)
    {
        if (entry.m_Collider.GetInstanceID() == member.GetInstanceID())
            return entry;
    }
    m_ColliderPaths.emplace_back();
    m_ColliderPaths.back().m_Collider = &member;
    return m_ColliderPaths.back();
}

bool CompositeCollider2D::HasMember(const Collider2D& member) const
{
    return std::any_of(m_ColliderPaths.begin(), m_ColliderPaths.end(),
                       [&](const SubCollider2D& entry)
                       { return entry.m_Collider.GetInstanceID() == member.GetInstanceID(); });
}

void CompositeCollider2D::MemberChanged()
{
    m_Regenerate = true;
    if (!m_Suspended)
        Recreate(nullptr);
}

void CompositeCollider2D::RegisterShapes(Collider2D& member, const ColliderShapes2D& shapes)
{
    SubCollider2D& entry = EntryOf(member);
    ClipperLib::Paths subjects;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        if (shapes[i]->GetType() != b2Shape::e_polygon)
            continue;
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shapes[i]);
        ClipperLib::Path path;
        for (int v = 0; v < polygon->m_count; ++v)
            path.push_back(ClipperLib::IntPoint(ToClipperCoordinate2D(polygon->m_vertices[v].x),
                                                ToClipperCoordinate2D(polygon->m_vertices[v].y)));
        subjects.push_back(std::move(path));
    }
    ClipperLib::Paths merged;
    UnionClipperPaths2D(subjects, merged, ClipperLib::pftNonZero, false);
    entry.m_ColliderPaths = FromClipper(merged);
    MemberChanged();
}

void CompositeCollider2D::RegisterPaths(Collider2D& member, const std::vector<std::vector<Vector2f>>& paths)
{
    SubCollider2D& entry = EntryOf(member);
    ClipperLib::Paths converted;
    ToClipperPaths2D(paths, converted, Matrix4x4f::identity, Vector2f());
    if (converted.size() >= 2)
    {
        ClipperLib::Paths merged;
        UnionClipperPaths2D(converted, merged, ClipperLib::pftEvenOdd, false);
        converted.swap(merged);
    }
    entry.m_ColliderPaths = FromClipper(converted);
    MemberChanged();
}

void CompositeCollider2D::RemoveMember(Collider2D& member)
{
    auto found = std::find_if(m_ColliderPaths.begin(), m_ColliderPaths.end(),
                              [&](const SubCollider2D& entry)
                              { return entry.m_Collider.GetInstanceID() == member.GetInstanceID(); });
    if (found == m_ColliderPaths.end())
        return;
    m_ColliderPaths.erase(found);
    MemberChanged();
}

void CompositeCollider2D::Recreate(Rigidbody2D* excluded)
{
    if (m_GenerationType == kCompositeManual2D)
        return;
    Super::Recreate(excluded);
}

void CompositeCollider2D::GenerateGeometry()
{
    m_Regenerate = true;
    Super::Recreate(nullptr);
}

void CompositeCollider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    if (dx * dx + dy * dy > 1e-10f)
        m_Regenerate = true;
    Super::SetOffset(offset);
}

void CompositeCollider2D::SetGeometryType(int32_t type)
{
    m_GeometryType = type == kCompositePolygons2D ? type : kCompositeOutlines2D;
    Recreate(nullptr);
}

void CompositeCollider2D::SetVertexDistance(float distance)
{
    m_VertexDistance = Physics2D::ClampFloat(distance, 0.0005f, Physics2D::kLimit);
    m_Regenerate = true;
    Recreate(nullptr);
}

bool CompositeCollider2D::CreateShapes(ColliderShapes2D& shapes, const Matrix4x4f& relativePose)
{
    if (!IsGameObjectActive())
        return false;
    if (m_Regenerate)
    {
        m_CompositePaths.Clear();
        m_Regenerate = false;
        ClipperLib::Paths all;
        for (const SubCollider2D& entry : m_ColliderPaths)
        {
            ClipperLib::Paths paths = ToClipper(entry.m_ColliderPaths);
            all.insert(all.end(), paths.begin(), paths.end());
        }
        ClipperLib::Paths merged;
        if (all.empty() || !UnionClipperPaths2D(all, merged, ClipperLib::pftNonZero, false) || merged.empty())
            return false;
        const Vector3f origin = relativePose.MultiplyPoint3(Vector3f(m_Offset.x, m_Offset.y, 0.0f));
        FromClipperPaths2D(merged, m_CompositePaths.m_Paths, 1e-7f);
        for (std::vector<Vector2f>& path : m_CompositePaths.m_Paths)
        {
            for (Vector2f& point : path)
                point += Vector2f(origin.x, origin.y);
        }
    }
    if (m_CompositePaths.m_Paths.empty())
        return false;
    if (m_GeometryType == kCompositePolygons2D)
    {
        int error = 0;
        return CreatePolygonShapes2D(shapes, m_CompositePaths.m_Paths, Matrix4x4f::identity, Vector2f(),
                                     PolygonSkinRadius(0.0f), error, std::max(m_VertexDistance, 0.005f));
    }
    const float limit = std::max(m_VertexDistance * m_VertexDistance, 2.5e-5f);
    for (const std::vector<Vector2f>& path : m_CompositePaths.m_Paths)
    {
        if (path.size() < 3)
            continue;
        std::vector<b2Vec2> kept;
        for (const Vector2f& p : path)
        {
            const b2Vec2 point(p.x, p.y);
            if (!std::isfinite(point.x) || !std::isfinite(point.y))
                continue;
            if (kept.empty() || b2DistanceSquared(point, kept.back()) > limit)
                kept.push_back(point);
        }
        while (kept.size() >= 3 && b2DistanceSquared(kept.back(), kept.front()) <= limit)
            kept.pop_back();
        if (kept.size() < 3)
            continue;
        b2ChainShape* chain = new b2ChainShape;
        chain->CreateLoop(kept.data(), static_cast<int32>(kept.size()));
        chain->m_radius = PolygonSkinRadius(m_EdgeRadius);
        shapes.Add(chain);
    }
    return shapes.size() > 0;
}

template <class TransferFunction> void CompositeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ColliderPaths, "m_ColliderPaths");
        return;
    }
    else
    {
        transfer.Transfer(m_GeometryType, "m_GeometryType", kObjectReferenceFlag);
        transfer.Transfer(m_GenerationType, "m_GenerationType", kObjectReferenceFlag);
        transfer.Transfer(m_EdgeRadius, "m_EdgeRadius", kObjectReferenceFlag);
        transfer.Transfer(m_ColliderPaths, "m_ColliderPaths", kObjectReferenceFlag);
        transfer.Align();
        transfer.Transfer(m_CompositePaths, "m_CompositePaths", kObjectReferenceFlag);
        transfer.Transfer(m_VertexDistance, "m_VertexDistance", kObjectReferenceFlag);
    }
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(CompositeCollider2D)
