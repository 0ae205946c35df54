#pragma once
// The tile blob: a 72-byte header followed by six packed arrays (vertices, polygons, detail sub-meshes,
// detail vertices, detail triangles, bounding-volume nodes), in the writer's byte order. Readers use the
// blob in place after ValidateNavMeshTileData has checked every count and index in it.
#include <cstddef>
#include <cstdint>
#include "Modules/AI/NavMesh/NavMeshTypes.h"

namespace Nav
{

constexpr uint32_t kNavMeshMagic = 0x444E4156u;        // 'D','N','A','V' from the high byte down
constexpr uint32_t kNavMeshSwappedMagic = 0x56414E44u; // the same word in the other byte order
constexpr int32_t kNavMeshVersion = 16;
constexpr int32_t kNavMeshSwappedVersion = 0x10000000;
constexpr int kNavMeshMaxPolyVerts = 6;
// Internal neighbour values are positive signed 16-bit numbers: a tile names at most this many polygons.
constexpr int kNavMeshMaxTilePolys = 0x7FFF;
constexpr uint16_t kNavMeshExtLink = 0x8000;

struct NavMeshDataHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    int32_t agentTypeID;
    int32_t polyCount;
    int32_t vertCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};

struct NavMeshPoly
{
    uint16_t verts[kNavMeshMaxPolyVerts];
    uint16_t neis[kNavMeshMaxPolyVerts];
    uint32_t flags;
    uint8_t vertCount;
    uint8_t area;
    uint8_t reserved[2];
};

struct NavMeshPolyDetail
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};

struct NavMeshBVNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i;
};

static_assert(sizeof(NavMeshDataHeader) == 72, "tile header is 18 words");
static_assert(sizeof(NavMeshPoly) == 32, "polygon record is 32 bytes");
static_assert(sizeof(NavMeshPolyDetail) == 12, "detail sub-mesh record is 12 bytes");
static_assert(sizeof(NavMeshBVNode) == 16, "tree node is 16 bytes");

// Offsets of the six arrays inside a blob.
struct NavMeshTileLayout
{
    size_t verts, polys, detailMeshes, detailVerts, detailTris, bvNodes, total;
};

// The layout implied by the header's counts; false when a count is negative or the total does not fit.
bool ComputeNavMeshTileLayout(const NavMeshDataHeader& header, NavMeshTileLayout& layout);

// Checks a blob before anything keeps a pointer into it: magic (0x80000001), version (0x80000002), then
// size, counts, positions (finite) and every index (vertices, areas, neighbour and portal values, detail
// ranges and triangle vertices, tree leaves and escapes): 0x80000000. 0x40000000 when the blob is sound. data
// must be 4-byte aligned.
NavMeshStatus ValidateNavMeshTileData(const void* data, size_t size);

// Byte order: header swap accepts a native or a swapped header and reverses its 18 words; data swap needs a
// native header and a size equal to the computed total, and reverses every multi-byte field of the arrays.
// Native to foreign: data, then header. Foreign to native: header, then data.
bool NavMeshHeaderSwapEndian(void* data, size_t size);
bool NavMeshDataSwapEndian(void* data, size_t size);

// A 72-byte tile with no content.
void WriteEmptyNavMeshTileHeader(NavMeshDataHeader& header, int32_t x, int32_t y, int32_t agentTypeID);

} // namespace Nav
