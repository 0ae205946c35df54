#pragma once
// The preparation of a run-time build: sources in the data's local space, the build bounds, the voxel
// configuration, the tile grid and the tile hashes that decide which tiles must be built and which of the
// existing tiles go away.
#include "Modules/AI/Builder/NavMeshBuildSource.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Runtime/Jobs/JobFence.h"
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
void ComputeTileBuildConfig(TileBuildConfig& config, const NavMeshBuildSettings& settings,
                            const MinMaxAABB& bounds);
// The configuration of tile (tx, tz) with its border; false when the tile holds no voxel of the build.
bool CalcTileConfig(TileBuildConfig& out, int32_t tx, int32_t tz, const TileBuildConfig& config);
// The tile pairs over the build bounds, rows of z, x inner; false (with an error) when the grid is too large.
bool ComputeTileGrid(std::vector<std::pair<int32_t, int32_t>>& tiles, const TileBuildConfig& config);

// One built tile: its blob and the hash of the input it was built from.
struct NavMeshBuiltTile
{
    std::vector<uint8_t> data;
    Hash128 hash;
};

// What a build needs of the NavMeshData it updates and of the live surfaces that show it. Main thread.
class NavMeshBuildTarget
{
  public:
    virtual ~NavMeshBuildTarget() = default;
    virtual void GetTileHashes(std::vector<Hash128>& out) const = 0;
    virtual Vector3f GetPosition() const = 0;
    virtual Quaternionf GetRotation() const = 0;
    // Removes the tiles at the removal indices (ascending) from the surfaces and the data, appends the new
    // tiles, stores the source bounds and the settings, and adds the new tiles to the surfaces.
    virtual void ApplyBuild(const std::vector<int32_t>& removed, std::vector<NavMeshBuiltTile>& added,
                            const MinMaxAABB& sourceBounds, const NavMeshBuildSettings& settings) = 0;
};

// Builds one tile's blob from the sources. Null selects the tile build job (BuildNavMeshTile); tests
// install their own to watch the scheduling.
using NavMeshTileBuildFunction = void (*)(std::vector<uint8_t>& out, int32_t tileX, int32_t tileZ,
                                          const TileBuildConfig& config, const NavMeshBuildSettings& settings,
                                          const std::vector<RuntimeBuildSource>& sources);
void SetNavMeshTileBuildFunction(NavMeshTileBuildFunction function);

class RuntimeNavMeshBuilder
{
  public:
    RuntimeNavMeshBuilder() = default;
    ~RuntimeNavMeshBuilder();
    RuntimeNavMeshBuilder(const RuntimeNavMeshBuilder&) = delete;
    RuntimeNavMeshBuilder& operator=(const RuntimeNavMeshBuilder&) = delete;

    // Converts the public sources; geometry may be null (no mesh or terrain system).
    void Initialize(const NavMeshBuildSource* sources, int count, const Vector3f& position,
                    const Quaternionf& rotation, NavMeshSourceGeometry* geometry,
                    const MinMaxAABB& localBounds);
    // Prepares the build against the hashes of the data's existing tiles: afterwards TilesToBuild() holds
    // the tiles whose input changed and RemovedTiles() the existing tiles that go away (ascending).
    // False when the tile grid is refused (nothing is built or removed).
    bool Prepare(const NavMeshBuildSettings& validatedSettings, const MinMaxAABB& localBounds,
                 const std::vector<Hash128>& existingTileHashes);
    // Prepare, then the tile jobs on the job system (not waited for).
    bool ScheduleBuild(const NavMeshBuildSettings& validatedSettings, const MinMaxAABB& localBounds,
                       const std::vector<Hash128>& existingTileHashes);
    // Waits for the tile jobs and writes the result into the target (nothing when nothing changed).
    void Apply(NavMeshBuildTarget& target, const MinMaxAABB& localBounds);
    // Waits for the tile jobs.
    void Wait();
    bool TileJobsDone() const;
    void ReleaseSources();
    void Cancel() { m_cancel.store(true); }
    float Progress() const { return static_cast<float>(m_finished.load()) * m_progressStep; }

    const TileBuildConfig& Config() const { return m_config; }
    const std::vector<RuntimeBuildSource>& Sources() const { return m_sources; }
    const std::vector<std::pair<int32_t, int32_t>>& TilesToBuild() const { return m_tiles; }
    const std::vector<Hash128>& TileHashes() const { return m_hashes; }
    const std::vector<int32_t>& RemovedTiles() const { return m_removed; }
    float ProgressStep() const { return m_progressStep; }

  private:
    static void HashTileJob(void* userData, unsigned index);
    static void BuildTileJob(void* userData, unsigned index);
    static void ReleaseSourcesJob(void* userData);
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
    std::vector<NavMeshBuiltTile> m_built;
    JobFence m_fence;
    std::atomic<int32_t> m_finished{0};
    std::atomic<bool> m_cancel{false};
};

// The synchronous build: validates the settings, builds every changed tile and applies the result.
bool UpdateNavMeshData(NavMeshBuildTarget& target, const NavMeshBuildSettings& settings,
                       const NavMeshBuildSource* sources, int count, const MinMaxAABB& localBounds,
                       NavMeshSourceGeometry* geometry);

} // namespace Nav
