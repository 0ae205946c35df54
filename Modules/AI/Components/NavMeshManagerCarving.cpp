// The manager's side of carving: it answers the carving's tile questions from its surfaces, hands carving
// obstacles to it and drives its passes.
#include "Modules/AI/Carving/NavMeshCarving.h"
#include "Modules/AI/Components/NavMeshManager.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

namespace Nav
{

namespace
{
class ManagerCarvingHost final : public NavMeshCarvingHost
{
  public:
    explicit ManagerCarvingHost(NavMeshManager& manager) : m_Manager(manager) {}

    void CollectTileBounds(std::vector<NavMeshCarvingHost::TileBounds>& out) override
    {
        dynamic_array<Nav::TileBounds> tiles(kMemTempAlloc);
        m_Manager.CollectTileBounds(tiles);
        out.clear();
        out.reserve(tiles.size());
        for (const Nav::TileBounds& t : tiles)
            out.push_back({MinMaxAABB(Vector3f(t.bmin[0], t.bmin[1], t.bmin[2]),
                                      Vector3f(t.bmax[0], t.bmax[1], t.bmax[2])),
                           t.surfaceHandle, t.tileIndex});
    }
    bool GetTileData(int32_t surfaceHandle, int32_t tileIndex, const uint8_t*& data, size_t& size) override
    {
        const NavMeshTileData* tile = m_Manager.GetTileData(surfaceHandle, tileIndex);
        if (!tile || tile->m_MeshData.empty())
            return false;
        data = tile->m_MeshData.data();
        size = tile->m_MeshData.size();
        return true;
    }
    bool GetSurfaceSettings(int32_t surfaceHandle, SurfaceSettings& settings) override
    {
        const NavMeshBuildSettings* s = m_Manager.GetSurfaceSettings(surfaceHandle);
        if (!s)
            return false;
        settings = SurfaceSettings{s->agentHeight, s->agentRadius, s->cellSize};
        return true;
    }
    bool GetSurfaceTransform(int32_t surfaceHandle, Vector3f& position, Quaternionf& rotation) override
    {
        const NavMesh* mesh = m_Manager.GetInternalNavMesh();
        return mesh && !NavMeshStatusFailed(mesh->GetSurfaceTransform(surfaceHandle, position, rotation));
    }
    void RemoveTile(int32_t surfaceHandle, int32_t tileIndex) override
    {
        m_Manager.RemoveTile(surfaceHandle, tileIndex);
    }
    void RestoreTile(int32_t surfaceHandle, int32_t tileIndex) override
    {
        m_Manager.RestoreTile(surfaceHandle, tileIndex);
    }
    void AddCarvedTile(int32_t surfaceHandle, int32_t tileIndex, uint8_t* data, int32_t size) override
    {
        m_Manager.AddCarvedTile(surfaceHandle, tileIndex, data, size);
    }

  private:
    NavMeshManager& m_Manager;
};
} // namespace

void NavMeshManager::EnsureCarving()
{
    if (m_Carving)
        return;
    m_CarvingHost.reset(new ManagerCarvingHost(*this));
    m_Carving.reset(new NavMeshCarving(*m_CarvingHost));
}

void NavMeshManager::ApplyCarveResults()
{
    if (m_Carving)
        m_Carving->ApplyCarveResults();
}

void NavMeshManager::UpdateCarving()
{
    if (!m_Carving)
        return;
    m_Carving->PrepareCarving();
    m_Carving->ScheduleCarving();
    if (!IsWorldPlayingThisFrame())
        m_Carving->ApplyCarveResults();
}

void NavMeshManager::RefreshCarving(int32_t handle)
{
    if (!m_Carving)
        return;
    m_Carving->ApplyCarveResults();
    UpdateCarvingObstacles();
    m_Carving->AddDirtySurface(handle);
    m_Carving->PrepareCarving();
    m_Carving->ScheduleCarving();
    m_Carving->ApplyCarveResults();
}

void NavMeshManager::UpdateObstacleCarving(NavMeshObstacle& obstacle)
{
    if (!m_Carving)
        return;
    int32_t& handle = obstacle.CarveHandle();
    const bool carves = obstacle.GetCarving() && !obstacle.IsMoving();
    if (carves && handle == -1)
        m_Carving->AddObstacle(&obstacle, handle);
    else if (!carves && handle != -1)
        m_Carving->RemoveObstacle(handle);
}

void NavMeshManager::RemoveObstacleCarving(NavMeshObstacle& obstacle)
{
    if (m_Carving && obstacle.CarveHandle() != -1)
        m_Carving->RemoveObstacle(obstacle.CarveHandle());
}

} // namespace Nav
