#pragma once
// Small hand-made polygon meshes for the navigation tests: a grid of square polygons from a text map
// ('.' walkable, anything else empty), written as our tile blob and, for comparison, as a Detour tile.
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "Modules/AI/Components/NavMeshData.h"
#include "Modules/AI/NavMesh/NavMeshTileCreateParams.h"

class dtNavMesh;

namespace Nav
{

struct TestPolyMesh
{
    std::vector<uint16_t> verts;
    std::vector<uint16_t> polys;
    std::vector<uint32_t> flags;
    std::vector<uint8_t> areas;
    std::vector<uint32_t> detailMeshes;
    std::vector<float> detailVerts;
    std::vector<uint16_t> detailTris;
    int nvp = kMaxVertsPerPoly;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    float cs = 0.5f;
    float ch = 0.25f;
    int tileX = 0, tileY = 0;
    int32_t agentTypeID = 0;
    bool bvTree = true;

    int PolyCount() const { return (int)areas.size(); }
    NavMeshTileCreateParams Params() const;
};

// A grid of square polygons, one per '.' of the map (rows along +z, columns along +x), each `cellsPerQuad`
// cells wide; edges on the map's border become tile portals, other open edges walls. The tile sits at
// (tileX, tileY) of a grid whose tiles are as wide as the map.
TestPolyMesh MakeGridMesh(const std::vector<std::string>& rows, int cellsPerQuad, float cs, int tileX = 0,
                          int tileY = 0, float height = 0.0f);

// A perfect maze (one way between any two cells) of cellsX x cellsZ rooms as a map of
// (2 cellsX + 1) x (2 cellsZ + 1) squares, from a fixed seed.
std::vector<std::string> MakeMazeRows(int cellsX, int cellsZ, uint32_t seed);

// A blob of our format, 16-byte aligned, that the test keeps alive while a NavMesh uses it.
struct TestTileBlob
{
    std::vector<uint8_t> bytes;
    uint8_t* data() { return bytes.data(); }
    int32_t size() const { return (int32_t)bytes.size(); }
};
TestTileBlob WriteTestTile(const TestPolyMesh& mesh);

// A run-time NavMeshData object, deleted through the object model when the pointer goes.
struct NavMeshDataDeleter
{
    void operator()(NavMeshData* data) const;
};
using NavMeshDataPtr = std::unique_ptr<NavMeshData, NavMeshDataDeleter>;
NavMeshDataPtr NewTestNavMeshData();

// The same polygon mesh as a Detour tile in a new Detour mesh (tile width = the map's world width).
dtNavMesh* MakeDetourMesh(const std::vector<const TestPolyMesh*>& tiles, float tileWorldSize);

} // namespace Nav
