#pragma once
// The detail mesh: for every polygon of the polygon mesh a small triangle mesh that follows the floor
// height of the compact heightfield, with resampled edges and interior points where the surface departs
// from the polygon by more than a tolerance.
#include "Modules/AI/Builder/PolyMesh.h"
#include "Modules/AI/Builder/Regions.h"

#include <cstdint>

namespace Nav
{

// Limits per polygon.
constexpr int RC_DETAIL_MAX_VERTS = 127;
constexpr int RC_DETAIL_MAX_TRIS = 255;
constexpr int RC_DETAIL_MAX_VERTS_PER_EDGE = 32;

struct rcTileDetailMesh
{
    uint32_t* meshes; // per polygon: first vertex, vertex count, first triangle, triangle count
    float* verts;     // world-space vertices
    uint16_t* tris;   // per triangle: three sub-mesh vertex numbers and the edge flags
    int nmeshes;
    int nverts;
    int ntris;
};

rcTileDetailMesh* rcNewTileDetailMesh();
void rcDeleteTileDetailMesh(rcTileDetailMesh* dmesh);

// sampleDist and sampleMaxError are in world units. False when memory runs out; what was stored stays for
// rcDeleteTileDetailMesh.
bool rcBuildPolyMeshDetail(rcContext* ctx, const rcTilePolyMesh& mesh, const rcCompactField& chf,
                           float sampleDist, float sampleMaxError, rcTileDetailMesh& dmesh);

} // namespace Nav
