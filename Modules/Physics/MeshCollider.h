#pragma once
// A collider made from a mesh: a convex hull of its vertices (at most 256) or its triangles. The cooked
// kit meshes are shared per Mesh through the collision mesh cache and scaled per shape; a hull inflated
// by the skin width is cooked for its collider alone. Mesh data comes through a snapshot provider that the
// mesh area installs (none: the collider makes no shape).
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/PlaceholderClasses/Mesh.h"

namespace PhysicsKit
{
class ConvexMesh;
class TriangleMesh;
} // namespace PhysicsKit

// What physics reads of a mesh.
struct PhysicsMeshSnapshot
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    // Texture coordinates of the first and second channels (empty when the mesh has none).
    std::vector<Vector2f> uv0;
    std::vector<Vector2f> uv1;
    bool readable = true;
};
typedef bool (*PhysicsMeshSnapshotProvider)(const Mesh& mesh, PhysicsMeshSnapshot& out);
void SetPhysicsMeshSnapshotProvider(PhysicsMeshSnapshotProvider provider);
// The mesh's snapshot through the installed provider (false without one).
bool GetPhysicsMeshSnapshot(const Mesh& mesh, PhysicsMeshSnapshot& out);

// The kit meshes cooked once per Mesh (shared by its colliders); a mesh whose data changed is cooked again.
class CollisionMeshCache
{
  public:
    static PhysicsKit::ConvexMesh* GetConvexMesh(const Mesh& mesh);
    static PhysicsKit::TriangleMesh* GetTriangleMesh(const Mesh& mesh);
    // The mesh's data changed: the cached kit meshes are dropped (shapes keep theirs until re-created).
    static void Invalidate(const Mesh& mesh);
    static void Clear();
};

class MeshCollider : public Collider
{
    VELMO_DECLARE_OBJECT(MeshCollider, Collider)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    MeshCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void SetIsTrigger(bool trigger) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    int GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int options);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);

  private:
    bool m_Convex;
    int m_CookingOptions;
    float m_SkinWidth;
    PPtr<Mesh> m_Mesh;
};
