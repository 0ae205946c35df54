#pragma once
// A baked tile for carving tests (the slab scene through the voxel pipeline and the tile writer) and
// small shape helpers.
#include "Modules/AI/Carving/CarveNavMeshTile.h"

#include <cstdint>
#include <vector>

namespace NavCarveTest
{

constexpr float kAgentHeight = 1.0f;
constexpr float kAgentRadius = 0.5f;
constexpr float kCellSize = 0.25f;
constexpr float kEps = kCellSize / 64.0f;

// The slab scene (a 9.4 x 9.4 floor in a 10 x 10 tile) as one tile blob, areas 0 and flags 1, 4-byte aligned.
const std::vector<uint32_t>& BakedSlab();
const uint8_t* BlobBytes(const std::vector<uint32_t>& words);
// An axis-aligned box shape.
Nav::NavMeshObstacleCarveShape Box(const Vector3f& centre, const Vector3f& extents);

} // namespace NavCarveTest
