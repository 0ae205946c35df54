#include "Modules/AI/NavMesh/NavMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Modules/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace Nav
{
namespace
{
int32_t gNextSurfaceID = 1;

bool IsIdentityTransform(const Vector3f& position, const Quaternionf& rotation)
{
    if (SqrMagnitude(position) > 1e-10f)
        return false;
    const float d1 = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z;
    const float dp = d1 + (rotation.w - 1.0f) * (rotation.w - 1.0f);
    const float dn = d1 + (rotation.w + 1.0f) * (rotation.w + 1.0f);
    return dp <= 1e-10f || dn <= 1e-10f;
}

bool TileMapLess(const NavMeshTileMapEntry& e, std::pair<int32_t, int32_t> key)
{
    return e.x != key.first ? e.x < key.first : e.y < key.second;
}

// The axis-aligned box enclosing box b moved by rotation and position.
MinMaxAABB TransformBounds(const MinMaxAABB& b, const Quaternionf& rotation, const Vector3f& position)
{
    MinMaxAABB out;
    for (int k = 0; k < 8; ++k)
    {
        const Vector3f corner((k & 1) ? b.m_Max.x : b.m_Min.x, (k & 2) ? b.m_Max.y : b.m_Min.y,
                              (k & 4) ? b.m_Max.z : b.m_Min.z);
        out.Encapsulate(rotation * corner + position);
    }
    return out;
}
} // namespace

bool HasUsableTileWorldSize(const NavMeshBuildSettings& settings)
{
    const float w = settings.cellSize * (float)settings.tileSize;
    return std::isfinite(w) && w > 0.0f;
}

NavMesh::NavMesh() = default;

NavMesh::~NavMesh()
{
    for (NavMeshTile& tile : m_Tiles)
        if (tile.header && (tile.flags & kTileFreeData))
            VELMO_FREE(kMemAI, tile.data);
}

// ---- surfaces ----

NavMeshSurface* NavMesh::FindSurface(int32_t surfaceID)
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID,
                               [](const std::pair<int32_t, NavMeshSurface>& s, int32_t id)
                               { return s.first < id; });
    return (it != m_Surfaces.end() && it->first == surfaceID) ? &it->second : nullptr;
}

const NavMeshSurface* NavMesh::GetSurface(int32_t surfaceID) const
{
    return const_cast<NavMesh*>(this)->FindSurface(surfaceID);
}

NavMeshSurface& NavMesh::FindOrCreateSurface(int32_t surfaceID)
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID,
                               [](const std::pair<int32_t, NavMeshSurface>& s, int32_t id)
                               { return s.first < id; });
    if (it != m_Surfaces.end() && it->first == surfaceID)
        return it->second;
    return m_Surfaces.insert(it, std::make_pair(surfaceID, NavMeshSurface()))->second;
}

int32_t NavMesh::AddSurface(int tileCount, const NavMeshBuildSettings& settings, const Vector3f& position,
                            const Quaternionf& rotation)
{
    if (!HasUsableTileWorldSize(settings))
        return 0;
    int32_t id;
    do
    {
        id = gNextSurfaceID++;
        if (gNextSurfaceID <= 0)
            gNextSurfaceID = 1;
    } while (id == 0 || FindSurface(id) != nullptr);
    NavMeshSurface& surface = FindOrCreateSurface(id);
    surface.settings = settings;
    surface.position = position;
    surface.rotation = rotation;
    if (tileCount > 0)
        surface.tiles.reserve((size_t)tileCount);
    return id;
}

bool NavMesh::RemoveSurface(int32_t surfaceID)
{
    for (auto it = m_Surfaces.begin(); it != m_Surfaces.end(); ++it)
        if (it->first == surfaceID)
        {
            m_Surfaces.erase(it);
            return true;
        }
    return false;
}

bool NavMesh::SetSurfaceSettings(int32_t surfaceID, const NavMeshBuildSettings& settings)
{
    if (!HasUsableTileWorldSize(settings))
        return false;
    FindOrCreateSurface(surfaceID).settings = settings;
    return true;
}

NavMeshStatus NavMesh::GetSurfaceTransform(int32_t surfaceID, Vector3f& position, Quaternionf& rotation) const
{
    const NavMeshSurface* s = GetSurface(surfaceID);
    if (!s)
        return kNavMeshFailure;
    position = s->position;
    rotation = s->rotation;
    return kNavMeshSuccess;
}

// ---- pools ----

int32_t NavMesh::AllocTile()
{
    if (m_TileFree < 0)
    {
        if (m_Tiles.size() >= (size_t)kOffMeshTileBits) // the all-ones tile index names connections
            return -1;
        GrowNavPool(m_Tiles, m_TileFree);
    }
    const int32_t index = m_TileFree;
    m_TileFree = m_Tiles[index].next;
    m_Tiles[index].next = -1;
    return index;
}

