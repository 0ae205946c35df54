#pragma once
// One agent type and how navigation data is built for it.
#include <cstdint>

namespace Nav
{

struct NavMeshBuildDebugSettings
{
    uint8_t m_Flags = 0;
};

struct NavMeshBuildSettings
{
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

static_assert(sizeof(NavMeshBuildSettings) == 56, "53 bytes of data in a 56-byte record");

// The world size of one tile, cellSize x tileSize; a surface is usable only when it is positive and finite.
bool HasUsableTileWorldSize(const NavMeshBuildSettings& settings);

} // namespace Nav
