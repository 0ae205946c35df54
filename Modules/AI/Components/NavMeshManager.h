#pragma once
// The one owner of run-time navigation state: the NavMesh with its queries, the surfaces loaded from
// NavMeshData assets, the scene records of which scene loaded which data, the scripted link handles and
// the two frame hooks. The mesh exists only while something needs it.
#include <cstdint>
#include <memory>

#include "Modules/AI/Components/NavMeshData.h"
#include "Modules/AI/NavMesh/HeightMeshQuery.h"
#include "Modules/AI/NavMesh/NavMesh.h"
#include "Modules/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/Containers/dynamic_array.h"

namespace Nav
{

class NavMeshAgent;
class NavMeshCarving;
class AgentCrowd;
class NavMeshCarvingHost;
class NavMeshObstacle;
class OffMeshLink;

struct SurfaceInstance
{
    int32_t handle = 0;
    NavMeshData* data = nullptr;
    dynamic_array<NavMeshPolyRef> tileRefs{kMemDynamicArray};
    dynamic_array<NavMeshPolyRef> linkRefs{kMemDynamicArray};
    int32_t owner = 0;
};

struct SceneNavMeshData
{
    NavMeshData* data;
    int32_t sceneHandle;
    int32_t surfaceHandle;
};

struct TileBounds
{
    float bmin[3];
    float bmax[3];
    int32_t surfaceHandle;
    int32_t tileIndex;
};

struct NavMeshLinkData
{
    Vector3f startPosition;
    Vector3f endPosition;
    float costModifier = -1.0f;
    int32_t bidirectional = 1;
    float width = 0.0f;
    int32_t area = 0;
    int32_t agentTypeID = 0;
};

struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance = 0.0f;
    int32_t mask = 0;
    int32_t hit = 0;
    static NavMeshHit Failed();
};

// The mesh as triangles: per polygon a fan over its own vertices (polygons share no output vertex).
struct NavMeshTriangulation
{
    dynamic_array<int32_t> areas{kMemDynamicArray};
    dynamic_array<int32_t> indices{kMemDynamicArray};
    dynamic_array<Vector3f> vertices{kMemDynamicArray};
};

struct NavMeshPath
{
    int32_t timeStamp = 0;
    int32_t status = 2; // 0 complete, 1 partial, 2 invalid
    dynamic_array<NavMeshPolyRef> polygons{kMemDynamicArray};
    Vector3f sourcePosition;
    Vector3f targetPosition;
    void ReservePolygons(int32_t count);
};

// The agent type records of the project settings (the settings install it): false when there are no project
// settings; otherwise true with the id's record, null when the id has none.
typedef bool (*AgentSettingsLookup)(int32_t agentTypeID, const NavMeshBuildSettings** record);
void SetAgentSettingsLookup(AgentSettingsLookup lookup);

constexpr int kMaxNavMeshLinks = 65535;

class NavMeshManager
{
  public:
    NavMeshManager();
    ~NavMeshManager();

