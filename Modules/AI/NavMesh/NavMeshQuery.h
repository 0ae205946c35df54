#pragma once
// Questions about one NavMesh: nearest polygons, time-sliced A* over polygon paths, points on polygons,
// portals, straight corner paths, sliding along the surface, ray casts, local neighbourhoods and walls.
// All positions are world space; each operation works in the space of the tile it is in.
#include <cfloat>
#include <cstdint>
#include <memory>

#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshNodePool.h"
#include "Modules/AI/NavMesh/QueryFilter.h"

namespace Nav
{

constexpr uint8_t kStraightPathStart = 1;
constexpr uint8_t kStraightPathEnd = 2;
constexpr uint8_t kStraightPathOffMeshConnection = 4;

struct NavMeshRaycastHit
{
    float t = 0.0f;
    Vector3f normal;
    float pathCost = 0.0f;
    NavMeshPolyRef lastPoly = 0;
    NavMeshPolyRef hitPoly = 0;
};

class NavMeshQuery
{
  public:
    NavMeshQuery(const NavMesh* mesh, int maxNodes);
    NavMeshQuery(const NavMeshQuery&) = delete;
    NavMeshQuery& operator=(const NavMeshQuery&) = delete;
    const NavMesh* GetNavMesh() const { return m_Mesh; }

    // Nearest polygon and points on polygons.
    NavMeshStatus FindNearestPoly(const Vector3f& center, const Vector3f& extents, const QueryFilter& filter,
                                  NavMeshPolyRef* ref, Vector3f* nearest) const;
    NavMeshStatus NearestPointOnPoly(NavMeshPolyRef ref, const Vector3f& pos, Vector3f* closest) const;
    NavMeshStatus NearestPointOnPolyOutline(NavMeshPolyRef ref, const Vector3f& pos, Vector3f* closest) const;
    NavMeshStatus ProjectToPoly(Vector3f* projected, NavMeshPolyRef ref, const Vector3f& pos) const;
    NavMeshStatus GetPolyHeight(NavMeshPolyRef ref, const Vector3f& tilePos, float* height) const;
    NavMeshStatus GetUpAxis(NavMeshPolyRef ref, Vector3f* up) const;
    NavMeshStatus GetPortalSegment(NavMeshPolyRef from, NavMeshPolyRef to, Vector3f* left,
                                   Vector3f* right) const;

    // Sliced path search.
    NavMeshStatus BeginPathSearch(NavMeshPolyRef startRef, NavMeshPolyRef endRef, const Vector3f& startPos,
                                  const Vector3f& endPos, const QueryFilter* filter);
    NavMeshStatus ContinuePathSearch(int maxIterations, int* doneIterations);
    NavMeshStatus EndPathSearch(int* pathLength);
    NavMeshStatus EndPathSearchPartial(int* pathLength, const NavMeshPolyRef* existing, int existingCount);
    NavMeshStatus GetPath(NavMeshPolyRef* path, int* count, int maxCount);

    // Path following.
    NavMeshStatus FindCornerPath(const Vector3f& startPos, const Vector3f& endPos, const NavMeshPolyRef* path,
                                 int pathLength, Vector3f* points, uint8_t* flags, NavMeshPolyRef* refs,
                                 int* count, int maxPoints) const;
    NavMeshStatus SlideAlongMesh(NavMeshPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                                 const QueryFilter& filter, Vector3f* result, NavMeshPolyRef* visited,
                                 int* visitedCount, int maxVisited);
    NavMeshStatus Raycast(NavMeshPolyRef startRef, const Vector3f& startPos, const Vector3f& endPos,
                          const QueryFilter& filter, NavMeshRaycastHit* hit, NavMeshPolyRef* path,
                          int* pathCount, int maxPath) const;

    // Local queries.
    NavMeshStatus CollectLocalPolygons(NavMeshPolyRef startRef, const Vector3f& center, float radius,
                                       const QueryFilter& filter, NavMeshPolyRef* refs,
                                       NavMeshPolyRef* parents, int* count, int maxCount);
    // Segments are six floats each (two points, tile space).
    NavMeshStatus GetPolyEdgeSegments(NavMeshPolyRef ref, const QueryFilter& filter, float* segments,
                                      NavMeshPolyRef* segmentRefs, int* count, int maxSegments) const;
    NavMeshStatus FindNearestWall(NavMeshPolyRef startRef, const Vector3f& center, const QueryFilter& filter,
                                  float* distance, Vector3f* hitPos, Vector3f* hitNormal, uint32_t* hitFlags);

