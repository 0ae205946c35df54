#pragma once
// The runtime navigation mesh: every loaded tile of every loaded surface, the links that join polygons
// inside a tile, across tile borders and through off-mesh connections, and the connections themselves.
// Polygons and connections are named by salted references that stay checkable after the thing is gone.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Modules/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace Nav
{

constexpr uint32_t kTileFreeData = 1; // the NavMesh owns the tile data and frees it with the tile
constexpr int kMaxOffMeshConnections = 65535;

struct NavMeshTile
{
    int32_t surfaceID = 0;
    uint32_t salt = 1;
    const NavMeshDataHeader* header = nullptr;
    NavArray<int32_t> linkHeads;
    const NavMeshPoly* polys = nullptr;
    const Vector3f* verts = nullptr;
    const NavMeshPolyDetail* detailMeshes = nullptr;
    const Vector3f* detailVerts = nullptr;
    const uint16_t* detailTris = nullptr;
    const NavMeshBVNode* bvTree = nullptr;
    uint8_t* data = nullptr;
    int32_t dataSize = 0;
    uint32_t flags = 0;
    int32_t next = -1;
    Quaternionf rotation;
    Vector3f position;
    uint32_t transformed = 0;
    // Copies kept for removal, which must not read the data.
    int32_t gridX = 0, gridY = 0;

    Vector3f WorldToTile(const Vector3f& p) const
    {
        return transformed ? Conjugate(rotation) * (p - position) : p;
    }
    Vector3f TileToWorld(const Vector3f& p) const { return transformed ? rotation * p + position : p; }
    Vector3f WorldToTileDir(const Vector3f& d) const { return transformed ? Conjugate(rotation) * d : d; }
    Vector3f TileToWorldDir(const Vector3f& d) const { return transformed ? rotation * d : d; }
    // Vertex v of a detail triangle of polygon index poly (a polygon corner or a detail vertex).
    const Vector3f& DetailVertex(int poly, uint16_t v) const
    {
        const NavMeshPoly& p = polys[poly];
        return v < p.vertCount ? verts[p.verts[v]]
                               : detailVerts[detailMeshes[poly].vertBase + v - p.vertCount];
    }
};

struct NavMeshTileMapEntry
{
    int32_t x, y, tileIndex;
};

struct NavMeshSurface
{
    NavMeshBuildSettings settings;
    MinMaxAABB worldBounds;
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f position;
    NavArray<NavMeshTileMapEntry> tiles; // sorted by x, then y
};

struct OffMeshConnectionEnd
{
    Vector3f pos;
    Vector3f seg[2];
    NavMeshPolyRef anchor = 0;
};

struct OffMeshConnection
{
    int32_t agentTypeID = 0;
    MinMaxAABB bounds;
    OffMeshConnectionEnd ends[2];
    Vector3f axis;
    Vector3f up;
    Vector3f forward;
    float width = 0.0f;
    float costModifier = -1.0f;
    uint8_t linkFlags = 0; // bit 0: bidirectional
    uint32_t flags = 0;
    uint16_t area = 0;
    uint16_t linkType = 0;
    int32_t userID = 0;
    int32_t firstLink = -1;
    uint32_t salt = 1;
    int32_t next = -1;
    bool IsBidirectional() const { return (linkFlags & 1) != 0; }
};

struct OffMeshConnectionParams
{
    Vector3f startPos;
    Vector3f endPos;
    Vector3f up{0.0f, 1.0f, 0.0f};
    float width = 0.0f;
    float costModifier = -1.0f;
    uint8_t twoWay = 1;
    uint32_t flags = 1;
    uint16_t area = 0;
    uint16_t linkType = 0;
    int32_t userID = 0;
    int32_t agentTypeID = 0;
};

// Receives the polygons a box query reaches, at most 32 at a time.
class NavMeshProcessCallback
{
  public:
    virtual ~NavMeshProcessCallback() = default;
    virtual void Process(const NavMeshTile* tile, const NavMeshPoly** polys, const NavMeshPolyRef* refs,
                         int count) = 0;
};

class NavMesh
{
  public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Surfaces. AddSurface refuses (0) settings whose tile world size is not positive and finite.
    int32_t AddSurface(int tileCount, const NavMeshBuildSettings& settings, const Vector3f& position,
                       const Quaternionf& rotation);
    bool RemoveSurface(int32_t surfaceID);
    bool SetSurfaceSettings(int32_t surfaceID, const NavMeshBuildSettings& settings);
    NavMeshStatus GetSurfaceTransform(int32_t surfaceID, Vector3f& position, Quaternionf& rotation) const;
    const NavMeshSurface* GetSurface(int32_t surfaceID) const;
    int GetSurfaceCount() const { return (int)m_Surfaces.size(); }

    // Tiles. data must stay alive and unchanged while the tile is held (unless kTileFreeData hands it over:
    // it is then freed with the AI label).
    NavMeshStatus AddTile(uint8_t* data, int32_t dataSize, uint32_t flags, int32_t surfaceID,
                          NavMeshPolyRef* result);
    NavMeshStatus RemoveTile(NavMeshPolyRef ref, int32_t surfaceID, uint8_t** data, int32_t* dataSize);
    const NavMeshTile* GetTileByRef(NavMeshPolyRef ref) const;
    const NavMeshTile* GetTileAt(int32_t surfaceID, int32_t x, int32_t y) const;
    NavMeshPolyRef GetTileRef(const NavMeshTile* tile) const;
    NavMeshPolyRef GetPolyRefBase(const NavMeshTile* tile) const { return GetTileRef(tile); }
    // Inline: the path search resolves every polygon it reaches.
    NavMeshStatus ResolvePolyRef(NavMeshPolyRef ref, const NavMeshTile** tile, const NavMeshPoly** poly) const
    {
        if (ref == 0)
            return kNavMeshFailure;
        const uint32_t index = DecodeTileIndex(ref);
        if (index >= m_Tiles.size())
            return kNavMeshFailure | kNavMeshInvalidParam;
        const NavMeshTile& t = m_Tiles[index];
        // The polygon count is the tile's own (one link head per polygon), so a reference can be checked
        // without reading the tile data.
        if (t.salt != DecodeSalt(ref) || t.header == nullptr || DecodePolyIndex(ref) >= t.linkHeads.size())
            return kNavMeshFailure | kNavMeshInvalidParam;
        if (tile)
            *tile = &t;
        if (poly)
            *poly = &t.polys[DecodePolyIndex(ref)];
        return kNavMeshSuccess;
    }
    bool IsLivePolyRef(NavMeshPolyRef ref) const
    {
        if (ref == 0)
            return false;
        if (IsOffMeshRef(ref))
            return GetOffMeshConnectionByRef(ref) != nullptr;
        return !NavMeshStatusFailed(ResolvePolyRef(ref, nullptr, nullptr));
    }
    int GetTileCapacity() const { return (int)m_Tiles.size(); }
    const NavMeshTile* GetTile(int index) const { return &m_Tiles[index]; }

    // Polygon attributes (polygons and connections).
    uint32_t GetPolyFlags(NavMeshPolyRef ref) const;
    uint32_t GetPolyArea(NavMeshPolyRef ref) const;
    void GetPolyFlagsAndArea(NavMeshPolyRef ref, uint32_t* flags, uint32_t* area) const;
    const NavMeshPolyLink* GetFirstLink(NavMeshPolyRef ref) const;
    const NavMeshPolyLink* GetLink(int32_t index) const { return index < 0 ? nullptr : &m_Links[index]; }
    int GetPolyGeometry(NavMeshPolyRef ref, Vector3f* verts, NavMeshPolyRef* neighbours,
                        int neighboursPerEdge) const;

    // Spatial queries (world space).
    void CollectPolygonsInBox(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents,
                              NavMeshProcessCallback& callback) const;
    NavMeshPolyRef FindNearestPoly(int32_t agentTypeID, const Vector3f& center, const Vector3f& extents,
                                   Vector3f* nearest) const;
    void FindPolygonsOverlappingSegment(int32_t agentTypeID, const Vector3f& start, const Vector3f& end,
                                        float height, NavMeshPolyRef* refs, float* ranges, int* count,
                                        int maxCount) const;
    // Polygons of one tile whose bounds overlap a tile-space box.
    void QueryTilePolygons(const NavMeshTile& tile, const Vector3f& qmin, const Vector3f& qmax,
                           NavMeshProcessCallback& callback) const;

    // Off-mesh connections.
    NavMeshPolyRef AddOffMeshConnection(const OffMeshConnectionParams& params, float agentRadius,
                                        float agentClimb);
    NavMeshStatus RemoveOffMeshConnection(NavMeshPolyRef ref);
    const OffMeshConnection* GetOffMeshConnectionByRef(NavMeshPolyRef ref) const;
    NavMeshStatus GetOffMeshConnectionEndPoints(NavMeshPolyRef prevRef, NavMeshPolyRef conRef,
                                                Vector3f& start, Vector3f& end) const;
    NavMeshStatus GetOffMeshConnectionEndPointsAt(NavMeshPolyRef prevRef, NavMeshPolyRef conRef,
                                                  NavMeshPolyRef nextRef, const Vector3f& agentPos,
                                                  Vector3f& start, Vector3f& end) const;
    NavMeshStatus SetOffMeshConnectionCostModifier(NavMeshPolyRef ref, float cost);
    NavMeshStatus SetOffMeshConnectionFlags(NavMeshPolyRef ref, uint32_t flags);
    NavMeshStatus GetOffMeshConnectionUserId(NavMeshPolyRef ref, int32_t& userID) const;
    NavMeshStatus SetOffMeshConnectionUserId(NavMeshPolyRef ref, int32_t userID);
    const OffMeshConnection* GetFirstOffMeshConnection() const;
    const OffMeshConnection* GetOffMeshConnection(int32_t index) const
    {
        return index < 0 ? nullptr : &m_OffMesh[index];
    }
    NavMeshPolyRef GetOffMeshConnectionRef(const OffMeshConnection* con) const;
    int32_t GetOffMeshChangeCount() const { return m_OffMeshChangeCount; }

  private:
    NavMeshSurface& FindOrCreateSurface(int32_t surfaceID);
    NavMeshSurface* FindSurface(int32_t surfaceID);
    int32_t AllocTile();
    int32_t AllocLink();
    void FreeLink(int32_t index);
    int32_t AllocOffMesh();
    void BumpOffMeshChangeCount();

    void ConnectIntLinks(NavMeshTile& tile, int32_t tileIndex);
    void ConnectExtLinks(int32_t tileIndex, int32_t targetIndex, int side);
    int FindConnectingPolys(const Vector3f* profile, int profileCount, const NavMeshTile& target,
                            int targetIndex, int side, NavMeshPolyRef* refs, float* ranges,
                            int maxCount) const;
    int GetEdgeProfile(const NavMeshTile& tile, int poly, int edge, Vector3f* points, int maxPoints) const;
    void RemoveBackLink(NavMeshPolyRef from, NavMeshPolyRef to, bool clearAnchor);
    void UnlinkFromList(int32_t& head, NavMeshPolyRef target);
    int32_t* LinkHeadOf(NavMeshPolyRef ref);

    void ConnectOffMesh(int32_t index, float agentRadius, float agentClimb);
    void ConnectPointEnd(int32_t index, int end, float agentRadius, float agentClimb);
    void DisconnectOffMesh(int32_t index);

    NavArray<std::pair<int32_t, NavMeshSurface>> m_Surfaces; // sorted by id
    int32_t m_TileFree = -1;
    NavArray<NavMeshTile> m_Tiles;
    int32_t m_LinkFree = -1;
    NavArray<NavMeshPolyLink> m_Links;
    int32_t m_OffMeshFree = -1;
    NavArray<OffMeshConnection> m_OffMesh;
    int32_t m_FirstOffMesh = -1;
    int32_t m_OffMeshChangeCount = 1;
};

} // namespace Nav
