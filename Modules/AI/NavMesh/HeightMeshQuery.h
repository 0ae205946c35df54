#pragma once
// The true ground height under a point, from the height meshes and terrain heightmaps of the loaded
// navigation data, registered per surface id.
#include <cstdint>
#include <map>
#include <vector>

#include "Modules/AI/NavMesh/HeightMeshData.h"
#include "Modules/AI/NavMesh/NavMeshTypes.h"

namespace Nav
{

// Height of a terrain at a sample point with the terrain's origin; false outside it. Terrain heights come
// from the terrain module through this seam; without one, terrains contribute no height.
typedef bool (*TerrainHeightFunction)(int terrainDataInstanceID, const Vector3f& origin,
                                      const Vector3f& sample, float& height);
void SetTerrainHeightFunction(TerrainHeightFunction function);

class HeightMeshQuery
{
  public:
    typedef std::vector<HeightMeshData, stl_allocator<HeightMeshData, kMemAIId>> HeightMeshes;
    virtual ~HeightMeshQuery() = default;

    // Height meshes that fail IsHeightMeshSound are left out of the entry.
    void SetHeightData(int32_t surfaceID, const HeightMeshes* heightMeshes,
                       const dynamic_array<HeightmapData>* heightmaps, float cellSize, float agentClimb);
    void RemoveHeightData(int32_t surfaceID);
    bool HasHeightData(int32_t surfaceID) const { return m_Entries.count(surfaceID) != 0; }
    // True with position.y replaced when a height was found.
    bool GetHeight(Vector3f& position) const;

  private:
    struct Entry
    {
        std::vector<const HeightMeshData*> meshes;
        const dynamic_array<HeightmapData>* heightmaps = nullptr;
        float halfSize = 0.001f;
        float climb = 0.0f;
    };
    bool HeightMeshHeight(const Vector3f& p, float& height) const;
    bool TerrainHeight(const Vector3f& p, float& height) const;
    std::map<int32_t, Entry> m_Entries;
};

} // namespace Nav
