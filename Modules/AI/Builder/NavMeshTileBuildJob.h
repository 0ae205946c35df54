#pragma once
// The tile build job: voxelises the sources overlapping one tile, runs the voxel pipeline and writes the
// tile blob. Every failure of a stage leaves a header-only tile (and is logged as a warning).
#include "Modules/AI/Builder/NavMeshBuildSource.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"

#include <cstdint>
#include <vector>

namespace Nav
{

constexpr size_t kHeaderOnlyTileSize = 72;

// Builds tile (tileX, tileZ) of a build with configuration config into out (replacing its content).
void BuildNavMeshTile(std::vector<uint8_t>& out, int32_t tileX, int32_t tileZ, const TileBuildConfig& config,
                      const NavMeshBuildSettings& settings, const std::vector<RuntimeBuildSource>& sources);

// The bare header of a tile with no content.
void WriteHeaderOnlyTile(std::vector<uint8_t>& out, int32_t tileX, int32_t tileZ, int32_t agentTypeID);

// The triangle soup of one source in the data's local space (none for terrain, modifier boxes and unknown
// shapes). Triangles of mirrored sources are flipped so that they face the same way.
void MakeSourceTriangles(const RuntimeBuildSource& source, std::vector<float>& verts, std::vector<int>& tris);

} // namespace Nav
