#pragma once
// Generated geometry of the primitive meshes of the default resources (the 13 mesh rows of the built-in
// resource table). Sizes are ours: sphere, icosphere and icosahedron of radius 0.5; cube of side 1; plane
// of 10 x 10 in the xz plane; quad of 1 x 1 in the xy plane facing -z; cylinder and capsule of radius 0.5
// and 2 units tall, centred; pyramid of base 1 x 1 from y = 0 to the apex at y = 1. The "New-" rows are
// finer tessellations of the same shapes.
class Mesh;

inline constexpr int kPrimitiveMeshCount = 13;
extern const char* const kPrimitiveMeshNames[kPrimitiveMeshCount];

// Replaces the mesh's geometry by the primitive of that resource name (positions, normals, one texture
// coordinate channel, tangents, triangles, bounds). False for a name that is not a primitive mesh.
bool BuildPrimitiveMesh(Mesh& mesh, const char* resourceName);