int32_t NavMesh::AllocLink()
{
    if (m_LinkFree < 0)
        GrowNavPool(m_Links, m_LinkFree);
    const int32_t index = m_LinkFree;
    m_LinkFree = m_Links[index].next;
    m_Links[index].next = -1;
    return index;
}

void NavMesh::FreeLink(int32_t index)
{
    m_Links[index].next = m_LinkFree;
    m_LinkFree = index;
}

// ---- references ----

const NavMeshTile* NavMesh::GetTileByRef(NavMeshPolyRef ref) const
{
    if (ref == 0)
        return nullptr;
    const uint32_t index = DecodeTileIndex(ref);
    if (index >= m_Tiles.size() || m_Tiles[index].salt != DecodeSalt(ref))
        return nullptr;
    return &m_Tiles[index];
}

const NavMeshTile* NavMesh::GetTileAt(int32_t surfaceID, int32_t x, int32_t y) const
{
    const NavMeshSurface* s = GetSurface(surfaceID);
    if (!s)
        return nullptr;
    auto it = std::lower_bound(s->tiles.begin(), s->tiles.end(), std::make_pair(x, y), TileMapLess);
    if (it == s->tiles.end() || it->x != x || it->y != y)
        return nullptr;
    return &m_Tiles[it->tileIndex];
}

NavMeshPolyRef NavMesh::GetTileRef(const NavMeshTile* tile) const
{
    if (!tile)
        return 0;
    return EncodeTileRef(tile->salt, (uint32_t)(tile - m_Tiles.data()));
}

// ---- attributes ----

uint32_t NavMesh::GetPolyFlags(NavMeshPolyRef ref) const
{
    uint32_t flags;
    GetPolyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

uint32_t NavMesh::GetPolyArea(NavMeshPolyRef ref) const
{
    uint32_t area;
    GetPolyFlagsAndArea(ref, nullptr, &area);
    return area;
}

void NavMesh::GetPolyFlagsAndArea(NavMeshPolyRef ref, uint32_t* flags, uint32_t* area) const
{
    if (flags)
        *flags = 0;
    if (area)
        *area = 0;
    if (IsOffMeshRef(ref))
    {
        if (const OffMeshConnection* con = GetOffMeshConnectionByRef(ref))
        {
            if (flags)
                *flags = con->flags;
            if (area)
                *area = con->area;
        }
        return;
    }
    const NavMeshPoly* poly;
    if (NavMeshStatusFailed(ResolvePolyRef(ref, nullptr, &poly)))
        return;
    if (flags)
        *flags = poly->flags;
    if (area)
        *area = poly->area;
}

int32_t* NavMesh::LinkHeadOf(NavMeshPolyRef ref)
{
    if (IsOffMeshRef(ref))
    {
        const OffMeshConnection* con = GetOffMeshConnectionByRef(ref);
        return con ? &m_OffMesh[DecodePolyIndex(ref)].firstLink : nullptr;
    }
    if (NavMeshStatusFailed(ResolvePolyRef(ref, nullptr, nullptr)))
        return nullptr;
    return &m_Tiles[DecodeTileIndex(ref)].linkHeads[DecodePolyIndex(ref)];
}

const NavMeshPolyLink* NavMesh::GetFirstLink(NavMeshPolyRef ref) const
{
    const int32_t* head = const_cast<NavMesh*>(this)->LinkHeadOf(ref);
    return head ? GetLink(*head) : nullptr;
}

int NavMesh::GetPolyGeometry(NavMeshPolyRef ref, Vector3f* verts, NavMeshPolyRef* neighbours,
                             int perEdge) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (IsOffMeshRef(ref) || NavMeshStatusFailed(ResolvePolyRef(ref, &tile, &poly)))
        return 0;
    const int nv = poly->vertCount;
    if (verts)
        for (int i = 0; i < nv; ++i)
            verts[i] = tile->verts[poly->verts[i]];
    if (neighbours)
    {
        std::fill(neighbours, neighbours + (size_t)nv * perEdge, (NavMeshPolyRef)0);
        for (int32_t l = tile->linkHeads[DecodePolyIndex(ref)]; l >= 0; l = m_Links[l].next)
        {
            const NavMeshPolyLink& link = m_Links[l];
            if (IsOffMeshRef(link.ref) || link.edge >= nv)
                continue;
            NavMeshPolyRef* slots = neighbours + (size_t)link.edge * perEdge;
            for (int k = 0; k < perEdge; ++k)
                if (slots[k] == 0)
                {
                    slots[k] = link.ref;
                    break;
                }
        }
    }
    return nv;
}

// ---- tiles ----

