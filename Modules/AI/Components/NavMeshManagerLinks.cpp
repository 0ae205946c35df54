// Scripted links with versioned handles, the services of off-mesh link components, query extents by agent
// type and the scripted queries.
#include <cmath>
#include <cstdio>

#include "Modules/AI/Components/NavMeshManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace Nav
{
namespace
{
AgentSettingsLookup gLookup = nullptr;

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void LogMissingAgentType(int32_t agentTypeID)
{
    char message[96];
    std::snprintf(message, sizeof(message), "NavMeshBuildSettings for agent type ID: %d wasn't found",
                  agentTypeID);
    ErrorString(message);
}
} // namespace

void SetAgentSettingsLookup(AgentSettingsLookup lookup)
{
    gLookup = lookup;
}

NavMeshHit NavMeshHit::Failed()
{
    NavMeshHit hit;
    hit.position = Vector3f::infinityVec;
    hit.distance = HUGE_VALF;
    return hit;
}

void NavMeshPath::ReservePolygons(int32_t count)
{
    if (count > 0)
        polygons.reserve(((size_t)count + 31) & ~(size_t)31);
}

// ---- links ----

int32_t NavMeshManager::AddLink(const NavMeshLinkData& data, const Vector3f& position,
                                const Quaternionf& rotation)
{
    if (!m_NavMesh && !CreateNavMesh())
        return 0;
    if (data.area == 1)
        return 0;
    if (data.area < 0 || data.area > 31)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "NavMeshLink area %d is outside the range 0 to 31.",
                      (int)data.area);
        ErrorString(message);
        return 0;
    }
    if (m_LinkFreeHead < 0)
    {
        const size_t oldCap = m_Links.size();
        if (oldCap >= (size_t)kMaxNavMeshLinks + 1)
        {
            char message[96];
            std::snprintf(message, sizeof(message),
                          "Failed to allocate NavMeshLink. Exceeding maximum count of %d.", kMaxNavMeshLinks);
            ErrorString(message);
            return 0;
        }
        const size_t newCap = oldCap ? oldCap * 2 : 4;
        m_Links.resize(newCap);
        for (size_t i = oldCap; i < newCap; ++i)
            m_Links[i] = LinkSlot{1, i + 1 < newCap ? (int32_t)(i + 1) : -1, 0};
        m_LinkFreeHead = (int32_t)oldCap;
    }
    const int32_t index = m_LinkFreeHead;
    if (index >= kMaxNavMeshLinks)
    {
        char message[96];
        std::snprintf(message, sizeof(message),
                      "Failed to allocate NavMeshLink. Exceeding maximum count of %d.", kMaxNavMeshLinks);
        ErrorString(message);
        return 0; // the slot stays on the free list
    }
    LinkSlot& slot = m_Links[(size_t)index];
    m_LinkFreeHead = slot.nextFree;
    slot.nextFree = 0;
    const Vector3f ext = GetLinkQueryExtents(data.agentTypeID);
    OffMeshConnectionParams params;
    params.startPos = position + rotation * data.startPosition;
    params.endPos = position + rotation * data.endPosition;
    params.up = rotation * Vector3f(0, 1, 0);
    params.width = data.width;
    params.costModifier = data.costModifier;
    params.twoWay = data.bidirectional != 0 ? 1 : 0;
    params.flags = 1u << data.area;
    params.area = (uint16_t)data.area;
    params.agentTypeID = data.agentTypeID;
    slot.connectionRef = m_NavMesh->AddOffMeshConnection(params, ext.x, ext.y);
    return index | (slot.version << 16);
}

bool NavMeshManager::IsValidLinkHandle(int32_t handle) const
{
    const uint32_t index = (uint32_t)handle & 0xFFFF;
    return index < m_Links.size() && (uint32_t)m_Links[index].version == ((uint32_t)handle >> 16);
}

