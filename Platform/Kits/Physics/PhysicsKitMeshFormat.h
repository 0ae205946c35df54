#pragma once
// The baked mesh format of the physics kit, shared by its writer and its reader. Little-endian:
//   magic "VPKM" (4 bytes), version (u32), kind (u32: 1 convex, 2 triangles), margin (f32),
//   vertex count (u32), index count (u32), vertices (3 x f32 each), indices (u32 each).
// A convex mesh's indices are its hull's face triangles; a triangle mesh's are its triangles.
#include <cstddef>
#include <cstdint>

namespace PhysicsKit
{
inline constexpr char kBakedMeshMagic[4] = {'V', 'P', 'K', 'M'};
inline constexpr uint32_t kBakedMeshVersion = 1;
inline constexpr uint32_t kBakedConvexMesh = 1;
inline constexpr uint32_t kBakedTriangleMesh = 2;
inline constexpr size_t kBakedMeshHeaderSize = 24;
// Upper bounds that keep a reader's allocation in reason.
inline constexpr uint32_t kBakedMeshMaxVertices = 1u << 24;
inline constexpr uint32_t kBakedMeshMaxIndices = 3u << 24;
} // namespace PhysicsKit