    bool IsValidPolyRef(NavMeshPolyRef ref, const QueryFilter& filter) const;

    // The breadth-first walks of the local queries keep at most this many polygons queued.
    static constexpr int kMaxWalkQueue = 48;

  private:
    struct SearchState
    {
        NavMeshStatus status = 0;
        NavMeshNode* lastBestNode = nullptr;
        NavMeshNode* pathHead = nullptr;
        float lastBestNodeCost = 0.0f;
        NavMeshPolyRef startRef = 0, endRef = 0;
        Vector3f startPos, endPos;
        const QueryFilter* filter = nullptr;
    };
    // Outline of a polygon in its tile's space; 0 for connections and dead references.
    int GetPolyOutline(NavMeshPolyRef ref, const NavMeshTile** tile, const NavMeshPoly** poly,
                       Vector3f* verts) const;
    float TilePolyHeight(const NavMeshTile& tile, const NavMeshPoly& poly, const Vector3f& p) const;
    NavMeshStatus ClosestOnOutline(NavMeshPolyRef ref, const Vector3f& pos, Vector3f* closest,
                                   bool withHeight) const;
    Vector3f ClosestOnTileOutline(const NavMeshTile& tile, const NavMeshPoly& poly, const Vector3f& pos,
                                  bool withHeight) const;
    void ReverseChain(NavMeshNode* last, int* length);
    // The portal through one link of `from` (tile and poly resolved for a polygon, null for a connection).
    NavMeshStatus PortalOfLink(NavMeshPolyRef from, const NavMeshTile* tile, const NavMeshPoly* poly,
                               const NavMeshPolyLink& link, Vector3f* left, Vector3f* right) const;
    // Clears the tiny pool and returns the start node of a breadth-first walk, closed, without parent.
    NavMeshNode* StartTinySearch(NavMeshPolyRef startRef);
    int AppendCrossings(int start, int end, const Vector3f& target, const NavMeshPolyRef* path,
                        Vector3f* points, uint8_t* flags, NavMeshPolyRef* refs, int count,
                        int maxPoints) const;

    const NavMesh* m_Mesh;
    SearchState m_Query;
    NavMeshNodePool m_TinyNodePool;
    std::unique_ptr<NavMeshNodePool> m_NodePool;
    std::unique_ptr<NavMeshNodeQueue> m_OpenList;
    NavArray<float> m_Heuristics; // per node of the node pool, set when the node is first reached
};

// Geometry helpers of the queries (xz plane), inline: the path search's heuristic runs them for every
// polygon it reaches.
inline bool PointInPolygonXZ(const Vector3f& p, const Vector3f* verts, int count)
{
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float ex = verts[i].x - verts[j].x, ez = verts[i].z - verts[j].z;
        if (ez * (p.x - verts[j].x) - ex * (p.z - verts[j].z) < 0.0f)
            return false;
    }
    return true;
}

// Squared xz distance from p to the nearest edge (the first of equal ones); edge and t of that edge's
// closest point.
inline float DistancePtPolyEdgesSqr(const Vector3f& p, const Vector3f* verts, int count, int* edge, float* t)
{
    float best = FLT_MAX;
    *edge = 0;
    *t = 0.0f;
    for (int j = 0; j < count; ++j)
    {
        // The squared xz distance to edge j with its clamped parameter; the division only when the
        // closest point lies inside the edge.
        const Vector3f& a = verts[j];
        const Vector3f& b = verts[j + 1 == count ? 0 : j + 1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float wx = p.x - a.x, wz = p.z - a.z;
        const float len2 = dx * dx + dz * dz;
        const float along = wx * dx + wz * dz;
        float tt = 0.0f;
        if (len2 != 0.0f && along > 0.0f)
            tt = along >= len2 ? 1.0f : along / len2;
        const float ex = wx - tt * dx, ez = wz - tt * dz;
        const float d = ex * ex + ez * ez;
        if (d < best)
        {
            best = d;
            *edge = j;
            *t = tt;
        }
    }
    return best;
}

} // namespace Nav
