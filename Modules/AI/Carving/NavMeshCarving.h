#pragma once
// The carving scheduler: decides which loaded tiles must be carved again, carves them on worker jobs from
// their baked blobs with every obstacle that overlaps them, and hands the results to the mesh. Nothing
// carved is cached; per obstacle it keeps the last carve shape, the bounds it was carved with and a
// version, plus the bounds obstacles left and the surfaces to reconsider whole.
#include "Modules/AI/Carving/CarveNavMeshTile.h"
#include "Modules/AI/Carving/NavMeshCarveObstacle.h"
#include "Runtime/Jobs/JobFence.h"

#include <cstdint>
#include <vector>

namespace Nav
{

// What the carving needs of the navigation manager and its mesh. Calls come from the main thread only.
class NavMeshCarvingHost
{
  public:
    struct TileBounds
    {
        MinMaxAABB bounds; // the baked header bounds, surface space
        int32_t surfaceHandle;
        int32_t tileIndex;
    };
    struct SurfaceSettings
    {
        float agentHeight;
        float agentRadius;
        float cellSize;
    };

    virtual ~NavMeshCarvingHost() = default;
    virtual void CollectTileBounds(std::vector<TileBounds>& out) = 0;
    // The baked blob of a loaded tile; it stays alive and unchanged until the results are applied.
    virtual bool GetTileData(int32_t surfaceHandle, int32_t tileIndex, const uint8_t*& data,
                             size_t& size) = 0;
    virtual bool GetSurfaceSettings(int32_t surfaceHandle, SurfaceSettings& settings) = 0;
    virtual bool GetSurfaceTransform(int32_t surfaceHandle, Vector3f& position, Quaternionf& rotation) = 0;
    virtual void RemoveTile(int32_t surfaceHandle, int32_t tileIndex) = 0;
    // Puts the baked tile back unless it is the loaded one.
    virtual void RestoreTile(int32_t surfaceHandle, int32_t tileIndex) = 0;
    // Takes ownership of data (allocated with the AI label).
    virtual void AddCarvedTile(int32_t surfaceHandle, int32_t tileIndex, uint8_t* data, int32_t size) = 0;
};

class NavMeshCarving
{
  public:
    explicit NavMeshCarving(NavMeshCarvingHost& host);
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    void AddObstacle(NavMeshCarveObstacle* obstacle, int32_t& handle);
    void RemoveObstacle(int32_t& handle);
    void AddDirtySurface(int32_t surfaceHandle);
    // Main thread, with no pass scheduled and unapplied.
    void PrepareCarving();
    void ScheduleCarving();
    void ApplyCarveResults();

    size_t PendingRequestCount() const { return m_requests.size(); }
    size_t DirtySurfaceCount() const { return m_dirtySurfaces.size(); }

  private:
    struct CarveObstacleRecord
    {
        NavMeshObstacleCarveShape shape;
        MinMaxAABB carvedBounds;
        NavMeshCarveObstacle* obstacle = nullptr;
        int32_t version = -1;
    };
    struct CarveTileRequest
    {
        int32_t surfaceHandle;
        int32_t tileIndex;
        Vector3f position;
        Quaternionf rotation;
        std::vector<NavMeshObstacleCarveShape> shapes;
        // Gathered on the main thread, so that the job reads nothing but its request.
        const uint8_t* baked = nullptr;
        size_t bakedSize = 0;
        NavMeshCarvingHost::SurfaceSettings settings{};
    };
    struct CarveTileResult
    {
        uint8_t* data = nullptr;
        int32_t size = 0;
        int32_t status = kCarveBadData;
    };

    static void CarveTileJob(void* userData, unsigned index);
    void CollectShapes(const MinMaxAABB& worldBounds, std::vector<NavMeshObstacleCarveShape>& shapes) const;
    void ReleaseResults();

    NavMeshCarvingHost& m_host;
    JobFence m_fence;
    std::vector<int32_t> m_dirtySurfaces;
    std::vector<CarveTileRequest> m_requests;
    std::vector<CarveObstacleRecord> m_records;
    std::vector<int32_t> m_freeSlots;
    std::vector<MinMaxAABB> m_dirtyBounds;
    std::vector<CarveTileResult> m_results;
};

} // namespace Nav
