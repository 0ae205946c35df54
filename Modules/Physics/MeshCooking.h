#pragma once
// Cooking of a Mesh's data into kit meshes or baked bytes, for mesh colliders, their shared cache and
// other modules (through IPhysics).
#include <cstdint>
#include <vector>

class Matrix4x4f;
class Mesh;
namespace PhysicsKit
{
class ConvexMesh;
class TriangleMesh;
} // namespace PhysicsKit

// Bits of the transform type handed to the cooking: positions are transformed by the matrix's 3 x 3 part
// when any bit is set; an odd number of negative scale axes turns the triangles' winding.
inline constexpr int kCookingTransformNonUniform = 2;
inline constexpr int kCookingTransformOddNegative = 4;
// Cooking options: bit 1 inflates convex hulls by the skin width.
inline constexpr int kCookingInflateConvexMesh = 1;
// The skin width of cooking when no collider gives one (baking).
inline constexpr float kDefaultCookingSkinWidth = 0.025f;

// A hull of the mesh's vertices (inflated by the skin width when asked), or null with the mesh's error.
PhysicsKit::ConvexMesh* CookMeshConvex(const Mesh& mesh, bool inflate, float skinWidth,
                                       const Matrix4x4f* matrix, int transformType);
// The mesh's triangles, or null.
PhysicsKit::TriangleMesh* CookMeshTriangles(const Mesh& mesh, const Matrix4x4f* matrix, int transformType);
// Baked bytes of the mesh's hull or triangles (emptied and false when cooking fails).
bool BakeMeshToBytes(const Mesh& mesh, bool convex, bool inflate, std::vector<uint8_t>& out);
