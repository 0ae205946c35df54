#pragma once
// Box sources and build settings shared by the run-time builder tests: 8-unit tiles (32 cells of 0.25).
#include "Modules/AI/Builder/NavMeshBuildSource.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Runtime/Math/Quaternion.h"

namespace NavBuildTest
{

inline Nav::NavMeshBuildSource BoxSource(const Vector3f& centre, const Vector3f& size)
{
    Nav::NavMeshBuildSource s;
    s.transform.SetTR(centre, Quaternionf::identity());
    s.size = size;
    s.shape = Nav::kBuildSourceBox;
    return s;
}

inline Nav::NavMeshBuildSettings TileSettings()
{
    Nav::NavMeshBuildSettings s;
    s.manualCellSize = 1;  // kept by the settings validation
    s.cellSize = 0.25f;
    s.manualTileSize = 1;
    s.tileSize = 32;
    s.agentRadius = 0.5f;
    return s;
}

} // namespace NavBuildTest
