#include "Modules/AI/Components/NavMeshData.h"

#include "Modules/AI/NavMesh/NavMeshTileData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Nav
{
namespace
{
NavMeshDataPurgeFunction gPurge = nullptr;
}

void SetNavMeshDataPurgeFunction(NavMeshDataPurgeFunction function) { gPurge = function; }

NavMeshData::NavMeshData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

NavMeshData::~NavMeshData() {}

void NavMeshData::CleanupBeforeDelete()
{
    if (gPurge)
        gPurge(*this);
    Super::CleanupBeforeDelete();
}

void ConvertTileBlobsToNativeOrder(NavMeshData::TileList& tiles)
{
    for (NavMeshTileData& tile : tiles)
    {
        dynamic_array<uint8_t>& data = tile.m_MeshData;
        if (data.empty())
            continue;
        // The data swap needs a native header, so the header goes first.
        if (!NavMeshHeaderSwapEndian(data.data(), data.size()))
        {
            ErrorString("!NavMeshHeaderSwapEndian(&data[0])");
            continue;
        }
        if (!NavMeshDataSwapEndian(data.data(), data.size()))
        {
            ErrorString("!NavMeshDataSwapEndian(&data[0], data.size())");
            NavMeshHeaderSwapEndian(data.data(), data.size()); // back to the bytes as read
        }
    }
}

void ConvertTileBlobsToForeignOrder(NavMeshData::TileList& tiles)
{
    // Native to foreign: the data swap reads the native header, so the header goes last.
    for (NavMeshTileData& tile : tiles)
        if (!tile.m_MeshData.empty() && NavMeshDataSwapEndian(tile.m_MeshData.data(), tile.m_MeshData.size()))
            NavMeshHeaderSwapEndian(tile.m_MeshData.data(), tile.m_MeshData.size());
}

void NavMeshData::UpdateTiles(const dynamic_array<int32_t>& removedTiles, TileList& newTiles,
                              dynamic_array<int32_t>& addedTiles)
{
    addedTiles.clear();
    TileList old;
    old.swap(m_NavMeshTiles);
    for (int32_t index : removedTiles)
        if (index >= 0 && (size_t)index < old.size())
        {
            old[(size_t)index].m_MeshData.clear();
            old[(size_t)index].m_MeshData.shrink_to_fit();
            old[(size_t)index].m_Hash = Hash128();
        }
    m_NavMeshTiles.reserve(old.size() + newTiles.size());
    for (NavMeshTileData& tile : old)
        if (!tile.m_MeshData.empty())
            m_NavMeshTiles.push_back(std::move(tile));
    for (NavMeshTileData& tile : newTiles)
    {
        addedTiles.push_back((int32_t)m_NavMeshTiles.size());
        m_NavMeshTiles.push_back(std::move(tile));
    }
}

template <class TransferFunction> void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The tile blobs are bytes to the transfer: data of the other byte order carries them in that order.
    if constexpr (TransferFunction::IsWriting())
    {
        if (transfer.ConvertEndianess())
        {
            TileList foreign(m_NavMeshTiles);
            ConvertTileBlobsToForeignOrder(foreign);
            transfer.Transfer(foreign, "m_NavMeshTiles");
        }
        else
            transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    }
    else
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        if (transfer.ConvertEndianess())
            ConvertTileBlobsToNativeOrder(m_NavMeshTiles);
    transfer.Transfer(m_NavMeshBuildSettings, "m_NavMeshBuildSettings");
    if constexpr (TransferFunction::IsSafeReadTransfer())
        if (transfer.IsStoredVersion(1))
        {
            NavMeshParams params;
            transfer.Transfer(params, "m_NavMeshParams");
            if (transfer.DidReadLastField())
            {
                m_NavMeshBuildSettings.agentHeight = params.walkableHeight;
                m_NavMeshBuildSettings.agentRadius = params.walkableRadius;
                m_NavMeshBuildSettings.agentClimb = params.walkableClimb;
                m_NavMeshBuildSettings.cellSize = params.cellSize;
            }
        }
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    transfer.Align();
    transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    transfer.Align();
    transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
    transfer.Align();
    transfer.Transfer(m_SourceBounds, "m_SourceBounds");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID");
}

VELMO_IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)

} // namespace Nav
