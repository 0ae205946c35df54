#include "Modules/AI/Components/NavMeshDataBuild.h"

#include "Modules/AI/Components/NavMeshData.h"
#include "Modules/AI/Components/NavMeshManager.h"

namespace Nav
{

void NavMeshDataBuildTarget::GetTileHashes(std::vector<Hash128>& out) const
{
    out.clear();
    for (const NavMeshTileData& tile : m_Data.m_NavMeshTiles)
        out.push_back(tile.m_Hash);
}

Vector3f NavMeshDataBuildTarget::GetPosition() const
{
    return m_Data.m_Position;
}

Quaternionf NavMeshDataBuildTarget::GetRotation() const
{
    return m_Data.m_Rotation;
}

void NavMeshDataBuildTarget::ApplyBuild(const std::vector<int32_t>& removed,
                                        std::vector<NavMeshBuiltTile>& added, const MinMaxAABB& sourceBounds,
                                        const NavMeshBuildSettings& settings)
{
    dynamic_array<int32_t> removedTiles(kMemTempAlloc);
    removedTiles.assign(removed.begin(), removed.end());
    NavMeshData::TileList newTiles;
    newTiles.reserve(added.size());
    for (NavMeshBuiltTile& built : added)
    {
        NavMeshTileData tile;
        tile.m_MeshData.assign(built.data.begin(), built.data.end());
        tile.m_Hash = built.hash;
        newTiles.push_back(std::move(tile));
    }
    dynamic_array<int32_t> addedTiles(kMemTempAlloc);
    m_Data.UpdateTiles(removedTiles, newTiles, addedTiles);
    m_Data.m_SourceBounds = AABB(sourceBounds);
    m_Data.m_NavMeshBuildSettings = settings;

    NavMeshManager* manager = GetNavMeshManager();
    if (!manager)
        return;
    dynamic_array<int32_t> handles(kMemTempAlloc);
    manager->FindSurfacesOfData(handles, &m_Data);
    for (int32_t handle : handles)
        manager->UpdateSurfaceTiles(handle, settings, addedTiles);
}

bool UpdateNavMeshData(NavMeshData& data, const NavMeshBuildSettings& settings,
                       const NavMeshBuildSource* sources, int count, const MinMaxAABB& localBounds,
                       NavMeshSourceGeometry* geometry)
{
    NavMeshDataBuildTarget target(data);
    return UpdateNavMeshData(target, settings, sources, count, localBounds, geometry);
}

} // namespace Nav
