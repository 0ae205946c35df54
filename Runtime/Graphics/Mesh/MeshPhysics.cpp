// The physics side of Mesh: physics meshes built through the physics module's interface (which is null
// when the module is not loaded: then nothing is built and baked bytes are dropped).
#include "Modules/Physics/Public/IPhysics.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ModuleInterfaces.h"

namespace
{
// The cooking options every mesh-owned physics mesh is built with.
constexpr int kMeshCookingOptions = 14;

IPhysics::KitObject ToKit(int kind, void* object)
{
    IPhysics::KitObject kit;
    kit.kind = static_cast<IPhysics::KitObject::Kind>(kind);
    kit.object = object;
    return kit;
}
} // namespace

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = GetIPhysics();
    for (CollisionMesh* held : {&m_TriangleCollisionMesh, &m_ConvexCollisionMesh})
    {
        if (held->object && physics)
            physics->ReleaseKitObject(ToKit(held->kind, held->object));
        *held = CollisionMesh();
    }
    m_CollisionMeshDirty = false;
}

void* Mesh::GetOrBuildCollisionMesh(CollisionMesh& held, bool convex)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return nullptr;
    if (held.object && m_CollisionMeshDirty)
        ReleaseCollisionMeshes(); // the geometry changed since it was built: build it anew
    if (!held.object)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        const IPhysics::KitObject kit = physics->CreateKitMesh(*this, convex, kMeshCookingOptions, identity, 0, 0.0f);
        held.kind = kit.kind;
        held.object = kit.object;
    }
    return held.object;
}

void* Mesh::GetSharedConvexMesh()
{
    return GetOrBuildCollisionMesh(m_ConvexCollisionMesh, true);
}

void* Mesh::GetSharedTriangleMesh()
{
    return GetOrBuildCollisionMesh(m_TriangleCollisionMesh, false);
}

void Mesh::SetCollisionMeshFromBytes(bool convex, const dynamic_array<uint8_t>& bytes)
{
    IPhysics* physics = GetIPhysics();
    if (bytes.empty() || physics == nullptr)
        return;
    CollisionMesh& held = convex ? m_ConvexCollisionMesh : m_TriangleCollisionMesh;
    if (held.object)
        physics->ReleaseKitObject(ToKit(held.kind, held.object));
    const IPhysics::KitObject kit = physics->CreateMeshFromBytes(convex, bytes.data(), bytes.size());
    held.kind = kit.kind;
    held.object = kit.object;
}

void Mesh::AfterDataRead()
{
    Super::AfterDataRead();
    if ((m_MeshUsageFlags & 4) && !m_TriangleCollisionMesh.object)
        GetSharedTriangleMesh();
    if ((m_MeshUsageFlags & 2) && !m_ConvexCollisionMesh.object)
        GetSharedConvexMesh();
}