NavMeshStatus NavMesh::AddTile(uint8_t* data, int32_t dataSize, uint32_t flags, int32_t surfaceID,
                               NavMeshPolyRef* result)
{
    if (dataSize < 0)
        return kNavMeshFailure;
    const NavMeshStatus valid = ValidateNavMeshTileData(data, (size_t)dataSize);
    if (NavMeshStatusFailed(valid))
        return valid;
    const int32_t index = AllocTile();
    if (index < 0)
        return kNavMeshFailure | kNavMeshOutOfMemory;

    const NavMeshDataHeader* header = reinterpret_cast<const NavMeshDataHeader*>(data);
    NavMeshSurface& surface = FindOrCreateSurface(surfaceID);
    auto it = std::lower_bound(surface.tiles.begin(), surface.tiles.end(),
                               std::make_pair(header->x, header->y), TileMapLess);
    if (it != surface.tiles.end() && it->x == header->x && it->y == header->y)
        it->tileIndex = index;
    else
        surface.tiles.insert(it, NavMeshTileMapEntry{header->x, header->y, index});
    const MinMaxAABB localBounds(Vector3f(header->bmin), Vector3f(header->bmax));
    surface.worldBounds.Encapsulate(TransformBounds(localBounds, surface.rotation, surface.position));

    NavMeshTileLayout layout;
    ComputeNavMeshTileLayout(*header, layout);
    NavMeshTile& tile = m_Tiles[index];
    tile.surfaceID = surfaceID;
    tile.header = header;
    tile.gridX = header->x;
    tile.gridY = header->y;
    tile.verts = reinterpret_cast<const Vector3f*>(data + layout.verts);
    tile.polys = reinterpret_cast<const NavMeshPoly*>(data + layout.polys);
    tile.detailMeshes = reinterpret_cast<const NavMeshPolyDetail*>(data + layout.detailMeshes);
    tile.detailVerts = reinterpret_cast<const Vector3f*>(data + layout.detailVerts);
    tile.detailTris = reinterpret_cast<const uint16_t*>(data + layout.detailTris);
    tile.bvTree =
        header->bvNodeCount ? reinterpret_cast<const NavMeshBVNode*>(data + layout.bvNodes) : nullptr;
    tile.data = data;
    tile.dataSize = dataSize;
    tile.flags = flags;
    if (IsIdentityTransform(surface.position, surface.rotation))
    {
        tile.rotation = Quaternionf::identity();
        tile.position = Vector3f::zero;
        tile.transformed = 0;
    }
    else
    {
        tile.rotation = surface.rotation;
        tile.position = surface.position;
        tile.transformed = 1;
    }
    const float agentRadius = surface.settings.agentRadius;
    const float agentClimb = surface.settings.agentClimb;
    const int32_t tx = header->x, ty = header->y;

    ConnectIntLinks(tile, index);

    static const int kDx[4] = {1, 0, -1, 0};
    static const int kDy[4] = {0, 1, 0, -1};
    for (int d = 0; d < 4; ++d)
    {
        const int side = d * 2;
        // Grid coordinates come from the blob: a tile at the edge of the 32-bit grid has no neighbour there.
        const int64_t nx = (int64_t)tx + kDx[d], ny = (int64_t)ty + kDy[d];
        if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX)
            continue;
        const NavMeshTile* neighbour = GetTileAt(surfaceID, (int32_t)nx, (int32_t)ny);
        if (!neighbour)
            continue;
        const int32_t nIndex = (int32_t)(neighbour - m_Tiles.data());
        ConnectExtLinks(index, nIndex, side);
        ConnectExtLinks(nIndex, index, (side + 4) & 6);
    }

    const NavMeshTile& added = m_Tiles[index];
    const MinMaxAABB tileWorld =
        added.transformed ? TransformBounds(localBounds, added.rotation, added.position) : localBounds;
    for (int32_t c = m_FirstOffMesh; c >= 0; c = m_OffMesh[c].next)
    {
        const OffMeshConnection& con = m_OffMesh[c];
        if (con.agentTypeID == header->agentTypeID && MinMaxAABB::Intersects(con.bounds, tileWorld))
            ConnectOffMesh(c, agentRadius, agentClimb);
    }

    if (result)
        *result = GetTileRef(&m_Tiles[index]);
    return kNavMeshSuccess;
}

void NavMesh::ConnectIntLinks(NavMeshTile& tile, int32_t tileIndex)
{
    const int32_t polyCount = tile.header->polyCount;
    tile.linkHeads.assign((size_t)polyCount, -1);
    const NavMeshPolyRef base = EncodeTileRef(tile.salt, (uint32_t)tileIndex);
    for (int32_t i = 0; i < polyCount; ++i)
    {
        const NavMeshPoly& poly = tile.polys[i];
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            const int16_t nei = (int16_t)poly.neis[j];
            if (nei <= 0)
                continue;
            const int32_t l = AllocLink();
            NavMeshPolyLink& link = m_Links[l];
            link.ref = base | (uint32_t)(nei - 1);
            link.edge = (uint8_t)j;
            link.side = kLinkSideInternal;
            link.bmin = link.bmax = 0;
            link.next = m_Tiles[tileIndex].linkHeads[i];
            m_Tiles[tileIndex].linkHeads[i] = l;
        }
    }
}

