#include "Modules/AI/Components/NavMeshManager.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Allocator/MemoryManager.h"
#include "Modules/AI/Carving/NavMeshCarving.h"
#include "Modules/AI/Components/NavMeshAgent.h"
#include "Modules/AI/Crowd/AgentCrowd.h"
#include "Modules/AI/Components/NavMeshObstacle.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Modules/AI/Components/OffMeshLink.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopSlotTable.h"

namespace Nav
{
namespace
{
NavMeshManager* gManager = nullptr;

void NavigationUpdateHook()
{
    if (gManager)
        gManager->Update();
}

void ObstacleAndCarvingHook()
{
    if (gManager)
    {
        gManager->UpdateCarvingObstacles();
        gManager->UpdateCarving();
    }
}

void PurgeFromManager(NavMeshData& data)
{
    if (gManager)
        gManager->PurgeData(&data);
}

bool HandleLess(const SurfaceInstance& s, int32_t handle)
{
    return s.handle < handle;
}

// Registered components keep their index: removal moves the last one into the gap and tells it so.
template <class T> bool SwapRemoveComponent(dynamic_array<T*>& components, int32_t& index)
{
    if (index < 0 || (size_t)index >= components.size())
        return false;
    T* moved = components.back();
    components[(size_t)index] = moved;
    moved->ManagerHandle() = index;
    components.pop_back();
    index = -1;
    return true;
}
// An agent and an obstacle both registered on one game object fight over its transform.
template <class Other> void WarnWhenBothRegistered(Velmo::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    Other* other = gameObject ? gameObject->QueryComponent<Other>() : nullptr;
    if (other && other->ManagerHandle() != -1)
        WarningStringObject(
            "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead "
            "to errorneous behavior.",
            gameObject->GetInstanceID());
}
} // namespace

void InitializeNavMeshManager()
{
    if (gManager)
        return;
    gManager = VELMO_NEW(NavMeshManager, kMemAI)();
    SetPlayerLoopSlot(PlayerLoopSlot::NavigationPreUpdate, &NavigationUpdateHook);
    SetPlayerLoopSlot(PlayerLoopSlot::NavigationPostUpdate, &ObstacleAndCarvingHook);
    SetNavMeshDataPurgeFunction(&PurgeFromManager);
}

void CleanupNavMeshManager()
{
    SetNavMeshDataPurgeFunction(nullptr);
    ClearPlayerLoopSlot(PlayerLoopSlot::NavigationPreUpdate, &NavigationUpdateHook);
    ClearPlayerLoopSlot(PlayerLoopSlot::NavigationPostUpdate, &ObstacleAndCarvingHook);
    VELMO_DELETE(gManager, kMemAI);
    gManager = nullptr;
}

NavMeshManager* GetNavMeshManager()
{
    return gManager;
}

NavMeshManager::NavMeshManager() = default;

NavMeshManager::~NavMeshManager()
{
    DestroyNavMesh();
}

// ---- mesh ----

bool NavMeshManager::CreateNavMesh()
{
    DestroyNavMesh();
    m_NavMesh.reset(new NavMesh());
    m_Query.reset(new NavMeshQuery(m_NavMesh.get(), 4096));
    m_HeightQuery.reset(new HeightMeshQuery());
    EnsureCarving();
    if (!m_Crowd)
    {
        m_Crowd.reset(new AgentCrowd());
        m_Crowd->Init(4);
        // Avoidance qualities 1-4: fewer samples for the lower ones.
        const uint8_t patterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int i = 0; i < 4; ++i)
        {
            AvoidanceParams params = *m_Crowd->GetAvoidanceParams(0);
            params.divisions = patterns[i][0];
            params.rings = patterns[i][1];
            params.depth = patterns[i][2];
            m_Crowd->SetAvoidanceParams(i + 1, params);
        }
    }
    m_Crowd->SetAvoidancePredictionTime(m_AvoidancePredictionTime);
    m_Crowd->SetPathIterationsPerFrame(m_PathfindingIterationsPerFrame);
    m_Crowd->SetSearchObjects(m_NavMesh.get(), m_HeightQuery.get(), 4096);
    return true;
}

