#pragma once
// One agent type and how navigation data is built for it.
#include <cstdint>
#include <vector>

#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/Transfer/SerializeTraits.h"

class AABB;

namespace Nav
{

struct NavMeshBuildDebugSettings
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(NavMeshBuildDebugSettings)
    uint8_t m_Flags = 0;
};

struct NavMeshBuildSettings
{
    VELMO_DECLARE_SERIALIZE_NO_PPTR(NavMeshBuildSettings)
    int32_t agentTypeID = 0;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentSlope = 45.0f;
    float agentClimb = 0.4f;
    float ledgeDropHeight = 0.0f;
    float maxJumpAcrossDistance = 0.0f;
    float minRegionArea = 2.0f;
    int32_t manualCellSize = 0;
    float cellSize = 1.0f / 6.0f;
    int32_t manualTileSize = 0;
    int32_t tileSize = 256;
    int32_t accuratePlacement = 0;
    NavMeshBuildDebugSettings debug;
};

// The record's byte size alone; the serialize macros add only static members.
static_assert(sizeof(NavMeshBuildSettings) == 56, "53 bytes of data in a 56-byte record");

// Copies in to out and clamps out; with a report, appends a message per problem found. Never refuses.
void ValidateBuildSettings(NavMeshBuildSettings& out, std::vector<core::string>* report,
                           const NavMeshBuildSettings& in, const AABB& buildBounds);

template <class TransferFunction> void NavMeshBuildDebugSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Flags, "m_Flags");
}

template <class TransferFunction> void NavMeshBuildSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(agentTypeID, "agentTypeID");
    transfer.Transfer(agentRadius, "agentRadius");
    transfer.Transfer(agentHeight, "agentHeight");
    transfer.Transfer(agentSlope, "agentSlope");
    transfer.Transfer(agentClimb, "agentClimb");
    transfer.Transfer(ledgeDropHeight, "ledgeDropHeight");
    transfer.Transfer(maxJumpAcrossDistance, "maxJumpAcrossDistance");
    transfer.Transfer(minRegionArea, "minRegionArea");
    transfer.Transfer(manualCellSize, "manualCellSize");
    transfer.Transfer(cellSize, "cellSize");
    transfer.Transfer(manualTileSize, "manualTileSize");
    transfer.Transfer(tileSize, "tileSize");
    transfer.Transfer(accuratePlacement, "accuratePlacement");
    transfer.Transfer(debug, "debug");
    transfer.Align();
}

// The world size of one tile, cellSize x tileSize; a surface is usable only when it is positive and finite.
bool HasUsableTileWorldSize(const NavMeshBuildSettings& settings);

} // namespace Nav