void NavMeshManager::RemoveLink(int32_t handle)
{
    if (!IsValidLinkHandle(handle) || !m_NavMesh)
        return;
    const uint32_t index = (uint32_t)handle & 0xFFFF;
    LinkSlot& slot = m_Links[index];
    m_NavMesh->RemoveOffMeshConnection(slot.connectionRef);
    // Versions live in the handle's upper 16 bits: wrap there and skip 0, so every slot stays removable.
    slot.version = (int32_t)NextSalt((uint32_t)slot.version);
    slot.connectionRef = 0;
    slot.nextFree = m_LinkFreeHead;
    m_LinkFreeHead = (int32_t)index;
    DestroyNavMeshIfUnused();
}

int32_t NavMeshManager::GetLinkOwner(int32_t handle) const
{
    int32_t owner = 0;
    if (IsValidLinkHandle(handle) && m_NavMesh)
        m_NavMesh->GetOffMeshConnectionUserId(m_Links[(uint32_t)handle & 0xFFFF].connectionRef, owner);
    return owner;
}

bool NavMeshManager::SetLinkOwner(int32_t handle, int32_t owner)
{
    if (!IsValidLinkHandle(handle) || !m_NavMesh)
        return false;
    m_NavMesh->SetOffMeshConnectionUserId(m_Links[(uint32_t)handle & 0xFFFF].connectionRef, owner);
    return true;
}

// ---- off-mesh link components ----

NavMeshPolyRef NavMeshManager::AddOffMeshLink(const Vector3f& start, const Vector3f& end, int32_t userID,
                                              int32_t bidirectional, int32_t area, int32_t agentTypeID)
{
    if (!m_NavMesh)
        return 0;
    if (area < 0 || area > 31)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "OffMeshLink area %d is outside the range 0 to 31.",
                      (int)area);
        ErrorString(message);
        return 0;
    }
    const Vector3f ext = GetLinkQueryExtents(agentTypeID);
    OffMeshConnectionParams params;
    params.startPos = start;
    params.endPos = end;
    params.twoWay = bidirectional ? 1 : 0;
    params.flags = 1u << area;
    params.area = (uint16_t)area;
    params.userID = userID;
    params.agentTypeID = agentTypeID;
    return m_NavMesh->AddOffMeshConnection(params, ext.x, ext.y);
}

void NavMeshManager::RemoveOffMeshLink(NavMeshPolyRef ref)
{
    if (m_NavMesh)
        m_NavMesh->RemoveOffMeshConnection(ref);
}

bool NavMeshManager::GetOffMeshLinkEndPoints(NavMeshPolyRef ref, Vector3f& start, Vector3f& end) const
{
    const OffMeshConnection* con = m_NavMesh ? m_NavMesh->GetOffMeshConnectionByRef(ref) : nullptr;
    if (!con)
        return false;
    start = con->ends[0].pos;
    end = con->ends[1].pos;
    return true;
}

void NavMeshManager::SetOffMeshLinkCostModifier(NavMeshPolyRef ref, float cost)
{
    if (m_NavMesh)
        m_NavMesh->SetOffMeshConnectionCostModifier(ref, cost);
}

void NavMeshManager::SetOffMeshLinkActivated(NavMeshPolyRef ref, bool activated)
{
    if (!m_NavMesh)
        return;
    uint32_t flags = 0, area = 0;
    m_NavMesh->GetPolyFlagsAndArea(ref, &flags, &area);
    if (activated == (flags != 0))
        return;
    m_NavMesh->SetOffMeshConnectionFlags(ref, activated ? (area < 32 ? 1u << area : 0u) : 0u);
}

int32_t NavMeshManager::GetPolygonOwner(NavMeshPolyRef ref) const
{
    if (!m_NavMesh)
        return 0;
    if (IsOffMeshRef(ref))
    {
        int32_t owner = 0;
        m_NavMesh->GetOffMeshConnectionUserId(ref, owner);
        return owner;
    }
    const NavMeshTile* tile = m_NavMesh->GetTileByRef(ref);
    return tile && tile->header ? GetSurfaceOwner(tile->surfaceID) : 0;
}

// ---- extents ----