void NavMeshManager::DestroyNavMesh()
{
    ApplyCarveResults();
    if (m_NavMesh)
        for (NavMeshAgent* agent : m_Agents)
            agent->RemoveFromCrowdSystem();
    if (m_Crowd)
        m_Crowd->ReleaseSearchObjects();
    if (m_NavMesh)
        for (OffMeshLink* link : m_OffMeshLinks)
            link->OnNavMeshCleanup();
    m_Query.reset();
    m_HeightQuery.reset();
    m_NavMesh.reset();
    m_Surfaces.clear();
    m_AvoidancePredictionTime = 2.0f;
    m_PathfindingIterationsPerFrame = 100;
}

void NavMeshManager::DestroyNavMeshIfUnused()
{
    if (!m_Surfaces.empty() || !m_OffMeshLinks.empty())
        return;
    if (m_NavMesh && m_NavMesh->GetFirstOffMeshConnection())
        return;
    DestroyNavMesh();
}

// ---- surfaces ----

const SurfaceInstance* NavMeshManager::FindSurface(int32_t handle) const
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), handle, HandleLess);
    return (it != m_Surfaces.end() && it->handle == handle) ? &*it : nullptr;
}

SurfaceInstance* NavMeshManager::FindSurfaceMutable(int32_t handle)
{
    return const_cast<SurfaceInstance*>(FindSurface(handle));
}

int32_t NavMeshManager::AddNavMeshData(NavMeshData* data)
{
    if (!data)
        return 0;
    return AddNavMeshData(data, data->m_Position, data->m_Rotation);
}

int32_t NavMeshManager::AddNavMeshData(NavMeshData* data, const Vector3f& position,
                                       const Quaternionf& rotation)
{
    if (!data)
        return 0;
    if (!m_NavMesh && !CreateNavMesh())
        return 0;
    const int32_t handle = LoadSurface(*data, position, rotation);
    if (handle == 0)
    {
        DestroyNavMeshIfUnused();
        return 0;
    }
    RefreshCarving(handle);
    NotifyNavMeshAdded();
    RetryAddToCrowd();
    return handle;
}

void NavMeshManager::NotifyNavMeshAdded()
{
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->OnNavMeshAdded();
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink* link, int32_t& outIndex)
{
    if (!m_NavMesh)
        CreateNavMesh();
    outIndex = (int32_t)m_OffMeshLinks.size();
    m_OffMeshLinks.push_back(link);
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle* obstacle, int32_t& outIndex)
{
    if (!m_NavMesh)
        CreateNavMesh();
    outIndex = (int32_t)m_Obstacles.size();
    m_Obstacles.push_back(obstacle);
    WarnWhenBothRegistered<NavMeshAgent>(*obstacle);
}

void NavMeshManager::RegisterAgent(NavMeshAgent* agent, int32_t& outIndex)
{
    outIndex = (int32_t)m_Agents.size();
    m_Agents.push_back(agent);
    WarnWhenBothRegistered<NavMeshObstacle>(*agent);
}

void NavMeshManager::UnregisterAgent(int32_t& index)
{
    SwapRemoveComponent(m_Agents, index);
}

void NavMeshManager::UnregisterObstacle(int32_t& index)
{
    if (index >= 0 && (size_t)index < m_Obstacles.size())
    {
        NavMeshObstacle& obstacle = *m_Obstacles[(size_t)index];
        RemoveObstacleCarving(obstacle);
        if (m_Crowd && obstacle.CrowdObstacleHandle())
            m_Crowd->RemoveObstacle(obstacle.CrowdObstacleHandle());
        obstacle.CrowdObstacleHandle() = 0;
    }
    if (SwapRemoveComponent(m_Obstacles, index))
        DestroyNavMeshIfUnused();
}

