#pragma once
// The input of the tile writer: a polygon mesh in voxel units with its flags and areas, an optional detail
// mesh, and the tile's placement. The builder's polygon mesh and detail mesh stages fill it; the carving
// code and the data writer fill it from their own meshes. Pointers are borrowed for the call only.
#include <cstdint>
#include <vector>

namespace Nav
{

// Neighbour entries of `polys` that name a tile-border edge: 0x8000 | direction, direction 0 = the x = 0
// edge, 1 = the z = height edge, 2 = the x = width edge, 3 = the z = 0 edge. 0xFFFF is no neighbour,
// any other value below 0x8000 the index of the polygon across the edge. Empty vertex slots are 0xFFFF.
constexpr uint16_t kPolyMeshBorderEdge = 0x8000;
constexpr uint16_t kPolyMeshNoIndex = 0xFFFF;
constexpr int kMaxVertsPerPoly = 6;

struct NavMeshTileCreateParams
{
    // Polygon mesh. verts: vertCount triples (x, y, z) in cells (y in cell heights) from bmin.
    // polys: polyCount records of 2 * maxVertsPerPoly u16: the vertex indices, then the edge neighbours.
    const uint16_t* verts = nullptr;
    int32_t vertCount = 0;
    const uint16_t* polys = nullptr;
    const uint32_t* polyFlags = nullptr;
    const uint8_t* polyAreas = nullptr;
    int32_t polyCount = 0;
    int32_t maxVertsPerPoly = 0;

    // Detail mesh (optional: with detailMeshes null every polygon gets a triangle fan).
    // detailMeshes: per polygon four u32: first vertex, vertex count, first triangle, triangle count; the
    // first vertices of each sub-mesh repeat the polygon's own vertices, in polygon order.
    // detailVerts: detailVertCount triples of floats in local space.
    // detailTris: detailTriCount records of four u16: three vertex numbers local to the sub-mesh, edge flags.
    const uint32_t* detailMeshes = nullptr;
    const float* detailVerts = nullptr;
    int32_t detailVertCount = 0;
    const uint16_t* detailTris = nullptr;
    int32_t detailTriCount = 0;

    // Placement and agent.
    int32_t agentTypeID = 0;
    int32_t tileX = 0;
    int32_t tileY = 0;
    float bmin[3] = {0.0f, 0.0f, 0.0f};
    float bmax[3] = {0.0f, 0.0f, 0.0f};
    float walkableHeight = 0.0f;
    float walkableRadius = 0.0f;
    float walkableClimb = 0.0f;
    float cs = 0.0f;
    float ch = 0.0f;
    bool buildBvTree = false;
};

// Writes the tile blob of params into outData (replacing its content). False, with outData untouched, when
// the mesh is unusable: more than kMaxVertsPerPoly vertices per polygon, no or 65535 or more vertices, no
// polygons, more polygons than a tile can name, or an index out of range.
bool CreateNavMeshTileData(const NavMeshTileCreateParams& params, std::vector<uint8_t>& outData);

} // namespace Nav