// The agent type's record; a missing one (other than -1, any type) is reported when project settings exist.
static const NavMeshBuildSettings* LookUpAgentType(int32_t agentTypeID)
{
    const NavMeshBuildSettings* record = nullptr;
    if (gLookup && gLookup(agentTypeID, &record) && !record && agentTypeID != -1)
        LogMissingAgentType(agentTypeID);
    return record;
}

Vector3f NavMeshManager::GetQueryExtents(int32_t agentTypeID) const
{
    if (const NavMeshBuildSettings* s = LookUpAgentType(agentTypeID))
        return Vector3f(s->agentRadius, s->agentHeight, s->agentRadius);
    return m_QueryExtents;
}

Vector3f NavMeshManager::GetLinkQueryExtents(int32_t agentTypeID) const
{
    if (const NavMeshBuildSettings* s = LookUpAgentType(agentTypeID))
        return Vector3f(s->agentRadius, s->agentClimb, s->agentRadius);
    return m_LinkQueryExtents;
}

// ---- scripted queries ----

bool NavMeshManager::NearestStart(const Vector3f& source, const Vector3f& extents, const QueryFilter& filter,
                                  NavMeshPolyRef& ref, Vector3f& point) const
{
    ref = 0;
    if (!m_Query)
        return false;
    m_Query->FindNearestPoly(source, extents, filter, &ref, &point);
    return ref != 0;
}

bool NavMeshManager::Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target,
                             const QueryFilter& filter) const
{
    NavMeshPolyRef start;
    Vector3f point;
    if (!NearestStart(source, GetQueryExtents(filter.GetTypeID()), filter, start, point))
    {
        hit = NavMeshHit::Failed();
        return false;
    }
    NavMeshRaycastHit result;
    if (NavMeshStatusFailed(m_Query->Raycast(start, point, target, filter, &result, nullptr, nullptr, 0) &
                            ~kNavMeshBufferTooSmall))
    {
        hit = NavMeshHit::Failed();
        return false;
    }
    Vector3f p = target * result.t + point * (1.0f - result.t);
    m_Query->ProjectToPoly(&p, result.lastPoly, p);
    m_HeightQuery->GetHeight(p);
    hit.position = p;
    hit.normal = result.normal;
    hit.distance = Magnitude(p - source);
    hit.mask = (int32_t)m_NavMesh->GetPolyFlags(result.hitPoly);
    hit.hit = result.t < 1.0f ? 1 : 0;
    return result.t < 1.0f;
}

bool NavMeshManager::FindClosestEdge(NavMeshHit& hit, const Vector3f& source, const QueryFilter& filter) const
{
    NavMeshPolyRef start;
    Vector3f point;
    if (!NearestStart(source, GetQueryExtents(filter.GetTypeID()), filter, start, point))
    {
        hit = NavMeshHit::Failed();
        return false;
    }
    uint32_t flags = 0;
    if (NavMeshStatusFailed(m_Query->FindNearestWall(start, point, filter, &hit.distance, &hit.position,
                                                     &hit.normal, &flags)))
    {
        hit = NavMeshHit::Failed();
        return false;
    }
    hit.mask = (int32_t)flags;
    hit.hit = 1;
    return true;
}

bool NavMeshManager::SamplePosition(NavMeshHit& hit, const Vector3f& source, const QueryFilter& filter,
                                    float maxDistance) const
{
    NavMeshPolyRef ref;
    Vector3f point;
    if (!NearestStart(source, Vector3f(maxDistance, maxDistance, maxDistance), filter, ref, point))
    {
        hit = NavMeshHit::Failed();
        return false;
    }
    const float d = Magnitude(point - source);
    if (maxDistance < d)
    {
        hit = NavMeshHit::Failed();
        return false;
    }
    m_HeightQuery->GetHeight(point);
    hit.position = point;
    hit.normal = Vector3f::zero;
    hit.distance = d;
    hit.mask = (int32_t)m_NavMesh->GetPolyFlags(ref);
    hit.hit = 1;
    return true;
}