void NavMeshManager::UpdateCarvingObstacles()
{
    if (m_Obstacles.empty())
        return;
    const float deltaTime = TimeManagerExists() ? GetTimeManager().GetDeltaTime() : 0.0f;
    NavMeshObstacle::MarkMovedObstacles();
    for (NavMeshObstacle* obstacle : m_Obstacles)
    {
        obstacle->UpdateState(deltaTime);
        UpdateObstacleCarving(*obstacle);
        UpdateObstacleAvoidance(*obstacle);
    }
}

void NavMeshManager::UnregisterOffMeshLink(int32_t& index)
{
    if (SwapRemoveComponent(m_OffMeshLinks, index))
        DestroyNavMeshIfUnused();
}

void NavMeshManager::UnloadSurfaceTiles(int32_t handle, const dynamic_array<NavMeshPolyRef>& tileRefs,
                                        const dynamic_array<NavMeshPolyRef>& linkRefs)
{
    m_HeightQuery->RemoveHeightData(handle);
    for (NavMeshPolyRef ref : tileRefs)
        if (ref)
            m_NavMesh->RemoveTile(ref, handle, nullptr, nullptr);
    for (NavMeshPolyRef ref : linkRefs)
        m_NavMesh->RemoveOffMeshConnection(ref);
}

int32_t NavMeshManager::LoadSurface(NavMeshData& data, const Vector3f& position, const Quaternionf& rotation)
{
    const NavMeshBuildSettings& settings = data.m_NavMeshBuildSettings;
    m_QueryExtents = Vector3f(settings.agentRadius, settings.agentHeight, settings.agentRadius);
    m_LinkQueryExtents = Vector3f(settings.agentRadius, settings.agentClimb, settings.agentRadius);
    const int32_t handle =
        m_NavMesh->AddSurface((int)data.m_NavMeshTiles.size(), settings, position, rotation);
    if (handle == 0)
    {
        ErrorString("Loading NavMesh failed - the cell size and tile size do not give a usable tile size.");
        return 0;
    }
    SurfaceInstance surface;
    surface.handle = handle;
    surface.data = &data;
    surface.tileRefs.resize_initialized(data.m_NavMeshTiles.size(), 0);
    for (size_t i = 0; i < data.m_NavMeshTiles.size(); ++i)
    {
        dynamic_array<uint8_t>& bytes = data.m_NavMeshTiles[i].m_MeshData;
        if (bytes.empty())
            continue;
        NavMeshPolyRef ref = 0;
        const NavMeshStatus status = m_NavMesh->AddTile(bytes.data(), (int32_t)bytes.size(), 0, handle, &ref);
        if (NavMeshStatusFailed(status))
        {
            if (status & (kNavMeshWrongMagic | kNavMeshWrongVersion))
                ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if (status & kNavMeshOutOfMemory)
                ErrorString("Loading NavMesh failed - out of memory.");
            else
            {
                char message[96];
                std::snprintf(message, sizeof(message), "Loading NavMesh tile #%d failed. Error code: %x",
                              (int)i, status);
                ErrorString(message);
            }
            // Nothing of the asset may stay behind: its bytes can be freed as soon as the load failed.
            dynamic_array<NavMeshPolyRef> noLinks(kMemTempAlloc);
            UnloadSurfaceTiles(handle, surface.tileRefs, noLinks);
            m_NavMesh->RemoveSurface(handle);
            return 0;
        }
        surface.tileRefs[i] = ref;
    }
    m_HeightQuery->SetHeightData(handle, &data.m_HeightMeshes, &data.m_Heightmaps, settings.cellSize,
                                 settings.agentClimb);
    for (size_t k = 0; k < data.m_OffMeshLinks.size(); ++k)
    {
        const AutoOffMeshLinkData& link = data.m_OffMeshLinks[k];
        OffMeshConnectionParams params;
        params.startPos = link.m_Start;
        params.endPos = link.m_End;
        params.twoWay = link.m_LinkDirection ? 1 : 0;
        params.flags = link.m_Area < 32 ? 1u << link.m_Area : 0;
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        params.agentTypeID = data.m_AgentTypeID;
        const NavMeshPolyRef ref =
            m_NavMesh->AddOffMeshConnection(params, settings.agentRadius, settings.agentClimb);
        if (ref == 0)
        {
            char message[128];
            std::snprintf(message, sizeof(message),
                          "Only %d autogenerated OffMeshLinks have been loaded out of a total of %d.", (int)k,
                          (int)data.m_OffMeshLinks.size());
            WarningString(message);
            break;
        }
        surface.linkRefs.push_back(ref);
    }
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), handle, HandleLess);
    m_Surfaces.insert(it, std::move(surface));
    return handle;
}

