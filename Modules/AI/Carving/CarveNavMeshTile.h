#pragma once
// Carving of one tile: the baked tile blob of a surface is cut by the carve shapes of the obstacles that
// touch it and written as a new tile blob.
#include "Modules/AI/Carving/DynamicMesh.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Nav
{

enum CarveStatus : int32_t
{
    kCarveChanged = 0,   // a new blob, or none when nothing is left or the output could not be allocated
    kCarveUnchanged = 1, // nothing to carve
    kCarveBadData = 2,   // not a sound tile blob of this version
};

// The convex hull of an obstacle's points (relative to the tile centre): vertical planes around its outline
// offset by the agent radius, caps along the shape's up axis reaching one agent height below it. The shape
// is in surface space and not yet relative to the centre. False (planes empty) when no hull results.
bool BuildCarveHull(std::vector<CarvePlane>& planes, MinMaxAABB& bounds,
                    const NavMeshObstacleCarveShape& shape, const Vector3f& tileCenter,
                    const Vector3f* points, int pointCount, float agentHeight, float agentRadius);

// The points a shape (in surface space) is carved from, relative to the tile centre: 8 box corners or the
// 34 points of a capsule's octagonal prism and tips. Empty for an unknown shape kind.
void CollectCarveShapePoints(std::vector<Vector3f>& points, const NavMeshObstacleCarveShape& shape,
                             const Vector3f& tileCenter);

// The carving order of shapes: centre x, then z, then y ascending, then the larger half extents first.
// Sorting by it makes a carved tile independent of the order the obstacles were registered in.
bool CarveShapeLess(const NavMeshObstacleCarveShape& a, const NavMeshObstacleCarveShape& b);
void SortCarveShapes(std::vector<NavMeshObstacleCarveShape>& shapes);

// Writes the carved tile into outData (allocated with the AI label, owned by the caller) and outSize. The
// baked blob is read only; shapes are in world space, in the order the caller sorted them. eps is
// cellSize / 64 of the surface's build.
CarveStatus CarveNavMeshTile(uint8_t*& outData, int32_t& outSize, const uint8_t* baked, size_t bakedSize,
                             const NavMeshObstacleCarveShape* shapes, int32_t shapeCount,
                             const Vector3f& surfacePosition, const Quaternionf& surfaceRotation,
                             float agentHeight, float agentRadius, float eps);

} // namespace Nav
