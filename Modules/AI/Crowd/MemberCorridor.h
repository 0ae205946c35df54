#pragma once
// The path of one crowd member: its position and target on the mesh and the polygons between them
// (element 0 holds the position, the last element the target), kept usable while the member walks.
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Modules/AI/NavMesh/NavMeshTypes.h"
#include "Modules/AI/NavMesh/QueryFilter.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Nav
{

class NavMesh;

// Squared distance in the x-z plane.
inline float DistanceSqrXZ(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

enum CorridorFlags : uint8_t
{
    kCorridorValid = 1,
    kCorridorPartial = 2,
};

class MemberCorridor
{
  public:
    Vector3f position;
    Vector3f target;
    std::vector<NavMeshPolyRef> path;
    uint8_t flags = 0;
    int32_t meshVersion = 0; // the mesh's change counter when planned; 0 = stale
    const NavMesh* mesh = nullptr;

    NavMeshPolyRef First() const { return path.empty() ? 0 : path.front(); }
    NavMeshPolyRef Last() const { return path.empty() ? 0 : path.back(); }
    bool IsValid() const { return (flags & kCorridorValid) != 0; }
    bool IsPartial() const { return (flags & kCorridorPartial) != 0; }
    bool IsFresh() const;

    // Polygon 0 resets it to invalid.
    void Reset(NavMeshPolyRef polygon, const Vector3f& point);
    void ResetInvalid();
    void AssignPath(const NavMeshQuery& query, const Vector3f& target, const NavMeshPolyRef* polygons,
                    int count, bool partial);
    // Slides the position along the surface toward point; false when the slide failed.
    bool MovePosition(NavMeshQuery& query, const QueryFilter& filter, const Vector3f& point);
    void TruncateToTarget();
    // Corners ahead (without the position itself): success, with the partial bit when the straight path
    // was partial; the list ends after the first off-mesh connection start.
    NavMeshStatus ExtractCorners(const NavMeshQuery& query, NavMeshPolyRef* polys, Vector3f* points,
                                 uint8_t* cornerFlags, int32_t* count, int maxCorners) const;
    void OptimizeVisibility(const NavMeshQuery& query, const QueryFilter& filter, const Vector3f& next);
    // Steps over the off-mesh connection link; start and end in the direction of travel.
    bool TraverseOffMeshConnection(NavMeshPolyRef link, const Vector3f& memberPosition, Vector3f& start,
                                   Vector3f& end);
    void SpliceMoved(const NavMeshPolyRef* visited, int count);
    void SpliceShortcut(const NavMeshPolyRef* found, int count);
};

} // namespace Nav
