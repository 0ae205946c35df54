#pragma once
// Cooked meshes behind the facade: a convex hull (btConvexHullShape per shape, scaled) and a triangle mesh
// (one btBvhTriangleMeshShape per mesh, a btScaledBvhTriangleMeshShape per shape).
#include <memory>
#include <vector>
#include "Platform/Kits/Physics/KitInternals.h"

namespace PhysicsKit
{
class ConvexMesh
{
  public:
    std::vector<Vec3> vertices;
    // Triangles of the hull's faces, counter-clockwise seen from outside.
    std::vector<uint32_t> indices;
    float margin = 0.0f;
    uint32_t references = 1;
};

class TriangleMesh
{
  public:
    TriangleMesh() = default;
    TriangleMesh(const TriangleMesh&) = delete;
    TriangleMesh& operator=(const TriangleMesh&) = delete;
    ~TriangleMesh();

    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    uint32_t references = 1;
    // Built once, shared by every shape of the mesh.
    btTriangleIndexVertexArray* array = nullptr;
    btBvhTriangleMeshShape* bvh = nullptr;
};

btCollisionShape* CreateConvexMeshShape(const ConvexMesh& mesh, const Vec3& scale);
btCollisionShape* CreateTriangleMeshShape(TriangleMesh& mesh, const Vec3& scale);
// References held by shapes on the meshes of their geometry.
void AddGeometryReferences(const Geometry& geometry);
void ReleaseGeometryReferences(const Geometry& geometry);

void ConvexMeshMassProperties(const ConvexMesh& mesh, const Vec3& scale, float& volume, btVector3& centroid,
                              btMatrix3x3& unitInertia);
} // namespace PhysicsKit