NavMeshStatus NavMesh::RemoveTile(NavMeshPolyRef ref, int32_t surfaceID, uint8_t** data, int32_t* dataSize)
{
    if (ref == 0)
        return kNavMeshFailure | kNavMeshInvalidParam;
    const uint32_t index = DecodeTileIndex(ref);
    if (index >= m_Tiles.size() || m_Tiles[index].salt != DecodeSalt(ref) || m_Tiles[index].header == nullptr)
        return kNavMeshFailure | kNavMeshInvalidParam;

    // Only the tile's own copies are read here: the caller may already have released the data (a
    // rebuilt asset frees replaced tiles before the surface drops them).
    {
        const NavMeshTile& tile = m_Tiles[index];
        NavMeshSurface& surface = FindOrCreateSurface(surfaceID);
        auto it = std::lower_bound(surface.tiles.begin(), surface.tiles.end(),
                                   std::make_pair(tile.gridX, tile.gridY), TileMapLess);
        if (it != surface.tiles.end() && it->x == tile.gridX && it->y == tile.gridY &&
            it->tileIndex == (int32_t)index)
            surface.tiles.erase(it);
    }

    const NavMeshPolyRef base = EncodeTileRef(m_Tiles[index].salt, index);
    const int32_t polyCount = (int32_t)m_Tiles[index].linkHeads.size();
    for (int32_t i = 0; i < polyCount; ++i)
    {
        const NavMeshPolyRef polyRef = base | (uint32_t)i;
        int32_t l = m_Tiles[index].linkHeads[i];
        while (l >= 0)
        {
            const int32_t next = m_Links[l].next;
            // Links inside this tile go with their own lists below; only other tiles and connections keep
            // a back link to remove (a polygon naming itself must not free a link twice).
            const NavMeshPolyRef target = m_Links[l].ref;
            if (IsOffMeshRef(target) || DecodeTileIndex(target) != index)
                RemoveBackLink(target, polyRef, true);
            FreeLink(l);
            l = next;
        }
        m_Tiles[index].linkHeads[i] = -1;
    }
    // Connections anchored into this tile lose their links to it.
    for (int32_t c = m_FirstOffMesh; c >= 0; c = m_OffMesh[c].next)
    {
        OffMeshConnection& con = m_OffMesh[c];
        if (con.ends[0].anchor == 0 && con.ends[1].anchor == 0)
            continue;
        int32_t* prev = &con.firstLink;
        while (*prev >= 0)
        {
            const int32_t l = *prev;
            if (!IsOffMeshRef(m_Links[l].ref) && DecodeTileIndex(m_Links[l].ref) == index)
            {
                for (int e = 0; e < 2; ++e)
                    if (con.ends[e].anchor == m_Links[l].ref)
                        con.ends[e].anchor = 0;
                *prev = m_Links[l].next;
                FreeLink(l);
            }
            else
                prev = &m_Links[l].next;
        }
    }

    NavMeshTile& tile = m_Tiles[index];
    if (tile.flags & kTileFreeData)
    {
        VELMO_FREE(kMemAI, tile.data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile.data;
        if (dataSize)
            *dataSize = tile.dataSize;
    }
    const uint32_t salt = NextSalt(tile.salt);
    tile = NavMeshTile();
    tile.salt = salt;
    tile.next = m_TileFree;
    m_TileFree = (int32_t)index;
    return kNavMeshSuccess;
}

void NavMesh::UnlinkFromList(int32_t& head, NavMeshPolyRef target)
{
    for (int32_t* prev = &head; *prev >= 0; prev = &m_Links[*prev].next)
        if (m_Links[*prev].ref == target)
        {
            const int32_t l = *prev;
            *prev = m_Links[l].next;
            FreeLink(l);
            return;
        }
}

// Removes from `from`'s list the first link to `to`; a connection end anchored at `to` is cleared.
void NavMesh::RemoveBackLink(NavMeshPolyRef from, NavMeshPolyRef to, bool clearAnchor)
{
    int32_t* head = LinkHeadOf(from);
    if (!head)
        return;
    if (IsOffMeshRef(from) && clearAnchor)
    {
        OffMeshConnection& con = m_OffMesh[DecodePolyIndex(from)];
        for (int e = 0; e < 2; ++e)
            if (con.ends[e].anchor == to)
                con.ends[e].anchor = 0;
    }
    UnlinkFromList(*head, to);
}

} // namespace Nav
