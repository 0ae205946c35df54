#pragma once
// The preparation of a run-time build: sources in the data's local space, the build bounds, the voxel
// configuration, the tile grid and the tile hashes that decide which tiles must be built and which of the
// existing tiles go away.
#include "Modules/AI/Builder/NavMeshBuildSource.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/Hash128.h"

#include <atomic>
#include <utility>
#include <vector>

namespace Nav
{

// The most tiles one build may lay out; larger grids are refused.
constexpr int64_t kMaxBuildTiles = 1 << 20;

// Algorithm of the build configuration from validated settings and the build bounds.
void ComputeTileBuildConfig(TileBuildConfig& config, const NavMeshBuildSettings& settings, const MinMaxAABB& bounds);
// The configuration of tile (tx, tz) with its border; false when the tile holds no voxel of the build.
bool CalcTileConfig(TileBuildConfig& out, int32_t tx, int32_t tz, const TileBuildConfig& config);
// The tile pairs over the build bounds, rows of z, x inner; false (with an error) when the grid is too large.
bool ComputeTileGrid(std::vector<std::pair<int32_t, int32_t>>& tiles, const TileBuildConfig& config);

class RuntimeNavMeshBuilder
{
public:
    RuntimeNavMeshBuilder() = default;
    ~RuntimeNavMeshBuilder();
    RuntimeNavMeshBuilder(const RuntimeNavMeshBuilder&) = delete;
    RuntimeNavMeshBuilder& operator=(const RuntimeNavMeshBuilder&) = delete;

    // Converts the public sources; geometry may be null (no mesh or terrain system).
    void Initialize(const NavMeshBuildSource* sources, int count, const Vector3f& position, const Quaternionf& rotation,
                    NavMeshSourceGeometry* geometry, const MinMaxAABB& localBounds);
    // Prepares the build against the hashes of the data's existing tiles: afterwards TilesToBuild() holds
    // the tiles whose input changed and RemovedTiles() the existing tiles that go away (ascending).
    // False when the tile grid is refused (nothing is built or removed).
    bool Prepare(const NavMeshBuildSettings& validatedSettings, const MinMaxAABB& localBounds,
                 const std::vector<Hash128>& existingTileHashes);
    void ReleaseSources();
    void Cancel() { m_cancel.store(true); }

    const TileBuildConfig& Config() const { return m_config; }
    const std::vector<RuntimeBuildSource>& Sources() const { return m_sources; }
    const std::vector<std::pair<int32_t, int32_t>>& TilesToBuild() const { return m_tiles; }
    const std::vector<Hash128>& TileHashes() const { return m_hashes; }
    const std::vector<int32_t>& RemovedTiles() const { return m_removed; }
    float ProgressStep() const { return m_progressStep; }

private:
    static void HashTileJob(void* userData, unsigned index);
    void HashTile(size_t index);

    NavMeshBuildSettings m_settings;
    TileBuildConfig m_config;
    std::vector<RuntimeBuildSource> m_sources;
    Vector3f m_position;
    Quaternionf m_rotation;
    std::vector<std::pair<int32_t, int32_t>> m_tiles;
    std::vector<Hash128> m_hashes;
    std::vector<int32_t> m_removed;
    float m_progressStep = 0.0f;
    std::atomic<bool> m_cancel{false};
};

} // namespace Nav
