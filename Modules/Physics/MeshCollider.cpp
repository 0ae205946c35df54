// Mesh colliders and the per-mesh cache of cooked kit meshes.
#include "Modules/Physics/MeshCollider.h"
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/PhysicsConversions.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kInflateConvexMesh = kCookingInflateConvexMesh;
constexpr int kDefaultCookingOptions = 14;
constexpr float kMinimumSkinWidth = 1e-20f;
constexpr float kMaximumSkinWidth = 3.4028233e38f;

PhysicsMeshSnapshotProvider gProvider = nullptr;

struct CachedMeshes
{
    PhysicsKit::ConvexMesh* convex = nullptr;
    PhysicsKit::TriangleMesh* triangles = nullptr;
};
std::unordered_map<int, CachedMeshes> gCache;
} // namespace

void SetPhysicsMeshSnapshotProvider(PhysicsMeshSnapshotProvider provider)
{
    gProvider = provider;
}

bool GetPhysicsMeshSnapshot(const Mesh& mesh, PhysicsMeshSnapshot& out)
{
    return gProvider != nullptr && gProvider(mesh, out);
}

PhysicsKit::ConvexMesh* CollisionMeshCache::GetConvexMesh(const Mesh& mesh)
{
    CachedMeshes& cached = gCache[mesh.GetInstanceID()];
    if (cached.convex == nullptr)
        cached.convex = CookMeshConvex(mesh, false, 0.0f, nullptr, 0);
    return cached.convex;
}

PhysicsKit::TriangleMesh* CollisionMeshCache::GetTriangleMesh(const Mesh& mesh)
{
    CachedMeshes& cached = gCache[mesh.GetInstanceID()];
    if (cached.triangles == nullptr)
        cached.triangles = CookMeshTriangles(mesh, nullptr, 0);
    return cached.triangles;
}

void CollisionMeshCache::Invalidate(const Mesh& mesh)
{
    auto it = gCache.find(mesh.GetInstanceID());
    if (it == gCache.end())
        return;
    PhysicsKit::ReleaseConvexMesh(it->second.convex);
    PhysicsKit::ReleaseTriangleMesh(it->second.triangles);
    gCache.erase(it);
}

void CollisionMeshCache::Clear()
{
    for (auto& [id, cached] : gCache)
    {
        PhysicsKit::ReleaseConvexMesh(cached.convex);
        PhysicsKit::ReleaseTriangleMesh(cached.triangles);
    }
    gCache.clear();
}

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Convex(false), m_CookingOptions(kDefaultCookingOptions), m_SkinWidth(0.01f)
{
}

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Align();
        if (TransferFunction::IsSafeReadTransfer() && transfer.IsVersionAtMost(2))
        {
            bool inflate = false;
            transfer.Transfer(inflate, "m_InflateMesh");
            if (inflate)
                m_CookingOptions |= kInflateConvexMesh;
        }
        else
        {
            transfer.Transfer(m_CookingOptions, "m_CookingOptions", 0x800000);
        }
        transfer.Align();
        transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    }
    transfer.Transfer(m_Mesh, "m_Mesh");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::Reset()
{
    Super::Reset();
    m_Convex = false;
    m_CookingOptions = kDefaultCookingOptions;
    m_SkinWidth = 0.01f;
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = std::isnan(m_SkinWidth) ? kMinimumSkinWidth
                                          : std::clamp(m_SkinWidth, kMinimumSkinWidth, kMaximumSkinWidth);
}

void MeshCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    Mesh* mesh = m_Mesh.Get();
    if (mesh == nullptr)
        return;
    PhysicsKit::Geometry geometry;
    geometry.meshScale = ToKit(GetTransform().GetLossyScale());
    PhysicsKit::ConvexMesh* ownHull = nullptr;
    if (m_Convex)
    {
        geometry.type = PhysicsKit::GeometryType::kConvexMesh;
        if ((m_CookingOptions & kInflateConvexMesh) != 0)
        {
            // An inflated hull belongs to this collider alone.
            ownHull = CookMeshConvex(*mesh, true, m_SkinWidth, nullptr, 0);
            geometry.convexMesh = ownHull;
        }
        else
        {
            geometry.convexMesh = CollisionMeshCache::GetConvexMesh(*mesh);
        }
    }
    else
    {
        geometry.type = PhysicsKit::GeometryType::kTriangleMesh;
        geometry.triangleMesh = CollisionMeshCache::GetTriangleMesh(*mesh);
    }
    if (geometry.IsValid())
        CreateWithGeometry(geometry, ignore);
    // The shape holds its own reference to a private hull.
    PhysicsKit::ReleaseConvexMesh(ownHull);
}

void MeshCollider::ScaleChanged()
{
    if (GetShape() == nullptr)
        return;
    PhysicsKit::Geometry geometry = GetShape()->GetGeometry();
    geometry.meshScale = ToKit(GetTransform().GetLossyScale());
    UpdateGeometry(geometry);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    // Only a convex mesh can be a trigger.
    Super::SetIsTrigger(trigger && m_Convex);
    m_IsTrigger = trigger;
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    RecreateIfActiveAndEnabled(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    RecreateIfActiveAndEnabled(nullptr);
}

void MeshCollider::SetCookingOptions(int options)
{
    m_CookingOptions = options;
    RecreateIfActiveAndEnabled(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    m_SkinWidth =
        std::isnan(width) ? kMinimumSkinWidth : std::clamp(width, kMinimumSkinWidth, kMaximumSkinWidth);
    if (m_Convex && (m_CookingOptions & kInflateConvexMesh) != 0)
        RecreateIfActiveAndEnabled(nullptr);
}