void NavMeshManager::RemoveNavMeshData(int32_t handle)
{
    ApplyCarveResults();
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), handle, HandleLess);
    if (it == m_Surfaces.end() || it->handle != handle || !m_NavMesh)
        return;
    UnloadSurfaceTiles(handle, it->tileRefs, it->linkRefs);
    m_Surfaces.erase(it);
    m_NavMesh->RemoveSurface(handle);
    DestroyNavMeshIfUnused();
}

void NavMeshManager::FindSurfacesOfData(dynamic_array<int32_t>& outHandles, const NavMeshData* data) const
{
    for (const SurfaceInstance& s : m_Surfaces)
        if (s.data == data)
            outHandles.push_back(s.handle);
}

void NavMeshManager::PurgeData(NavMeshData* data)
{
    dynamic_array<int32_t> handles(kMemTempAlloc);
    FindSurfacesOfData(handles, data);
    for (int32_t handle : handles)
        RemoveNavMeshData(handle);
    ForgetSceneData(data);
}

bool NavMeshManager::SetSurfaceOwner(int32_t handle, int32_t owner)
{
    SurfaceInstance* s = FindSurfaceMutable(handle);
    if (!s)
        return false;
    s->owner = owner;
    for (NavMeshPolyRef ref : s->linkRefs)
        m_NavMesh->SetOffMeshConnectionUserId(ref, owner);
    return true;
}

int32_t NavMeshManager::GetSurfaceOwner(int32_t handle) const
{
    const SurfaceInstance* s = FindSurface(handle);
    return s ? s->owner : 0;
}

// ---- scene records ----

void NavMeshManager::LoadSceneData(int32_t sceneHandle, NavMeshData* data)
{
    if (!data)
        return;
    for (const SceneNavMeshData& record : m_SceneData)
        if (record.data == data)
        {
            if (record.surfaceHandle != 0)
            {
                m_SceneData.push_back(SceneNavMeshData{data, sceneHandle, record.surfaceHandle});
                return;
            }
            break;
        }
    const int32_t handle = AddNavMeshData(data, data->m_Position, data->m_Rotation);
    m_SceneData.push_back(SceneNavMeshData{data, sceneHandle, handle});
}

void NavMeshManager::UnloadSceneData(int32_t sceneHandle)
{
    int32_t handle = 0;
    for (size_t i = 0; i < m_SceneData.size(); ++i)
        if (m_SceneData[i].sceneHandle == sceneHandle)
        {
            handle = m_SceneData[i].surfaceHandle;
            m_SceneData[i] = m_SceneData.back();
            m_SceneData.pop_back();
            break;
        }
    if (handle == 0)
        return;
    for (const SceneNavMeshData& record : m_SceneData)
        if (record.surfaceHandle == handle)
            return;
    RemoveNavMeshData(handle);
}

