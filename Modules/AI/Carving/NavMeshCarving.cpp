#include "Modules/AI/Carving/NavMeshCarving.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Math/AABBUtility.h"
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>

namespace Nav
{

NavMeshCarving::NavMeshCarving(NavMeshCarvingHost& host) : m_host(host)
{
}

NavMeshCarving::~NavMeshCarving()
{
    if (m_fence.HasGroup())
        SyncFence(m_fence);
    // Results never applied are not handed to the mesh.
    ReleaseResults();
}

void NavMeshCarving::ReleaseResults()
{
    for (CarveTileResult& result : m_results)
        if (result.data)
            VELMO_FREE(kMemAI, result.data);
    m_results.clear();
    m_requests.clear();
}

void NavMeshCarving::AddObstacle(NavMeshCarveObstacle* obstacle, int32_t& handle)
{
    if (!m_freeSlots.empty())
    {
        handle = m_freeSlots.back();
        m_freeSlots.pop_back();
    }
    else
    {
        handle = static_cast<int32_t>(m_records.size());
        m_records.emplace_back();
    }
    CarveObstacleRecord& record = m_records[static_cast<size_t>(handle)];
    record.obstacle = obstacle;
    record.version = -1;
    record.shape = NavMeshObstacleCarveShape();
    record.carvedBounds = MinMaxAABB();
}

void NavMeshCarving::RemoveObstacle(int32_t& handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_records.size() ||
        !m_records[static_cast<size_t>(handle)].obstacle)
    {
        handle = -1;
        return;
    }
    CarveObstacleRecord& record = m_records[static_cast<size_t>(handle)];
    record.obstacle = nullptr;
    m_dirtyBounds.push_back(record.carvedBounds);
    record.carvedBounds = MinMaxAABB();
    m_freeSlots.push_back(handle);
    handle = -1;
}

void NavMeshCarving::AddDirtySurface(int32_t surfaceHandle)
{
    auto it = std::lower_bound(m_dirtySurfaces.begin(), m_dirtySurfaces.end(), surfaceHandle);
    if (it == m_dirtySurfaces.end() || *it != surfaceHandle)
        m_dirtySurfaces.insert(it, surfaceHandle);
}

void NavMeshCarving::CollectShapes(const MinMaxAABB& worldBounds,
                                   std::vector<NavMeshObstacleCarveShape>& shapes) const
{
    for (const CarveObstacleRecord& record : m_records)
        if (record.obstacle && MinMaxAABB::Intersects(record.carvedBounds, worldBounds))
            shapes.push_back(record.shape);
}