int32_t NavMeshManager::CalculatePolygonPath(NavMeshPath& path, const Vector3f& source,
                                             const Vector3f& target, const QueryFilter& filter) const
{
    if (!m_Query || !IsFiniteVector(source) || !IsFiniteVector(target))
        return 0;
    const Vector3f ext = GetQueryExtents(filter.GetTypeID());
    NavMeshPolyRef endRef, startRef;
    Vector3f endPos, startPos;
    if (!NearestStart(target, ext, filter, endRef, endPos) ||
        !NearestStart(source, ext, filter, startRef, startPos))
        return 0;
    NavMeshStatus status = m_Query->BeginPathSearch(startRef, endRef, startPos, endPos, &filter);
    int count = 0;
    if (!NavMeshStatusFailed(status))
        status = m_Query->ContinuePathSearch(65535, nullptr);
    if (!NavMeshStatusFailed(status))
        status = m_Query->EndPathSearch(&count);
    path.ReservePolygons(count);
    if (!NavMeshStatusFailed(status) && count > 0)
    {
        path.polygons.resize_uninitialized(path.polygons.capacity());
        int written = 0;
        status = m_Query->GetPath(path.polygons.data(), &written, (int)path.polygons.capacity());
        count = written;
    }
    path.timeStamp = m_NavMesh->GetOffMeshChangeCount();
    path.polygons.resize_uninitialized((size_t)(count > 0 ? count : 0));
    path.sourcePosition = startPos;
    path.targetPosition = endPos;
    if (NavMeshStatusFailed(status) || count == 0)
    {
        path.status = 2;
        return 0;
    }
    if (!(status & kNavMeshPartialResult))
    {
        path.status = 0;
        return count;
    }
    Vector3f closest;
    const NavMeshStatus nearest =
        m_Query->NearestPointOnPoly(path.polygons[(size_t)count - 1], endPos, &closest);
    if (NavMeshStatusFailed(nearest))
    {
        path.status = 2;
        return 0;
    }
    path.targetPosition = closest;
    path.status = 1;
    if (status & kNavMeshOutOfNodes)
        path.timeStamp = 0;
    return count;
}

int32_t NavMeshManager::CalculatePathCorners(Vector3f* corners, int32_t maxCorners,
                                             const NavMeshPath& path) const
{
    if (maxCorners < 2 || !corners || !m_Query || path.polygons.empty())
        return 0;
    dynamic_array<NavMeshPolyRef> refs(kMemTempAlloc);
    dynamic_array<uint8_t> flags(kMemTempAlloc);
    refs.resize_uninitialized((size_t)maxCorners);
    flags.resize_uninitialized((size_t)maxCorners);
    int count = 0;
    const NavMeshStatus status = m_Query->FindCornerPath(
        path.sourcePosition, path.targetPosition, path.polygons.data(), (int)path.polygons.size(), corners,
        flags.data(), refs.data(), &count, maxCorners);
    return NavMeshStatusFailed(status) ? 0 : count;
}

void NavMeshManager::Triangulate(NavMeshTriangulation& out) const
{
    out.areas.clear();
    out.indices.clear();
    out.vertices.clear();
    if (!m_NavMesh)
        return;
    for (int t = 0; t < m_NavMesh->GetTileCapacity(); ++t)
    {
        const NavMeshTile& tile = *m_NavMesh->GetTile(t);
        if (!tile.header)
            continue;
        const NavMeshPolyRef base = m_NavMesh->GetTileRef(&tile);
        for (int p = 0; p < tile.header->polyCount; ++p)
        {
            const NavMeshPoly& poly = tile.polys[p];
            if (poly.vertCount <= 2)
                continue;
            const int32_t first = (int32_t)out.vertices.size();
            for (int k = 0; k < poly.vertCount; ++k)
            {
                Vector3f v = tile.TileToWorld(tile.verts[poly.verts[k]]);
                m_Query->ProjectToPoly(&v, base | (uint32_t)p, v);
                out.vertices.push_back(v);
            }
            for (int m = 2; m < poly.vertCount; ++m)
            {
                out.indices.push_back(first);
                out.indices.push_back(first + m - 1);
                out.indices.push_back(first + m);
                out.areas.push_back(poly.area);
            }
        }
    }
}

} // namespace Nav
