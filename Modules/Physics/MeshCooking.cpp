// Cooking a Mesh's data: its snapshot, transformed when the transform type asks, into the kit.
#include "Modules/Physics/MeshCooking.h"
#include <string>
#include <utility>
#include "Modules/Physics/MeshCollider.h"
#include "Platform/Kits/Physics/PhysicsKit.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
std::string MeshDescription(const Mesh& mesh)
{
    return "Mesh name \"" + std::string(mesh.GetName()) + "\"";
}

// The mesh's positions and indices, transformed and with the winding turned as the transform type asks.
bool ExtractCollisionMeshData(const Mesh& mesh, const Matrix4x4f* matrix, int transformType,
                              PhysicsMeshSnapshot& out)
{
    if (!GetPhysicsMeshSnapshot(mesh, out) || out.vertices.empty())
        return false;
    if (!out.readable)
    {
        std::string message =
            "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. " +
            MeshDescription(mesh);
        ErrorStringObject(message.c_str(), mesh.GetInstanceID());
        return false;
    }
    if (matrix != nullptr && transformType != 0)
    {
        for (Vector3f& position : out.vertices)
            position = matrix->MultiplyVector3(position);
    }
    if ((transformType & kCookingTransformOddNegative) != 0)
    {
        for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
            std::swap(out.indices[i + 1], out.indices[i + 2]);
    }
    return true;
}

PhysicsKit::MeshSource SourceOf(const PhysicsMeshSnapshot& snapshot)
{
    static_assert(sizeof(Vector3f) == sizeof(PhysicsKit::Vec3), "positions are handed over as they are");
    return PhysicsKit::MeshSource{reinterpret_cast<const PhysicsKit::Vec3*>(snapshot.vertices.data()),
                                  static_cast<uint32_t>(snapshot.vertices.size()), snapshot.indices.data(),
                                  static_cast<uint32_t>(snapshot.indices.size())};
}
} // namespace

PhysicsKit::ConvexMesh* CookMeshConvex(const Mesh& mesh, bool inflate, float skinWidth,
                                       const Matrix4x4f* matrix, int transformType)
{
    PhysicsMeshSnapshot snapshot;
    if (!ExtractCollisionMeshData(mesh, matrix, transformType, snapshot))
        return nullptr;
    PhysicsKit::ConvexMesh* hull = PhysicsKit::CookConvexMesh(SourceOf(snapshot), inflate ? skinWidth : 0.0f);
    if (hull == nullptr)
    {
        std::string message =
            "Failed to create Convex Mesh from source mesh \"" + std::string(mesh.GetName()) +
            "\". Source mesh is likely have too many smooth surface regions. Please reduce the surface "
            "smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin "
            "Width sufficiently for this mesh.";
        ErrorStringObject(message.c_str(), mesh.GetInstanceID());
    }
    return hull;
}

PhysicsKit::TriangleMesh* CookMeshTriangles(const Mesh& mesh, const Matrix4x4f* matrix, int transformType)
{
    PhysicsMeshSnapshot snapshot;
    if (!ExtractCollisionMeshData(mesh, matrix, transformType, snapshot))
        return nullptr;
    return PhysicsKit::CookTriangleMesh(SourceOf(snapshot));
}

bool BakeMeshToBytes(const Mesh& mesh, bool convex, bool inflate, std::vector<uint8_t>& out)
{
    out.clear();
    if (convex)
    {
        PhysicsKit::ConvexMesh* hull = CookMeshConvex(mesh, inflate, kDefaultCookingSkinWidth, nullptr, 0);
        if (hull == nullptr)
            return false;
        PhysicsKit::BakeConvexMesh(*hull, out);
        PhysicsKit::ReleaseConvexMesh(hull);
        return true;
    }
    PhysicsKit::TriangleMesh* triangles = CookMeshTriangles(mesh, nullptr, 0);
    if (triangles == nullptr)
        return false;
    PhysicsKit::BakeTriangleMesh(*triangles, out);
    PhysicsKit::ReleaseTriangleMesh(triangles);
    return true;
}