void NavMeshCarving::PrepareCarving()
{
    if (m_records.empty() && m_dirtyBounds.empty())
        return;

    std::vector<MinMaxAABB> newBounds;
    for (CarveObstacleRecord& record : m_records)
    {
        if (!record.obstacle)
            continue;
        const int32_t version = record.obstacle->GetCarveVersion();
        if (version == record.version)
            continue;
        record.version = version;
        m_dirtyBounds.push_back(record.carvedBounds);
        record.obstacle->GetCarveShape(record.shape);
        record.carvedBounds = MinMaxAABB(record.shape.boundsMin, record.shape.boundsMax);
        newBounds.push_back(record.carvedBounds);
    }
    if (newBounds.empty() && m_dirtyBounds.empty() && m_dirtySurfaces.empty())
        return;

    std::vector<NavMeshCarvingHost::TileBounds> tiles;
    m_host.CollectTileBounds(tiles);
    int32_t previousSurface = -1;
    bool havePrevious = false;
    bool dirtySurface = false;
    Vector3f position;
    Quaternionf rotation;
    Matrix4x4f toWorld;
    for (const NavMeshCarvingHost::TileBounds& tile : tiles)
    {
        NavMeshCarvingHost::SurfaceSettings settings;
        if (!m_host.GetSurfaceSettings(tile.surfaceHandle, settings))
            continue;
        Vector3f bmin = tile.bounds.GetMin();
        Vector3f bmax = tile.bounds.GetMax();
        const float grow = settings.agentRadius * 1.415f;
        bmin.x -= grow;
        bmin.z -= grow;
        bmax.x += grow;
        bmax.z += grow;
        bmax.y += settings.agentHeight;

        if (!havePrevious || tile.surfaceHandle != previousSurface)
        {
            havePrevious = true;
            previousSurface = tile.surfaceHandle;
            position = Vector3f::zero;
            rotation = Quaternionf::identity();
            m_host.GetSurfaceTransform(tile.surfaceHandle, position, rotation);
            toWorld.SetTR(position, rotation);
            dirtySurface =
                std::binary_search(m_dirtySurfaces.begin(), m_dirtySurfaces.end(), tile.surfaceHandle);
        }
        const MinMaxAABB world = TransformMinMaxAABB(MinMaxAABB(bmin, bmax), toWorld);

        std::vector<NavMeshObstacleCarveShape> shapes;
        bool request = false;
        if (dirtySurface)
        {
            CollectShapes(world, shapes);
            request = !shapes.empty();
        }
        else
        {
            bool overlapsDirty = false;
            for (const MinMaxAABB& b : m_dirtyBounds)
                overlapsDirty = overlapsDirty || MinMaxAABB::Intersects(b, world);
            bool overlapsNew = false;
            for (const MinMaxAABB& b : newBounds)
                overlapsNew = overlapsNew || MinMaxAABB::Intersects(b, world);
            if (overlapsDirty || overlapsNew)
            {
                CollectShapes(world, shapes);
                request = overlapsDirty || !shapes.empty();
            }
        }
        if (!request)
            continue;
        CarveTileRequest& r = m_requests.emplace_back();
        r.surfaceHandle = tile.surfaceHandle;
        r.tileIndex = tile.tileIndex;
        r.position = position;
        r.rotation = rotation;
        r.shapes = std::move(shapes);
        if (!m_host.GetTileData(tile.surfaceHandle, tile.tileIndex, r.baked, r.bakedSize))
        {
            r.baked = nullptr;
            r.bakedSize = 0;
        }
        r.settings = settings;
    }
    m_results.assign(m_requests.size(), CarveTileResult());
    m_dirtySurfaces.clear();
    m_dirtyBounds.clear();
}

void NavMeshCarving::CarveTileJob(void* userData, unsigned index)
{
    NavMeshCarving& self = *static_cast<NavMeshCarving*>(userData);
    CarveTileRequest& request = self.m_requests[index];
    CarveTileResult& result = self.m_results[index];
    result = CarveTileResult();
    if (!request.baked)
        return;
    SortCarveShapes(request.shapes);
    result.status = CarveNavMeshTile(result.data, result.size, request.baked, request.bakedSize,
                                     request.shapes.data(), static_cast<int32_t>(request.shapes.size()),
                                     request.position, request.rotation, request.settings.agentHeight,
                                     request.settings.agentRadius, request.settings.cellSize * 0.015625f);
}

void NavMeshCarving::ScheduleCarving()
{
    if (m_requests.empty())
        return;
    ScheduleJobForEach(m_fence, CarveTileJob, this, static_cast<unsigned>(m_requests.size()));
}

void NavMeshCarving::ApplyCarveResults()
{
    if (m_fence.HasGroup())
        SyncFence(m_fence);
    for (size_t i = 0; i < m_requests.size() && i < m_results.size(); ++i)
    {
        const CarveTileRequest& request = m_requests[i];
        CarveTileResult& result = m_results[i];
        if (result.status == kCarveUnchanged)
        {
            m_host.RestoreTile(request.surfaceHandle, request.tileIndex);
            continue;
        }
        m_host.RemoveTile(request.surfaceHandle, request.tileIndex);
        if (result.status == kCarveChanged && result.data && result.size > 0)
        {
            m_host.AddCarvedTile(request.surfaceHandle, request.tileIndex, result.data, result.size);
            result.data = nullptr;
        }
    }
    ReleaseResults();
}

} // namespace Nav
