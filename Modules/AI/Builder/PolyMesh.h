#pragma once
// The polygon mesh of one tile: region contours ear-clipped into triangles, merged greedily into convex
// polygons of at most nvp vertices with welded vertices, tile-seam vertices removed, adjacency found and open
// tile-border edges tagged with the side they face.
#include "Modules/AI/Builder/Contours.h"

#include <cstdint>

namespace Nav
{

constexpr uint16_t RC_MESH_NULL_IDX = 0xFFFF;
constexpr uint16_t RC_MESH_BORDER_EDGE = 0x8000;
// Polygon indices must stay below the border-edge bit of the neighbour entries.
constexpr int RC_MAX_MESH_POLYS = 0x7FFF;

struct rcTilePolyMesh
{
    uint16_t* verts;   // nverts * (x, y, z) in cells and cell heights
    uint16_t* polys;   // npolys * 2 * nvp: vertex indices, then edge neighbours
    uint16_t* regs;    // region id per polygon
    uint32_t* flags;   // flags per polygon (zeroed here)
    uint8_t* areas;    // area code per polygon
    int nverts;
    int npolys;
    int maxpolys;
    int nvp;
    float bmin[3];
    float bmax[3];
    float cs;
    float ch;
    int borderSize;
};

rcTilePolyMesh* rcNewTilePolyMesh();
void rcDeleteTilePolyMesh(rcTilePolyMesh* mesh);

// False when memory runs out, the contours hold too many vertices or polygons, or a seam vertex cannot be
// removed; arrays already placed in the mesh stay for rcDeleteTilePolyMesh.
bool rcBuildPolyMesh(rcContext* ctx, const rcRegionContours& cset, int nvp, rcTilePolyMesh& mesh);

// Ear clipping of n contour vertices (four ints each) on the x/z plane. indices holds n vertex numbers and
// is used as work space; tris receives three vertex numbers per triangle. Returns the triangle count,
// negated when the polygon could not be finished.
int triangulate(int n, const int* verts, int* indices, int* tris);

} // namespace Nav