void NavMeshManager::RemapSceneHandle(int32_t oldScene, int32_t newScene)
{
    for (SceneNavMeshData& record : m_SceneData)
        if (record.sceneHandle == oldScene)
            record.sceneHandle = newScene;
}

void NavMeshManager::ForgetSceneData(const NavMeshData* data)
{
    for (size_t i = 0; i < m_SceneData.size();)
        if (m_SceneData[i].data == data)
        {
            m_SceneData[i] = m_SceneData.back();
            m_SceneData.pop_back();
        }
        else
            ++i;
}

// ---- tile services ----

void NavMeshManager::CollectTileBounds(dynamic_array<TileBounds>& out) const
{
    for (const SurfaceInstance& s : m_Surfaces)
        for (size_t i = 0; i < s.data->m_NavMeshTiles.size(); ++i)
        {
            const dynamic_array<uint8_t>& bytes = s.data->m_NavMeshTiles[i].m_MeshData;
            if (bytes.size() < sizeof(NavMeshDataHeader))
                continue;
            const NavMeshDataHeader& h = *reinterpret_cast<const NavMeshDataHeader*>(bytes.data());
            TileBounds b;
            std::copy(h.bmin, h.bmin + 3, b.bmin);
            std::copy(h.bmax, h.bmax + 3, b.bmax);
            b.surfaceHandle = s.handle;
            b.tileIndex = (int32_t)i;
            out.push_back(b);
        }
}

NavMeshTileData* NavMeshManager::GetTileData(int32_t handle, int32_t tileIndex) const
{
    const SurfaceInstance* s = FindSurface(handle);
    if (!s || tileIndex < 0 || (size_t)tileIndex >= s->data->m_NavMeshTiles.size())
        return nullptr;
    return &s->data->m_NavMeshTiles[(size_t)tileIndex];
}

const NavMeshBuildSettings* NavMeshManager::GetSurfaceSettings(int32_t handle) const
{
    const SurfaceInstance* s = FindSurface(handle);
    return s ? &s->data->m_NavMeshBuildSettings : nullptr;
}

void NavMeshManager::RemoveTile(int32_t handle, int32_t tileIndex)
{
    SurfaceInstance* s = FindSurfaceMutable(handle);
    if (!s || tileIndex < 0 || (size_t)tileIndex >= s->tileRefs.size())
        return;
    if (s->tileRefs[(size_t)tileIndex])
        m_NavMesh->RemoveTile(s->tileRefs[(size_t)tileIndex], handle, nullptr, nullptr);
    s->tileRefs[(size_t)tileIndex] = 0;
}

void NavMeshManager::RemoveTiles(int32_t handle, const dynamic_array<int32_t>& tileIndices)
{
    for (int32_t index : tileIndices)
        RemoveTile(handle, index);
}

void NavMeshManager::RestoreTile(int32_t handle, int32_t tileIndex)
{
    SurfaceInstance* s = FindSurfaceMutable(handle);
    if (!s || tileIndex < 0 || (size_t)tileIndex >= s->tileRefs.size() ||
        (size_t)tileIndex >= s->data->m_NavMeshTiles.size())
        return;
    dynamic_array<uint8_t>& bytes = s->data->m_NavMeshTiles[(size_t)tileIndex].m_MeshData;
    NavMeshPolyRef& ref = s->tileRefs[(size_t)tileIndex];
    if (ref)
    {
        const NavMeshTile* tile = m_NavMesh->GetTileByRef(ref);
        if (tile && tile->data == bytes.data())
            return;
        m_NavMesh->RemoveTile(ref, handle, nullptr, nullptr);
        ref = 0;
    }
    if (!bytes.empty())
        m_NavMesh->AddTile(bytes.data(), (int32_t)bytes.size(), 0, handle, &ref);
    if (ref)
        NotifyNavMeshAdded();
}

