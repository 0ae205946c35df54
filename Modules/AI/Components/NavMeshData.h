#pragma once
// The persistent navigation asset: the tiles of one navigation mesh for one agent type, the height data
// that refines walking heights, the links the bake generated, the build settings and the default
// placement. The asset owns the tile bytes; the runtime NavMesh uses them in place while loaded.
#include <cstdint>
#include <vector>

#include "Modules/AI/NavMesh/HeightMeshData.h"
#include "Modules/AI/NavMesh/HeightMeshQuery.h"
#include "Modules/AI/NavMesh/NavMeshBuildSettings.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/Hash128.h"

namespace Nav
{

struct NavMeshTileData
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(NavMeshTileData)
    dynamic_array<uint8_t> m_MeshData{kMemAI};
    Hash128 m_Hash;
};

struct AutoOffMeshLinkData
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(AutoOffMeshLinkData)
    Vector3f m_Start;
    Vector3f m_End;
    float m_Radius = 0.0f;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    uint8_t m_LinkDirection = 0; // 0 one way, otherwise both ways
};

// The settings of data stored before the build settings record existed; read only to upgrade.
struct NavMeshParams
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(NavMeshParams)
    float walkableHeight = 0.0f;
    float walkableRadius = 0.0f;
    float walkableClimb = 0.0f;
    float cellSize = 0.0f;
};

class NavMeshData : public NamedObject
{
    VELMO_DECLARE_OBJECT(NavMeshData, NamedObject)
    VELMO_DECLARE_OBJECT_SERIALIZE()
  public:
    typedef std::vector<NavMeshTileData, stl_allocator<NavMeshTileData, kMemAIId>> TileList;
    typedef std::vector<AutoOffMeshLinkData, stl_allocator<AutoOffMeshLinkData, kMemAIId>> OffMeshLinkList;

    NavMeshData(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshData() override;
    // Every surface loaded from this asset is unloaded before it goes.
    void CleanupBeforeDelete() override;

    // Applies a finished build: drops the removed tiles and every tile without bytes, keeps the others in
    // order (their buffers unmoved) and appends the new tiles, listing their indices in addedTiles.
    void UpdateTiles(const dynamic_array<int32_t>& removedTiles, TileList& newTiles,
                     dynamic_array<int32_t>& addedTiles);

    NavMeshBuildSettings m_NavMeshBuildSettings;
    TileList m_NavMeshTiles;
    dynamic_array<HeightmapData> m_Heightmaps{kMemDynamicArray};
    HeightMeshQuery::HeightMeshes m_HeightMeshes;
    OffMeshLinkList m_OffMeshLinks;
    AABB m_SourceBounds;
    Quaternionf m_Rotation = Quaternionf::identity();
    Vector3f m_Position;
    int32_t m_AgentTypeID = 0;
};

// The hook through which an asset about to be destroyed unloads its surfaces (the navigation manager
// installs it).
typedef void (*NavMeshDataPurgeFunction)(NavMeshData& data);
void SetNavMeshDataPurgeFunction(NavMeshDataPurgeFunction function);

// Converts the tile blobs of data read in the other byte order to native order, header first; a blob that
// cannot be converted is logged and left as it was read (the nav mesh then refuses it).
void ConvertTileBlobsToNativeOrder(NavMeshData::TileList& tiles);
void ConvertTileBlobsToForeignOrder(NavMeshData::TileList& tiles);

template <class TransferFunction> void NavMeshTileData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    transfer.Transfer(m_Hash, "m_Hash");
}

template <class TransferFunction> void AutoOffMeshLinkData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_LinkType, "m_LinkType");
    transfer.Transfer(m_Area, "m_Area");
    transfer.Transfer(m_LinkDirection, "m_LinkDirection");
}

template <class TransferFunction> void NavMeshParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(walkableHeight, "walkableHeight");
    transfer.Transfer(walkableRadius, "walkableRadius");
    transfer.Transfer(walkableClimb, "walkableClimb");
    transfer.Transfer(cellSize, "cellSize");
}

} // namespace Nav
