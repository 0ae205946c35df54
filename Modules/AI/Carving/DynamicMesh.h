#pragma once
// The editable polygon mesh in which carving cuts a tile's polygons: a copy of the tile's vertices and
// polygons, clipped by vertical convex hulls, the remainders re-merged into convex polygons of at most six
// vertices and welded into the existing vertices, then cleaned up and linked. Coordinates are relative to
// the tile centre.
#include "Modules/AI/Carving/VertexWeldHash.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Nav
{

// A point p is inside when Dot(normal, p) + d <= 0.
struct CarvePlane
{
    Vector3f normal;
    float d = 0.0f;
};

// The vertical plane through edge a-b (x/z), facing out of an outline wound with turn > 0: normal
// (-(b.z - a.z), 0, b.x - a.x) / L, or the zero normal when L <= 1e-5.
CarvePlane VerticalEdgePlane(const Vector3f& a, const Vector3f& b);

// Edge tags of a clipped polygon: a plain value is the index of the input vertex whose incoming edge the
// tagged edge belongs to; with kClipTagOnPlane set the edge lies on plane (tag & kClipTagPlaneMask). Tags
// are full integers, so polygons and hulls of any size can be told apart.
constexpr int kClipTagOnPlane = 0x40000000;
constexpr int kClipTagPlaneMask = 0x3FFFFFFF;

// -1: the polygon lies inside (out untouched); 1: it lies outside, nothing remains; 0: out holds the part
// inside and tags (when given) are replaced by the new edge tags.
int ClipPolygonByPlane(std::vector<Vector3f>& out, const std::vector<Vector3f>& in, const CarvePlane& plane,
                       std::vector<int>* tags, int planeIndex, float eps);
// Clips poly in place by every plane; empties it when some plane leaves nothing.
void ClipPolygonByPlanes(std::vector<Vector3f>& poly, const std::vector<CarvePlane>& planes,
                         std::vector<Vector3f>& scratch, float eps);

class DynamicMesh
{
public:
    static constexpr int kMaxVerts = 6;
    static constexpr int kHashBuckets = 2048;

    struct Poly
    {
        uint16_t neis[kMaxVerts];   // 0 = none, else polygon index + 1
        uint16_t verts[kMaxVerts];
        uint8_t vertCount;
        uint8_t clipped;            // 1 for a piece made by clipping
    };

    struct DetailHull
    {
        std::vector<CarvePlane> planes;
        std::vector<int> polys;  // baked polygon indices the hull applies to
    };

    explicit DynamicMesh(float eps);

    void Reserve(int vertCount, int polyCount);
    int AddVertex(const Vector3f& v);
    void AddPolygon(const uint16_t* verts, int vertCount, int sourcePoly);
    // The nearest vertex closer than eps, else a new one.
    int FindOrAddVertex(const Vector3f& v);
    // A piece of 3 to 6 points; false when the mesh cannot name more vertices.
    bool AddClippedPolygon(const std::vector<Vector3f>& piece, int sourcePoly);
    // True when at least one polygon was replaced by its remainder.
    bool ClipPolys(const std::vector<DetailHull>& hulls);
    void Finalize();

    const std::vector<Poly>& Polys() const { return m_polys; }
    const std::vector<Vector3f>& Verts() const { return m_verts; }
    std::vector<Vector3f>& Verts() { return m_verts; }
    const std::vector<int>& SourcePolys() const { return m_sourcePolys; }

private:
    void RebuildHash();
    void RemovePolygon(size_t index);
    void RemoveDegeneratePolys();
    void CollapsePoly(size_t index);
    void RemoveDuplicateVerts();
    void CompactVerts();
    void ConnectPolys();

    std::vector<Poly> m_polys;
    std::vector<Vector3f> m_verts;
    std::vector<int> m_sourcePolys;
    VertexWeldHash m_hash;
    float m_eps;
};

// Tries to join B to A across a shared edge into one convex polygon of at most six corners (A receives it).
bool TryMergePolygons(std::vector<Vector3f>& a, const std::vector<Vector3f>& b);
// Greedy merging of a list of pieces.
void MergeCarvePieces(std::vector<std::vector<Vector3f>>& pieces);

} // namespace Nav
