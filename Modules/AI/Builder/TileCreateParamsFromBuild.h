#pragma once
// Hands the polygon mesh and detail mesh of a tile build to the tile writer's input record.
#include "Modules/AI/Builder/DetailMesh.h"
#include "Modules/AI/NavMesh/NavMeshTileCreateParams.h"

namespace Nav
{

// Points params at mesh (and dmesh when given) and copies the grid placement; the agent values, tile
// coordinates and bv-tree choice stay as the caller set them. The records must outlive the write.
inline void FillTileCreateParams(const rcTilePolyMesh& mesh, const rcTileDetailMesh* dmesh,
                                 NavMeshTileCreateParams& params)
{
    params.verts = mesh.verts;
    params.vertCount = mesh.nverts;
    params.polys = mesh.polys;
    params.polyFlags = mesh.flags;
    params.polyAreas = mesh.areas;
    params.polyCount = mesh.npolys;
    params.maxVertsPerPoly = mesh.nvp;
    params.detailMeshes = dmesh ? dmesh->meshes : nullptr;
    params.detailVerts = dmesh ? dmesh->verts : nullptr;
    params.detailVertCount = dmesh ? dmesh->nverts : 0;
    params.detailTris = dmesh ? dmesh->tris : nullptr;
    params.detailTriCount = dmesh ? dmesh->ntris : 0;
    for (int k = 0; k < 3; ++k)
    {
        params.bmin[k] = mesh.bmin[k];
        params.bmax[k] = mesh.bmax[k];
    }
    params.cs = mesh.cs;
    params.ch = mesh.ch;
}

} // namespace Nav