    // Mesh.
    bool CreateNavMesh();
    void DestroyNavMesh();
    void DestroyNavMeshIfUnused();
    NavMesh* GetInternalNavMesh() const { return m_NavMesh.get(); }
    NavMeshQuery* GetNavMeshQuery() const { return m_Query.get(); }
    HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightQuery.get(); }

    // Surfaces; a handle is the surface id, 0 on failure.
    int32_t AddNavMeshData(NavMeshData* data);
    int32_t AddNavMeshData(NavMeshData* data, const Vector3f& position, const Quaternionf& rotation);
    void RemoveNavMeshData(int32_t handle);
    void PurgeData(NavMeshData* data);
    bool IsValidNavMeshDataHandle(int32_t handle) const { return FindSurface(handle) != nullptr; }
    bool SetSurfaceOwner(int32_t handle, int32_t owner);
    int32_t GetSurfaceOwner(int32_t handle) const;
    int32_t GetSurfaceCount() const { return (int32_t)m_Surfaces.size(); }
    NavMeshData* GetSurfaceData(int32_t index) const { return m_Surfaces[(size_t)index].data; }
    const SurfaceInstance* FindSurface(int32_t handle) const;
    void FindSurfacesOfData(dynamic_array<int32_t>& outHandles, const NavMeshData* data) const;

    // Scene records.
    void LoadSceneData(int32_t sceneHandle, NavMeshData* data);
    void UnloadSceneData(int32_t sceneHandle);
    void RemapSceneHandle(int32_t oldScene, int32_t newScene);
    void ForgetSceneData(const NavMeshData* data);
    size_t GetSceneRecordCount() const { return m_SceneData.size(); }

    // Tile services for the builder and the carving.
    void CollectTileBounds(dynamic_array<TileBounds>& out) const;
    NavMeshTileData* GetTileData(int32_t handle, int32_t tileIndex) const;
    const NavMeshBuildSettings* GetSurfaceSettings(int32_t handle) const;
    void RemoveTile(int32_t handle, int32_t tileIndex);
    void RestoreTile(int32_t handle, int32_t tileIndex);
    void AddCarvedTile(int32_t handle, int32_t tileIndex, uint8_t* bytes, int32_t size);
    void RemoveTiles(int32_t handle, const dynamic_array<int32_t>& tileIndices);
    void UpdateSurfaceTiles(int32_t handle, const NavMeshBuildSettings& settings,
                            const dynamic_array<int32_t>& addedTiles);

    // Component registration: the index is the component's stored index (-1 when not registered).
    void RegisterOffMeshLink(OffMeshLink* link, int32_t& outIndex);
    void UnregisterOffMeshLink(int32_t& index);
    size_t GetOffMeshLinkComponentCount() const { return m_OffMeshLinks.size(); }
    void RegisterAgent(NavMeshAgent* agent, int32_t& outIndex);
    void UnregisterAgent(int32_t& index);
    size_t GetAgentCount() const { return m_Agents.size(); }
    void RegisterObstacle(NavMeshObstacle* obstacle, int32_t& outIndex);
    void UnregisterObstacle(int32_t& index);
    size_t GetObstacleCount() const { return m_Obstacles.size(); }

    // Settings forwarded to the crowd.
    void SetAvoidancePredictionTime(float t);
    float GetAvoidancePredictionTime() const { return m_AvoidancePredictionTime; }
    void SetPathfindingIterationsPerFrame(int32_t n);
    AgentCrowd* GetCrowd() const { return m_Crowd.get(); }
    // Agents not in the crowd try to join it (after new data was loaded).
    void RetryAddToCrowd();
    // The agents' frame: moved transforms into the crowd, the crowd step, the results onto the transforms.
    void UpdateAgents(float deltaTime);
    int32_t GetPathfindingIterationsPerFrame() const { return m_PathfindingIterationsPerFrame; }

    // Scripted links: handle = slot index | version << 16; versions stay within 16 bits and skip 0.
    int32_t AddLink(const NavMeshLinkData& data, const Vector3f& position, const Quaternionf& rotation);
    void RemoveLink(int32_t handle);
    bool IsValidLinkHandle(int32_t handle) const;
    int32_t GetLinkOwner(int32_t handle) const;
    bool SetLinkOwner(int32_t handle, int32_t owner);

    // Off-mesh link component services.
    NavMeshPolyRef AddOffMeshLink(const Vector3f& start, const Vector3f& end, int32_t userID,
                                  int32_t bidirectional, int32_t area, int32_t agentTypeID);
    void RemoveOffMeshLink(NavMeshPolyRef ref);
    bool GetOffMeshLinkEndPoints(NavMeshPolyRef ref, Vector3f& start, Vector3f& end) const;
    void SetOffMeshLinkCostModifier(NavMeshPolyRef ref, float cost);
    void SetOffMeshLinkActivated(NavMeshPolyRef ref, bool activated);
    int32_t GetPolygonOwner(NavMeshPolyRef ref) const;

    // Extents by agent type.
    Vector3f GetQueryExtents(int32_t agentTypeID) const;
    Vector3f GetLinkQueryExtents(int32_t agentTypeID) const;

    // Scripted queries.
    bool Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target,
                 const QueryFilter& filter) const;
    bool FindClosestEdge(NavMeshHit& hit, const Vector3f& source, const QueryFilter& filter) const;
    bool SamplePosition(NavMeshHit& hit, const Vector3f& source, const QueryFilter& filter,
                        float maxDistance) const;
    int32_t CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                                 const QueryFilter& filter) const;
    int32_t CalculatePathCorners(Vector3f* corners, int32_t maxCorners, const NavMeshPath& path) const;
    void Triangulate(NavMeshTriangulation& out) const;

    // Frame hooks.
    void Update();
    // Lets every obstacle update its moving state (carving and avoidance take it from there).
    void UpdateCarvingObstacles();
    // Collects and schedules the carving work; outside play mode its results are applied at once.
    void UpdateCarving();
    NavMeshCarving* GetCarving() const { return m_Carving.get(); }
    // Waits for the carving work in flight and puts its results into the mesh.
    void ApplyCarveResults();

  private:
    struct LinkSlot
    {
        int32_t version;
        int32_t nextFree;
        NavMeshPolyRef connectionRef;
    };
    int32_t LoadSurface(NavMeshData& data, const Vector3f& position, const Quaternionf& rotation);
    void UnloadSurfaceTiles(int32_t handle, const dynamic_array<NavMeshPolyRef>& tileRefs,
                            const dynamic_array<NavMeshPolyRef>& linkRefs);
    SurfaceInstance* FindSurfaceMutable(int32_t handle);
    void RematchTiles(SurfaceInstance& surface, const dynamic_array<int32_t>& addedTiles);
    void NotifyNavMeshAdded();
    // Carves a newly loaded or changed surface before the operation returns.
    void RefreshCarving(int32_t handle);
    void UpdateObstacleCarving(NavMeshObstacle& obstacle);
    void UpdateObstacleAvoidance(NavMeshObstacle& obstacle);
    void ApplyMovedAgentTransforms();
    void WriteAgentTransforms(float deltaTime);
    void RemoveObstacleCarving(NavMeshObstacle& obstacle);
    void EnsureCarving();
    bool NearestStart(const Vector3f& source, const Vector3f& extents, const QueryFilter& filter,
                      NavMeshPolyRef& ref, Vector3f& point) const;

    float m_AvoidancePredictionTime = 2.0f;
    int32_t m_PathfindingIterationsPerFrame = 100;
    Vector3f m_QueryExtents{0.5f, 2.0f, 0.5f};
    Vector3f m_LinkQueryExtents{0.5f, 0.4f, 0.5f};
    int32_t m_LinkFreeHead = -1;
    NavArray<LinkSlot> m_Links;
    std::unique_ptr<NavMesh> m_NavMesh;
    std::unique_ptr<NavMeshQuery> m_Query;
    std::unique_ptr<HeightMeshQuery> m_HeightQuery;
    NavArray<SurfaceInstance> m_Surfaces; // sorted by handle
    dynamic_array<SceneNavMeshData> m_SceneData{kMemDynamicArray};
    dynamic_array<OffMeshLink*> m_OffMeshLinks{kMemDynamicArray};
    dynamic_array<NavMeshObstacle*> m_Obstacles{kMemDynamicArray};
    dynamic_array<NavMeshAgent*> m_Agents{kMemDynamicArray};
    // Declared last: destroyed first, waiting for its jobs while the surfaces still exist.
    std::unique_ptr<AgentCrowd> m_Crowd;
    std::unique_ptr<NavMeshCarvingHost> m_CarvingHost;
    std::unique_ptr<NavMeshCarving> m_Carving;
};

void InitializeNavMeshManager();
void CleanupNavMeshManager();
NavMeshManager* GetNavMeshManager();

} // namespace Nav