void NavMeshManager::AddCarvedTile(int32_t handle, int32_t tileIndex, uint8_t* bytes, int32_t size)
{
    SurfaceInstance* s = FindSurfaceMutable(handle);
    if (!s || tileIndex < 0 || (size_t)tileIndex >= s->tileRefs.size())
    {
        VELMO_FREE(kMemAI, bytes);
        return;
    }
    NavMeshPolyRef ref = 0;
    if (NavMeshStatusFailed(m_NavMesh->AddTile(bytes, size, kTileFreeData, handle, &ref)))
    {
        VELMO_FREE(kMemAI, bytes);
        ref = 0;
    }
    s->tileRefs[(size_t)tileIndex] = ref;
    if (ref)
        NotifyNavMeshAdded();
}

void NavMeshManager::RematchTiles(SurfaceInstance& surface, const dynamic_array<int32_t>& addedTiles)
{
    struct Pair
    {
        const uint8_t* bytes;
        NavMeshPolyRef ref;
    };
    dynamic_array<Pair> pairs(kMemTempAlloc);
    for (NavMeshPolyRef ref : surface.tileRefs)
    {
        const NavMeshTile* tile = ref ? m_NavMesh->GetTileByRef(ref) : nullptr;
        pairs.push_back(Pair{tile && tile->header ? tile->data : nullptr, ref});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.bytes < b.bytes; });
    const NavMeshData::TileList& tiles = surface.data->m_NavMeshTiles;
    surface.tileRefs.resize_initialized(tiles.size(), 0);
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        // A new tile may sit in a buffer freed from a replaced one: only surviving tiles are matched.
        const bool added = std::find(addedTiles.begin(), addedTiles.end(), (int32_t)i) != addedTiles.end();
        const uint8_t* bytes = added ? nullptr : tiles[i].m_MeshData.data();
        auto it = std::lower_bound(pairs.begin(), pairs.end(), bytes,
                                   [](const Pair& p, const uint8_t* b) { return p.bytes < b; });
        if (bytes && it != pairs.end() && it->bytes == bytes && it->ref)
        {
            surface.tileRefs[i] = it->ref;
            it->ref = 0;
        }
        else
            surface.tileRefs[i] = 0;
    }
    for (const Pair& p : pairs)
        if (p.ref)
            m_NavMesh->RemoveTile(p.ref, surface.handle, nullptr, nullptr);
    for (int32_t index : addedTiles)
    {
        if (index < 0 || (size_t)index >= tiles.size() || surface.tileRefs[(size_t)index] != 0)
            continue;
        dynamic_array<uint8_t>& bytes = surface.data->m_NavMeshTiles[(size_t)index].m_MeshData;
        if (bytes.empty())
            continue;
        NavMeshPolyRef ref = 0;
        m_NavMesh->AddTile(bytes.data(), (int32_t)bytes.size(), 0, surface.handle, &ref);
        surface.tileRefs[(size_t)index] = ref;
    }
}

void NavMeshManager::UpdateSurfaceTiles(int32_t handle, const NavMeshBuildSettings& settings,
                                        const dynamic_array<int32_t>& addedTiles)
{
    SurfaceInstance* s = FindSurfaceMutable(handle);
    if (!s)
        return;
    ApplyCarveResults();
    RematchTiles(*s, addedTiles);
    m_NavMesh->SetSurfaceSettings(handle, settings);
    RefreshCarving(handle);
    NotifyNavMeshAdded();
}

// ---- frame ----

void NavMeshManager::Update()
{
    // The managed pre-update callback joins here when it exists.
    ApplyCarveResults();
    if (!m_Query)
        return;
    const bool playing = IsWorldPlayingThisFrame();
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
    {
        if (playing)
            m_OffMeshLinks[i]->UpdateMovedPositions();
        else
            m_OffMeshLinks[i]->UpdatePositions();
    }
    UpdateAgents(TimeManagerExists() ? GetTimeManager().GetDeltaTime() : 0.0f);
}

} // namespace Nav
