#pragma once
// The detail triangles of a baked tile as carving uses them: a per-call copy relative to the tile centre
// with a bounding tree for polygons of many triangles, height picking, the detail hulls that limit an
// obstacle's hull to the surface it really covers, and the detail meshes of carved polygons.
#include "Modules/AI/Carving/DynamicMesh.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Runtime/Math/MinMaxAABB.h"

#include <memory>
#include <vector>

namespace Nav
{

// Pointers into a validated tile blob.
struct CarveTileView
{
    const NavMeshDataHeader* header = nullptr;
    const float* verts = nullptr;
    const NavMeshPoly* polys = nullptr;
    const NavMeshPolyDetail* detailMeshes = nullptr;
    const float* detailVerts = nullptr;
    const uint16_t* detailTris = nullptr;
};

// False when the blob is not a sound tile of this version and byte order.
bool MakeCarveTileView(const uint8_t* data, size_t size, CarveTileView& view);

struct DetailMeshPoly
{
    int vertStart;
    int vertCount;
    int triStart;
    int triCount;
    int nodeStart;
    int nodeCount;
};

struct DetailBVNode
{
    Vector3f bmin;
    Vector3f bmax;
    int i; // >= 0: polygon-local triangle; < 0: internal node with -i nodes below it
};

struct DetailMesh
{
    std::vector<Vector3f> verts;
    std::vector<uint16_t> tris;
    std::vector<DetailMeshPoly> polys;
    std::vector<DetailBVNode> nodes;
};

// Polygons with more detail triangles than this get a tree.
constexpr int kDetailTreeMinTris = 6;
constexpr int kDetailQueryBatch = 32;

void BuildCarveDetailMesh(DetailMesh& mesh, const CarveTileView& tile, const Vector3f& center);

class QueryDetailBVTreeCallback
{
  public:
    virtual ~QueryDetailBVTreeCallback() = default;
    // tris: triangle numbers in the mesh's triangle array (triStart included).
    virtual void Process(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* tris, int count) = 0;
};

// Delivers the triangles of poly whose boxes meet [bmin, bmax] in x and z, in batches of at most 32.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin,
                       const Vector3f& bmax, QueryDetailBVTreeCallback& callback);

// The surface height of polygon poly at pos (pos.y when no triangle is near).
float PickDetailPolyHeight(const DetailMesh& mesh, int poly, const Vector3f& pos);

// Appends the detail hulls of one carve hull (planes and grown bounds relative to the tile centre).
void BuildDetailHulls(std::vector<DynamicMesh::DetailHull>& out, const std::vector<CarvePlane>& planes,
                      const MinMaxAABB& bounds, const DetailMesh& mesh, const CarveTileView& tile,
                      const Vector3f& center, float eps);

struct ClippedDetailMesh
{
    int poly = -1;
    std::vector<Vector3f> verts; // surface space
    std::vector<uint16_t> tris;  // three vertex indices per triangle
};

// One slot per polygon of dynMesh: the detail mesh of each clipped polygon, or null.
void ClipDetailMeshes(std::vector<std::unique_ptr<ClippedDetailMesh>>& out, const DynamicMesh& dynMesh,
                      const DetailMesh& mesh, const Vector3f& center, float eps);

} // namespace Nav
