#pragma once
// Run-time building of a NavMeshData: the data and the surfaces that show it are the target of the
// run-time builder.
#include "Modules/AI/Builder/NavMeshBuildManager.h"
#include "Modules/AI/Builder/RuntimeNavMeshBuilder.h"

namespace Nav
{

class NavMeshData;

// Writes a finished build into a NavMeshData and re-matches the tiles of every loaded surface of it.
class NavMeshDataBuildTarget : public NavMeshBuildTarget
{
  public:
    explicit NavMeshDataBuildTarget(NavMeshData& data) : m_Data(data) {}
    void GetTileHashes(std::vector<Hash128>& out) const override;
    Vector3f GetPosition() const override;
    Quaternionf GetRotation() const override;
    void ApplyBuild(const std::vector<int32_t>& removed, std::vector<NavMeshBuiltTile>& added,
                    const MinMaxAABB& sourceBounds, const NavMeshBuildSettings& settings) override;
    NavMeshData& Data() const { return m_Data; }

  private:
    NavMeshData& m_Data;
};

// Builds the changed tiles of data from the sources (local space of data) at once.
bool UpdateNavMeshData(NavMeshData& data, const NavMeshBuildSettings& settings,
                       const NavMeshBuildSource* sources, int count, const MinMaxAABB& localBounds,
                       NavMeshSourceGeometry* geometry);

} // namespace Nav
